#include "properties/mod_Validation_Placement.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"

namespace {

// The group record behind a group node; null for any other node or a key that names no record.
const GroupDefinition* groupOfNode(const DesignTree& tree, DesignNode node) {
    const QString key = tree.key(node);
    if (!gCALV_bIsGroupKey(key)) return nullptr;
    return groupAt(gCALV_lIndexOfKey(key));
}

bool isRepeating(const GroupDefinition* group) {
    return group && group->bRepeatingGroup;
}

}  // namespace

bool mVAL_SubtreeHasRepeatingGroup(const DesignTree& tree, DesignNode oNode, QString& sText) {
    const GroupDefinition* group = groupOfNode(tree, oNode);
    if (!group || group->iNrOfSubGroups <= 0) return false;
    for (DesignNode child = tree.firstChild(oNode); child; child = tree.next(child)) {
        if (!gCALV_bIsGroupKey(tree.key(child))) continue;
        if (isRepeating(groupOfNode(tree, child))) {
            sText = tree.text(child);
            return true;
        }
        if (mVAL_SubtreeHasRepeatingGroup(tree, child, sText)) return true;
    }
    return false;
}

bool gVAL_CheckRepeatingGroup(const DesignTree& tree, DesignNode oNode, QString& sText, int16_t& iCode) {
    if (!tree.contains(oNode)) return true;
    const DesignNode parent = tree.parent(oNode);
    // Fields count as children too: a group that follows a field is not first either.
    if (parent && tree.key(tree.firstChild(parent)) != tree.key(oNode)) {
        sText.clear();
        iCode = RepeatingGroupCode::NotFirstChild;
        return false;
    }
    QString below;
    if (mVAL_SubtreeHasRepeatingGroup(tree, oNode, below)) {
        sText = below;
        iCode = RepeatingGroupCode::RepeatingBelow;
        return false;
    }
    // The form's own record is no group above: only the groups between it and the node count.
    const QString rootKey = tree.key(tree.root(oNode));
    for (DesignNode above = parent; above && tree.key(above) != rootKey; above = tree.parent(above)) {
        if (isRepeating(groupOfNode(tree, above))) {
            sText = tree.text(above);
            iCode = RepeatingGroupCode::RepeatingAbove;
            return false;
        }
    }
    return true;
}

int32_t gVAL_lFieldBeyondLastColumn() {
    for (int id = 1; id <= giNrOfFields; ++id) {
        const FieldDefinition* field = fieldAt(id);
        if (!field) break;
        if (field->lFieldId > 0 && field->iFieldXPos > kMaxFieldStartColumn) return id;
    }
    return 0;
}

bool gVAL_CheckFieldPositions() {
    const int32_t id = gVAL_lFieldBeyondLastColumn();
    if (id == 0) return true;
    const FieldDefinition* field = fieldAt(id);
    gGLOB_ShowMessage(2, 29, 48, QString::number(field->iFieldXPos), field->sFieldName);
    return false;
}
