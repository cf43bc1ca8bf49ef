#include <QTreeView>
#include <vector>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

constexpr int kPictureControl = 4;

QString groupKey(int g) {
    return QStringLiteral("g_") + QString::number(g);
}

bool isUnattended() {
    return gsAccessMode == QLatin1String("a") || gsAccessMode == QLatin1String("i");
}

// A record put under the form for want of a place is told by itself, unless nobody watches or the
// load has told already why the design is not whole: one box names the cause, not every record it
// cut off.
bool tellsReattached() {
    return !isUnattended() && !gbDefinitionsIncomplete;
}

bool groupInUse(int g) {
    return gGLOB_IsGroupIndex(g) && gaGroups[size_t(g)].Grpi > 0;
}
bool fieldInUse(int f) {
    return gGLOB_IsFieldIndex(f) && f <= giNrOfFields && gaFields[size_t(f)].lFieldId > 0;
}

// The virtual groups the group walk under way has been through. A virtual group has no node that
// would end the walk when a stored loop leads to it again; walked a second time, it would be walked
// without end.
std::vector<bool> walkedVirtualGroups;

void startGroupWalk() {
    walkedVirtualGroups.assign(gaGroups.size(), false);
}

bool firstWalkOfVirtual(int g) {
    if (size_t(g) >= walkedVirtualGroups.size()) walkedVirtualGroups.resize(size_t(g) + 1, false);
    if (walkedVirtualGroups[size_t(g)]) return false;
    walkedVirtualGroups[size_t(g)] = true;
    return true;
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

// An order number's field; 0 when the field order has none or names no field record (the order
// comes from the stored design).
int fieldIndexOfOmod(int omod) {
    const int f = gCALV_vFieldIndexOfOmod(omod).value_or(0);
    return gGLOB_IsFieldIndex(f) ? f : 0;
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
    QString image = QStringLiteral("picture");
    if (!picture) {
        if (fresh || field.sDomainPackage.isEmpty())
            image = QStringLiteral("label");
        else if (!field.bIsTableField)
            image = QStringLiteral("ntfield");
        else
            image = field.bTableRef ? QStringLiteral("reffield") : QStringLiteral("tablefield");
    }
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

// The nodes of every record, built while the view looks away: the selection and the highlight
// wander from anchor to anchor meanwhile, and the view takes the finished tree in one pass.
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
    startGroupWalk();
    mFillGroups(0);
    const DesignNode root = nodeOfKey(QStringLiteral("g_0"));
    for (int g = 1; g < int(gaGroups.size()); ++g) {
        GroupDefinition& group = gaGroups[size_t(g)];
        if (group.Grpi <= 0 || group.bVirtualGroup || !group.sNodeKey.isEmpty()) continue;
        tree_.setSelected(root);
        int index = g;
        moInsertGroupNode(index);
        if (tellsReattached()) gGLOB_ShowMessage(2, 25, 48, QLatin1Char(' ') + QString::number(group.Grpi));
    }
    for (int f = 1; f <= giNrOfFields && f < int(gaFields.size()); ++f) {
        FieldDefinition& field = gaFields[size_t(f)];
        if (field.lFieldId <= 0 || !field.sNodeKey.isEmpty()) continue;
        tree_.setSelected(root);
        int index = f;
        field.lControl == kPictureControl ? mInsertPictureNode(index) : mInsertFieldNode(index);
        if (tellsReattached()) gGLOB_ShowMessage(2, 24, 48, field.sFieldName);
    }
    mRemoveActualOccFields();
}

void frm_Calvoro::mFillGroups(int lCurGroupIndex) {
    // Walks along the next-group chain in a loop, so that a long chain costs no stack; a group that
    // already has a node ends the walk, so that cyclic links cannot run without end.
    for (int i = lCurGroupIndex; i >= 0 || i == lCurGroupIndex;) {
        if (i <= 0) {
            i = 0;
            if (!gaGroups.empty() && gaGroups[0].sNodeKey.isEmpty()) {
                int root = 0;
                moInsertGroupNode(root);
            }
        } else {
            if (!groupInUse(i) || !gaGroups[size_t(i)].sNodeKey.isEmpty()) return;
            const GroupDefinition& group = gaGroups[size_t(i)];
            if (group.bVirtualGroup && !firstWalkOfVirtual(i)) return;
            if (!group.bVirtualGroup) {
                QString anchor;
                if (group.lParentGroup == 1)
                    anchor = QStringLiteral("g_0");
                else if (group.lPreviousGroup == 0)
                    anchor = groupKey(group.lParentGroup - 1);
                else if (groupInUse(group.lPreviousGroup - 1) &&
                         !gaGroups[size_t(group.lPreviousGroup - 1)].bVirtualGroup)
                    anchor = groupKey(group.lPreviousGroup - 1);
                else if (gGLOB_IsGroupIndex(group.lPreviousGroup - 1))
                    anchor = groupKey(gaGroups[size_t(group.lPreviousGroup - 1)].lParentGroup - 1);
                const DesignNode anchorNode = nodeOfKey(anchor);
                if (!anchorNode) return;
                tree_.setSelected(anchorNode);
                int index = i;
                if (!moInsertGroupNode(index)) return;
                const bool previousVirtual = group.lPreviousGroup > 0 &&
                                             gGLOB_IsGroupIndex(group.lPreviousGroup - 1) &&
                                             gaGroups[size_t(group.lPreviousGroup - 1)].bVirtualGroup;
                if ((group.lPreviousGroup == 0 && group.lParentGroup > 1) || previousVirtual)
                    moveRight(false);
            }
        }
        fillBelowGroup(i);
        const GroupDefinition& group = gaGroups[size_t(i)];
        if (group.lNextGroup < 1 || i == 0) return;
        i = group.lNextGroup - 1;
        if (i <= 0) return;
    }
}

// The sub-groups and fields of a group whose node exists. The record is read by index each time:
// filling may add records and move the array.
void frm_Calvoro::fillBelowGroup(int g) {
    const int childGroup = gaGroups[size_t(g)].lChildGroup;
    if (childGroup >= 1) mFillGroups(childGroup - 1);
    const int firstField = gaGroups[size_t(g)].lFirstField;
    if (firstField >= 1) {
        const int first = fieldIndexOfOmod(firstField);
        if (first > 0) mFillFields(first);
    }
    mPlaceSubGroupNodes(g);
}

void frm_Calvoro::mFillFields(int lCurFieldIndex) {
    fillFieldsFrom(lCurFieldIndex, true);
}

void frm_Calvoro::fillFieldsFrom(int f, bool followChain) {
    // The fields of a chain stand in one group: its node is looked up once for all of them.
    int anchorGroup = 0;
    DesignNode groupNode;
    while (fieldInUse(f) && gaFields[size_t(f)].sNodeKey.isEmpty()) {
        FieldDefinition& field = gaFields[size_t(f)];
        DesignNode anchorNode;
        const int owner = field.Grpi - 1;
        if (field.lParentField != 0) {
            const int parent = fieldIndexOfOmod(field.lParentField);
            if (parent > 0) anchorNode = nodeOfKey(gaFields[size_t(parent)].sNodeKey);
        } else {
            const bool beside =
                gGLOB_IsGroupIndex(owner) && gaGroups[size_t(owner)].bVirtualGroup && field.Grpi > 1;
            const int g = beside ? gaGroups[size_t(owner)].lParentGroup - 1 : owner;
            if (g != anchorGroup || !tree_.contains(groupNode)) {
                groupNode = nodeOfKey(groupKey(g));
                anchorGroup = g;
            }
            anchorNode = groupNode;
        }
        if (!anchorNode) return;
        tree_.setSelected(anchorNode);
        int index = f;
        const DesignNode node = insertFieldLike(index, field.lControl == kPictureControl);
        if (!node) return;
        if (field.lParentField != 0) {
            tree_.setVisible(false);
            moveRight(false);
            tree_.setVisible(gbTreeRedraw);
        }
        if (field.lChildField >= 1) {
            const int child = fieldIndexOfOmod(field.lChildField);
            if (child > 0) fillFieldsFrom(child, true);
        }
        if (!followChain || field.lNextField < 1) return;
        const int next = fieldIndexOfOmod(field.lNextField);
        if (next <= 0) return;
        if (gaFields[size_t(next)].Grpi != field.Grpi) {
            // A chain that runs into another group is cut here; what it reached is re-attached.
            field.lNextField = 0;
            return;
        }
        f = next;
    }
}

int frm_Calvoro::lGetFirstGroupField(int nGroupId) {
    if (!gGLOB_IsGroupIndex(nGroupId)) return 0;
    int o = gaGroups[size_t(nGroupId)].lFirstField;
    // Every field is visited at most once, so that a cyclic chain cannot loop.
    for (int steps = 0; o != 0 && steps <= giNrOfFields; ++steps) {
        const int f = fieldIndexOfOmod(o);
        if (f <= 0) return o;
        const FieldDefinition& field = gaFields[size_t(f)];
        if (!field.sDomainCode.isEmpty() || field.iColumnId != 0 || field.lNextField == 0) return o;
        if (field.lChildField != 0) {
            const int child = fieldIndexOfOmod(field.lChildField);
            if (child > 0 && !gaFields[size_t(child)].sDomainCode.isEmpty()) return field.lChildField;
        }
        o = field.lNextField;
    }
    return o;
}

void frm_Calvoro::mPlaceSubGroupNodes(int p) {
    if (!gGLOB_IsGroupIndex(p)) return;
    const GroupDefinition& parent = gaGroups[size_t(p)];
    const int n = parent.iNrOfSubGroups;
    int c = parent.lChildGroup - 1;
    // The count holds only sub-groups with a node; a virtual one in the chain has none and does not
    // use up the count, so the ones after it are placed too. The steps bound a cyclic chain.
    const int steps = int(gaGroups.size());
    for (int k = 0, step = 0; k < n && step < steps && gGLOB_IsGroupIndex(c) && c > 0; ++step) {
        const GroupDefinition& child = gaGroups[size_t(c)];
        const int nextChild = child.lNextGroup - 1;
        if (!child.sNodeKey.isEmpty()) ++k;
        if (child.lFirstField > 0 && parent.lFirstField > 0) {
            const int e = lGetFirstGroupField(c);
            const int firstField = fieldIndexOfOmod(parent.lFirstField);
            DesignNode node =
                firstField > 0 ? nodeOfKey(gaFields[size_t(firstField)].sNodeKey) : DesignNode();
            DesignNode target;
            bool stoppedAtFirst = false;
            for (bool first = true; node; node = tree_.next(node), first = false) {
                const QString key = tree_.key(node);
                int value = 0;
                if (first)
                    value = lGetFirstGroupField(p);
                else if (gCALV_bIsFieldKey(key))
                    value = gaFields[size_t(gCALV_lIndexOfKey(key))].nOmod;
                else
                    value = lGetFirstGroupField(gCALV_lIndexOfKey(key));
                if (value > e) {
                    stoppedAtFirst = first;
                    break;
                }
                target = node;
            }
            const DesignNode childNode = nodeOfKey(child.sNodeKey);
            // A virtual sub-group has no node to move; the sub-groups after it are still placed.
            if (childNode && !stoppedAtFirst && target) {
                tree_.setSelected(childNode);
                tree_.setDropHighlight(target);
                mMoveToDropHighlight();
            }
        }
        if (nextChild == c) return;
        c = nextChild;
    }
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
        startGroupWalk();
        int g = lCurGroupIndex;
        if (!moInsertGroupNode(g)) return;
        fillBelowGroup(g);
        const GroupDefinition& group = gaGroups[size_t(g)];
        if (group.lNextGroup >= 1) mFillGroups(group.lNextGroup - 1);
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
    // The anchor of the field's own links, when it has a node; a pasted top field's links name
    // nothing in this form, so it goes at the selection. It stays where it lands: beside the
    // selected field, or last under the selected group.
    const FieldDefinition& field = gaFields[size_t(lCurFieldIndex)];
    const int owner = field.Grpi - 1;
    QString anchor;
    if (field.lParentField != 0) {
        const int parent = fieldIndexOfOmod(field.lParentField);
        if (parent > 0) anchor = gaFields[size_t(parent)].sNodeKey;
    } else if (gGLOB_IsGroupIndex(owner) && gaGroups[size_t(owner)].bVirtualGroup && field.Grpi > 1) {
        anchor = groupKey(gaGroups[size_t(owner)].lParentGroup - 1);
    } else if (gGLOB_IsGroupIndex(owner)) {
        anchor = groupKey(owner);
    }
    if (const DesignNode anchorNode = nodeOfKey(anchor)) tree_.setSelected(anchorNode);
    int index = lCurFieldIndex;
    if (insertFieldLike(index, field.lControl == kPictureControl)) {
        const int child = gaFields[size_t(lCurFieldIndex)].lChildField;
        if (child >= 1 && fieldIndexOfOmod(child) > 0) fillFieldsFrom(fieldIndexOfOmod(child), true);
    }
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
