#include "properties/mod_Validation_Placement.h"

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"

namespace {

// The group record behind a group node; null for any other node or a key that names no record.
const GroupDefinition* groupOfNode(const DesignTree& tree, DesignNode node) {
    const QString key = tree.key(node);
    if (!gVAL_bIsGroupNodeKey(key)) return nullptr;
    return groupAt(gVAL_lIndexOfNodeKey(key));
}

bool isRepeating(const GroupDefinition* group) {
    return group && group->bRepeatingGroup;
}

}  // namespace

bool gVAL_bIsGroupNodeKey(const QString& key) {
    return key.startsWith(QLatin1String("g_"));
}

bool gVAL_bIsFieldNodeKey(const QString& key) {
    return key.startsWith(QLatin1String("f_")) || key.startsWith(QLatin1String("p_"));
}

int32_t gVAL_lIndexOfNodeKey(const QString& key) {
    const QStringView digits = QStringView(key).mid(2);
    if (key.size() < 3 || digits.isEmpty()) return -1;
    for (const QChar c : digits) {
        if (!c.isDigit() || c.unicode() > '9') return -1;
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : -1;
}

bool mVAL_SubtreeHasRepeatingGroup(const DesignTree& tree, DesignNode oNode, QString& sText) {
    const GroupDefinition* group = groupOfNode(tree, oNode);
    if (!group || group->iNrOfSubGroups <= 0) return false;
    for (DesignNode child = tree.firstChild(oNode); child; child = tree.next(child)) {
        if (!gVAL_bIsGroupNodeKey(tree.key(child))) continue;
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

bool gVAL_CheckFieldPositions() {
    for (int id = 1; id <= giNrOfFields; ++id) {
        const FieldDefinition* field = fieldAt(id);
        if (!field) break;
        if (field->lFieldId <= 0) continue;
        if (field->iFieldXPos > kMaxFieldStartColumn) {
            gGLOB_ShowMessage(2, 29, 48, QString::number(field->iFieldXPos), field->sFieldName);
            return false;
        }
    }
    return true;
}
