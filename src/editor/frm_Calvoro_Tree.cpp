#include <QTreeView>
#include <vector>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers_Walk.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

constexpr int kPictureControl = 4;

QString groupKey(int g) {
    return QStringLiteral("g_") + QString::number(g);
}

// A record put under the form for want of a place is told by itself, unless nobody watches or the
// load has told already why the design is not whole: one box names the cause, not every record it
// cut off.
bool tellsReattached() {
    return !gGLOB_IsUnattendedMode(gsAccessMode) && !gbDefinitionsIncomplete;
}

bool groupInUse(int g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].Grpi > 0;
}
bool fieldInUse(int f) {
    return gGLOB_IsFieldIndex(f) && f <= giNrOfFields && gaFields[size_t(f)].lFieldId > 0;
}

// The group a node belongs to: the node itself for a group, the nearest group above a field.
int owningGroupIndex(const DesignTree& tree, DesignNode node) {
    while (node && gCALV_bIsFieldKey(tree.key(node))) node = tree.parent(node);
    return node ? gCALV_lIndexOfKey(tree.key(node)) : -1;
}

void adjustSubGroups(const DesignTree& tree, DesignNode parent, int delta) {
    if (!parent || !gCALV_bIsGroupKey(tree.key(parent))) return;
    const int p = gCALV_lIndexOfKey(tree.key(parent));
    if (gGLOB_IsGroupIndex(p)) gGLOB_AddTo(gaGroups[size_t(p)].iNrOfSubGroups, delta);
}

}  // namespace

void frm_Calvoro::selectAndHighlight(DesignNode node) {
    tree_.setSelected(node);
    tree_.setDropHighlight(node);
}

DesignNode frm_Calvoro::moInsertGroupNode(int& g) {
    const bool emptyTree = tree_.isEmpty();
    if (g == -1) {
        QString key = emptyTree ? QStringLiteral("0") : QString();
        g = gCVR_Services().newRecord(QStringLiteral("group"), key);
        if (!gGLOB_IsGroupIndex(g)) return {};
        GroupDefinition& fresh = gaGroups[size_t(g)];
        gCVR_Services().groupLabels(fresh.sLabelCode, fresh.sFrameDesc, fresh.sTabDesc);
        if (!fresh.bInDatabase) {
            fresh.sFrameDesc.clear();
            fresh.bChanged = true;
            gbModified = true;
        }
    }
    if (!gGLOB_IsGroupIndex(g)) return {};
    GroupDefinition& group = gaGroups[size_t(g)];
    const QString key = groupKey(g);
    QString text = msGroupProps(g);
    TreeAddResult added;
    const DesignNode selected = tree_.selected();
    if (emptyTree) {
        text = gsPackage + gsModule + gsFormCode;
        group.sFrameDesc = group.sTabDesc = text;
        added = tree_.add({}, TreeRelation::Last, key, text, QStringLiteral("session"));
        if (added.ok()) tree_.setExpanded(added.node, true);
    } else if (selected && tree_.key(selected) == QLatin1String("g_0")) {
        added = tree_.add(selected, TreeRelation::Child, key, text, QStringLiteral("group"));
        if (added.ok()) {
            // The root's record may hold minus the stored revision: its children are at level 1.
            group.lGroupLevel = int16_t(std::max<int>(gaGroups[0].lGroupLevel, 0) + 1);
            gGLOB_Increment(gaGroups[0].iNrOfSubGroups);
        }
    } else {
        DesignNode anchor = selected;
        while (anchor && gCALV_bIsFieldKey(tree_.key(anchor))) {
            tree_.setSelected(anchor);
            const DesignNode up = tree_.parent(anchor);
            if (!up || !gCALV_bIsFieldKey(tree_.key(up))) break;
            anchor = up;
        }
        const int reached = owningGroupIndex(tree_, anchor);
        added = tree_.add(anchor, TreeRelation::Next, key, text, QStringLiteral("group"));
        if (added.ok()) {
            if (gGLOB_IsGroupIndex(reached)) group.lGroupLevel = gaGroups[size_t(reached)].lGroupLevel;
            adjustSubGroups(tree_, tree_.parent(added.node), +1);
        }
    }
    if (!added.ok()) return {};
    selectAndHighlight(added.node);
    group.sNodeKey = key;
    gGLOB_WriteLog(QStringLiteral("Group '") + text.trimmed() + QStringLiteral("' Inserted into Tree"));
    return added.node;
}

void frm_Calvoro::applyNewFieldDefaults(int f, bool picture) {
    // The new record holds the defaults of the member rows; a field inserted in the tree starts at the
    // grid's first place with no lengths of its own, its multi-occurrence label as its single one.
    FieldDefinition& field = gaFields[size_t(f)];
    field.iFieldXPos = field.iFieldYPos = 1;
    field.iMaxDispLen = field.iMaxInpLen = 0;
    field.iLabelLengthMO = field.iLabelLengthSO;
    field.iLabelHeightMO = field.iLabelHeightSO;
    field.sLabelDescMO = field.sLabelDescSO;
    field.sFieldName = picture ? QStringLiteral("picture.field") : msNewFieldName;
    field.bIsTableField = false;
    if (field.bInDatabase) return;
    field.bChanged = field.bChanged301 = field.bChanged308 = true;
    field.bChanged302 = false;
    gbModified = true;
    gGLOB_WriteLog(QLatin1Char('\'') + field.sFieldName +
                   (picture ? QStringLiteral("' : New Picture") : QStringLiteral("' : New Field")));
}

QString frm_Calvoro::fieldImage(int f, bool picture, bool fresh) const {
    if (picture) return QStringLiteral("picture");
    const FieldDefinition& field = gaFields[size_t(f)];
    if (fresh || field.sDomainPackage.isEmpty()) return QStringLiteral("label");
    if (!field.bIsTableField) return QStringLiteral("ntfield");
    return field.bTableRef ? QStringLiteral("reffield") : QStringLiteral("tablefield");
}

DesignNode frm_Calvoro::insertFieldLike(int& f, bool picture) {
    const QString prefix = picture ? QStringLiteral("p_") : QStringLiteral("f_");
    const bool fresh = f == -1;
    if (fresh) {
        QString key;
        f = gCVR_Services().newRecord(picture ? QStringLiteral("picture") : QStringLiteral("field"), key);
        if (!gGLOB_IsFieldIndex(f)) return {};
        applyNewFieldDefaults(f, picture);
    }
    if (!gGLOB_IsFieldIndex(f)) return {};
    FieldDefinition& field = gaFields[size_t(f)];
    const QString key = prefix + QString::number(f);
    const QString image = fieldImage(f, picture, fresh);
    const QString text = textsLater_ ? QString() : msFieldProps(f, QString());
    field.nTableFieldIndex = 0;
    const DesignNode selected = tree_.selected();
    TreeAddResult added;
    if (selected && gCALV_bIsFieldKey(tree_.key(selected))) {
        added = tree_.add(selected, TreeRelation::Next, key, text, image);
    } else {
        added = tree_.add(selected, TreeRelation::Child, key, text, image);
        if (selected) tree_.setExpanded(selected, true);
    }
    if (!added.ok()) return {};
    field.sNodeKey = key;
    selectAndHighlight(added.node);
    if (gbLogging)
        gGLOB_WriteLog((picture ? QStringLiteral("Picture '") : QStringLiteral("Field '")) + text.trimmed() +
                       QStringLiteral("' Inserted into Tree"));
    return added.node;
}

void frm_Calvoro::mInsertFieldNode(int& f) {
    insertFieldLike(f, false);
}
void frm_Calvoro::mInsertPictureNode(int& f) {
    insertFieldLike(f, true);
}

void frm_Calvoro::mFillTree() {
    fillTreeNodes();
    const DesignNode top = nodeOfKey(QStringLiteral("g_0"));
    selectAndHighlight(top);
    tree_.ensureVisible(top);
    mSetCommandState();
    update();
}

// The nodes of every record, built while the view looks away: the view takes the finished tree in
// one pass. The link walk says where each record goes; the design load has compared the same walk
// with the stored rows, so what is built here is what the load accepted. The build reads the design
// and writes none of it: the links the tree does not follow are written anew by the next rebuild.
void frm_Calvoro::fillTreeNodes() {
    const DesignTreeModel::BulkChange bulk(*model_);
    // A second fill (after an unattended save that left changes) starts over, so that no record
    // gets a second node and none is moved; the sub-groups are counted anew as their nodes are added,
    // or a group would count its sub-groups twice and its fields beside them would lose their virtual
    // group at the next save.
    if (!tree_.isEmpty()) {
        tree_.clear();
        for (GroupDefinition& group : gaGroups) {
            group.sNodeKey.clear();
            group.iNrOfSubGroups = 0;
        }
        for (FieldDefinition& field : gaFields) field.sNodeKey.clear();
    }
    // Every group but the virtual ones and every field gets a node.
    tree_.reserve(int(gaGroups.size()) + std::max<int>(giNrOfFields, 0));
    carryOutPlacement(gPTR_PlaceDesign(), {});
    mRemoveActualOccFields();
}

// Every node opens with its children shown, as a node does that an insert or a move gives a child.
void frm_Calvoro::carryOutPlacement(const DesignPlacement& placement, DesignNode top) {
    const int32_t first = placement.firstTop();
    if (first == DesignPlacement::kNone) return;
    std::vector<DesignNode> nodes(size_t(placement.nodeCount()));
    if (!top) {
        int root = first;
        top = moInsertGroupNode(root);
    }
    nodes[size_t(first)] = top;
    for (int32_t n = placement.following(first); n != DesignPlacement::kNone; n = placement.following(n)) {
        const int32_t parent = placement.parent(n);
        const bool beside = parent == DesignPlacement::kNone;
        const DesignNode relative = nodes[size_t(beside ? placement.previous(n) : parent)];
        if (!relative) continue;
        const TreeRelation relation = beside ? TreeRelation::Next : TreeRelation::Child;
        if (!beside) tree_.setExpanded(relative, true);
        const int32_t r = placement.recordOf(n);
        if (placement.isFieldNode(n)) {
            nodes[size_t(n)] = addPlacedFieldNode(r, relative, relation);
            if (placement.reattached(n) && tellsReattached())
                gGLOB_ShowMessage(2, 24, 48, gaFields[size_t(r)].sFieldName);
        } else {
            nodes[size_t(n)] = addPlacedGroupNode(r, relative, relation);
            if (placement.reattached(n) && tellsReattached())
                gGLOB_ShowMessage(2, 25, 48, QLatin1Char(' ') + QString::number(gaGroups[size_t(r)].Grpi));
        }
    }
}

DesignNode frm_Calvoro::addPlacedGroupNode(int g, DesignNode relative, TreeRelation relation) {
    if (!groupInUse(g)) return {};
    const QString key = groupKey(g);
    const QString text = msGroupProps(g);
    const TreeAddResult added = tree_.add(relative, relation, key, text, QStringLiteral("group"));
    if (!added.ok()) return {};
    GroupDefinition& group = gaGroups[size_t(g)];
    const DesignNode parent = tree_.parent(added.node);
    if (relation != TreeRelation::Child) {
        const int beside = owningGroupIndex(tree_, relative);
        if (gGLOB_IsGroupIndex(beside)) group.lGroupLevel = gaGroups[size_t(beside)].lGroupLevel;
    } else if (tree_.key(parent) == QLatin1String("g_0")) {
        // The root's record may hold minus the stored revision: its children are at level 1.
        group.lGroupLevel = int16_t(std::max<int>(gaGroups[0].lGroupLevel, 0) + 1);
    } else {
        group.lGroupLevel = int16_t(miTreeLevel(parent) + 1);
    }
    adjustSubGroups(tree_, parent, +1);
    group.sNodeKey = key;
    gGLOB_WriteLog(QStringLiteral("Group '") + text.trimmed() + QStringLiteral("' Inserted into Tree"));
    return added.node;
}

DesignNode frm_Calvoro::addPlacedFieldNode(int f, DesignNode relative, TreeRelation relation) {
    if (!fieldInUse(f)) return {};
    FieldDefinition& field = gaFields[size_t(f)];
    const bool picture = field.lControl == kPictureControl;
    const QString key = (picture ? QStringLiteral("p_") : QStringLiteral("f_")) + QString::number(f);
    const QString text = textsLater_ ? QString() : msFieldProps(f, QString());
    field.nTableFieldIndex = 0;
    const TreeAddResult added = tree_.add(relative, relation, key, text, fieldImage(f, picture, false));
    if (!added.ok()) return {};
    field.sNodeKey = key;
    if (gbLogging)
        gGLOB_WriteLog((picture ? QStringLiteral("Picture '") : QStringLiteral("Field '")) + text.trimmed() +
                       QStringLiteral("' Inserted into Tree"));
    return added.node;
}

void frm_Calvoro::mRemoveActualOccFields() {
    for (int f = 1; f <= giNrOfFields && f < int(gaFields.size()); ++f) {
        const FieldDefinition& field = gaFields[size_t(f)];
        if (field.lFieldId <= 0 || field.sFieldName != QLatin1String("actual.occ")) continue;
        const DesignNode node = nodeOfKey(field.sNodeKey);
        if (!node) continue;
        tree_.setSelected(node);
        mDeleteFieldNode(field.sNodeKey);
        tree_.remove(node);
    }
}

// The pasted nodes reach the view as one row each for the nodes put beside the form's own, so
// that a paste costs the view one pass however many nodes it brings.
void frm_Calvoro::mPasteGroups(int lCurGroupIndex) {
    {
        const DesignTreeModel::Batch batch(*model_);
        const DesignNode remembered = tree_.selected();
        int g = lCurGroupIndex;
        const DesignNode top = moInsertGroupNode(g);
        if (!top) return;
        carryOutPlacement(gPTR_PlacePastedGroups(g), top);
        selectAndHighlight(remembered);
    }
    tvwGroups_->setFocus();
}

void frm_Calvoro::mPasteFields(int lCurFieldIndex) {
    const DesignNode remembered = tree_.selected();
    if (remembered && tree_.key(remembered) != QLatin1String("g_0") && !mbNodeChainOk(remembered)) return;
    if (!fieldInUse(lCurFieldIndex)) return;
    pasteFieldNodes(lCurFieldIndex, remembered);
    tvwGroups_->setFocus();
}

void frm_Calvoro::pasteFieldNodes(int lCurFieldIndex, DesignNode remembered) {
    const DesignTreeModel::Batch batch(*model_);
    // The node its own row anchors it under, when it has one; a pasted top field's links name
    // nothing in this form, so it goes at the selection. It stays where it lands: beside the
    // selected field, or last under the selected group.
    const FieldDefinition& field = gaFields[size_t(lCurFieldIndex)];
    const PtrAnchor anchor = gPTR_FieldAnchor(lCurFieldIndex);
    QString anchorKey;
    if (anchor.kind == PtrAnchor::Kind::UnderField)
        anchorKey = gaFields[size_t(anchor.record)].sNodeKey;
    else if (const int group = gPTR_NodeGroupOfField(lCurFieldIndex); gGLOB_IsGroupIndex(group))
        anchorKey = groupKey(group);
    if (const DesignNode anchorNode = nodeOfKey(anchorKey)) tree_.setSelected(anchorNode);
    int index = lCurFieldIndex;
    if (const DesignNode node = insertFieldLike(index, field.lControl == kPictureControl))
        carryOutPlacement(gPTR_PlaceFollowUps(lCurFieldIndex), node);
    selectAndHighlight(remembered);
}

void frm_Calvoro::SetFocusToNode(QString& sKey) {
    if (sKey.startsWith(QLatin1String("f_"))) {
        const int f = gCALV_lIndexOfKey(sKey);
        if (gGLOB_IsFieldIndex(f) && gaFields[size_t(f)].lControl == kPictureControl)
            sKey = QStringLiteral("p_") + QString::number(f);
    }
    const DesignNode node = nodeOfKey(sKey);
    if (!node) return;
    selectAndHighlight(node);
    tree_.ensureVisible(node);
}
