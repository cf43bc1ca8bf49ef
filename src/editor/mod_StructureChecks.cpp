/*
 * Checks the design tree and the group and field records behind it, and reports each finding to
 * the message list with the node key it belongs to. mbCheckStructure is the entry: it runs the
 * check of repeating groups, then the recursive walk below the given node, and for the root also
 * the check of the top groups. The tree gives the nesting, while the records are reached through
 * node keys or through their own links. The checks change no record; mClearOptionValues is a
 * separate pass that does.
 */
#include "editor/mod_StructureChecks.h"

#include <array>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers_Walk.h"
#include "editor/frm_ModelessErrors.h"
#include "properties/mod_Validation_Placement.h"

namespace {

constexpr int kOptionSetControl = 3;
constexpr int kPictureControl = 4;
constexpr int kLabelAbove = 2;

// The field of an order number; null when the link leads to no field.
const FieldDefinition* fieldOfOrder(int32_t omod) {
    const int32_t index = gPTR_FieldOfOrder(omod);
    return index > 0 ? fieldAt(index) : nullptr;
}

FieldDefinition* fieldOfNode(const DesignTree& tree, DesignNode node) {
    const QString key = tree.key(node);
    return gCALV_bIsFieldKey(key) ? fieldAt(gCALV_lIndexOfKey(key)) : nullptr;
}

const GroupDefinition* groupOfNode(const DesignTree& tree, DesignNode node) {
    const QString key = tree.key(node);
    return gCALV_bIsGroupKey(key) ? groupAt(gCALV_lIndexOfKey(key)) : nullptr;
}

// How the findings name a group: its description, or its number when it has none.
QString groupDescription(const GroupDefinition& group) {
    return group.sFrameDesc.isEmpty() ? QString::number(group.Grpi) : group.sFrameDesc;
}

void addEntry(const MessageListAccess& list, const QString& code, const QString& text, const QString& key) {
    // The list is obtained by calling list() only when there is something to report, so a run
    // without findings never asks for it.
    list().gbShowModelessMessage(code, text, {}, {}, key);
}

// The server has no message for a repeating group inside or above another one; without a line the
// question that follows the checks would have no visible reason.
QString nestedRepeatingText(const GroupDefinition& group, int16_t code, const QString& otherText) {
    const QString pattern = code == RepeatingGroupCode::RepeatingAbove
                                ? QStringLiteral("Repeating group %1 lies inside repeating group %2.")
                                : QStringLiteral("Repeating group %1 holds repeating group %2.");
    // Both texts go in with one arg call, so a description that itself contains "%2" is left as it
    // is.
    return pattern.arg(groupDescription(group), otherText);
}

}  // namespace

// Sets the option value to 0 in each field below the node whose parent field is missing or is no
// option set. The parent is taken from the field's own lParentField link, not from the tree, so
// that link must be up to date before this runs. The node itself is not touched.
void mClearOptionValues(const DesignTree& tree, DesignNode node) {
    for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
        if (tree.childCount(child) > 0) mClearOptionValues(tree, child);
        FieldDefinition* field = fieldOfNode(tree, child);
        if (!field || field->iLinkedConst == 0) continue;
        const FieldDefinition* parentField = fieldOfOrder(field->lParentField);
        if (!parentField || parentField->lControl != kOptionSetControl) field->iLinkedConst = 0;
    }
}

bool mbCheckStructure(const DesignTree& tree, DesignNode node, const MessageListAccess& list) {
    bool ok = gPTR_bRepeatingGroupsValid(tree, list);
    // The call stands before "&& ok" so that it runs even after an earlier check failed; the other
    // way round its findings would be lost.
    ok = mbCheckTreeNodes(tree, node, list) && ok;
    if (tree.key(node) == QLatin1String("g_0")) ok = mbCheckTopGroups(list) && ok;
    return ok;
}

// Goes through all groups except the root at index 0, whatever node is being checked, and stops at
// the first finding, so one call adds one line at most.
bool gPTR_bRepeatingGroupsValid(const DesignTree& tree, const MessageListAccess& list) {
    for (size_t index = 1; index < gaGroups.size(); ++index) {
        const GroupDefinition& group = gaGroups[index];
        if (group.Grpi < 0 || group.bVirtualGroup) continue;
        const QString key = QStringLiteral("g_") + QString::number(index);
        QString text;
        int16_t code = 0;
        // A failed placement counts only for a group that is itself repeating. For the nesting
        // codes, text then serves as the name of the other group.
        if (gVAL_CheckRepeatingGroup(tree, tree.find(key), text, code) || !group.bRepeatingGroup) continue;
        if (code == RepeatingGroupCode::NotFirstChild) {
            addEntry(list, QStringLiteral("qvms0138"), groupDescription(group), key);
        } else {
            list().mAddLine(nestedRepeatingText(group, code, text), key);
        }
        return false;
    }
    return true;
}

bool mbCheckTreeNodes(const DesignTree& tree, DesignNode node, const MessageListAccess& list) {
    bool ok = true;
    const GroupDefinition* ownGroup = groupOfNode(tree, node);
    for (DesignNode child = tree.firstChild(node); child; child = tree.next(child)) {
        // Children are checked first, so findings deeper in the tree are listed before those of
        // the node above them.
        if (tree.childCount(child) > 0) ok = mbCheckTreeNodes(tree, child, list) && ok;
        const QString key = tree.key(child);
        if (const GroupDefinition* group = groupOfNode(tree, child)) {
            // All conditions must hold: in a group of width 2, a child placed beside is reported
            // when it has child groups of its own; in a group of width 1 it is not.
            if (ownGroup && ownGroup->iGroupWidth > 1 && group->bPlaceBeside && group->lChildGroup != 0) {
                addEntry(list, QStringLiteral("qvms0145"), groupDescription(*group), key);
                ok = false;
            }
            continue;
        }
        const FieldDefinition* field = fieldOfNode(tree, child);
        if (!field || field->lControl != kOptionSetControl) continue;
        if (!mbOptionValuesUnique(gCALV_lIndexOfKey(key), tree, child)) {
            addEntry(list, QStringLiteral("qvms0136"), field->sFieldName, key);
            ok = false;
        }
        if (!mbOptionChainsSimple(tree, child)) {
            addEntry(list, QStringLiteral("qvms0137"), field->sFieldName, key);
            ok = false;
        }
    }
    return ok;
}

bool mbCheckTopGroups(const MessageListAccess& list) {
    const GroupDefinition* root = groupAt(0);
    if (!root || !root->bNewPage) return true;
    bool ok = true;
    bool fieldsReported = false;
    // Bounded by the number of groups, so that damaged links cannot walk in a circle.
    size_t steps = 0;
    // Group links hold the index plus one: a link of 5 leads to index 4, and 0, meaning no group,
    // gives -1 and ends the loop.
    for (int index = root->lChildGroup - 1; index > 0 && steps < gaGroups.size(); ++steps) {
        const GroupDefinition* group = groupAt(index);
        if (!group) break;
        if (group->bVirtualGroup) {
            // Only the first virtual group gets a line, named by its first field, but each one
            // makes the check fail.
            if (!fieldsReported) {
                const int32_t fieldIndex = gCALV_vFieldIndexOfOmod(group->lFirstField).value_or(0);
                const FieldDefinition* field = fieldAt(fieldIndex);
                addEntry(list, QStringLiteral("qvms0143"), field ? field->sFieldName : QString(),
                         QStringLiteral("f_") + QString::number(fieldIndex));
                fieldsReported = true;
            }
            ok = false;
        } else if (group->sLabelCode.isEmpty() && !group->bRepeatingGroup && group->bGroupInSingleOcc) {
            addEntry(list, QStringLiteral("qvms0142"), QLatin1Char(' ') + QString::number(group->Grpi),
                     QStringLiteral("g_") + QString::number(index));
            ok = false;
        }
        index = group->lNextGroup - 1;
    }
    return ok;
}

// A set with at most one child passes without its value being read. Otherwise the options are
// followed through their lNextField links, and 0 counts like any other value: options with 1, 2, 1
// fail at the third, and so do two options that both hold 0.
bool mbOptionValuesUnique(int32_t lFieldIndex, const DesignTree& tree, DesignNode node) {
    if (tree.childCount(node) <= 1) return true;
    const FieldDefinition* optionSet = fieldAt(lFieldIndex);
    if (!optionSet) return true;
    std::array<bool, kOptionValueCount> seen{};
    // A link that comes round again meets its own value: the walk ends within 129 steps.
    for (const FieldDefinition* option = fieldOfOrder(optionSet->lChildField); option;
         option = fieldOfOrder(option->lNextField)) {
        const int value = option->iLinkedConst;
        // The range is tested first because value is the index into seen.
        if (value < 0 || value >= kOptionValueCount || seen[value]) return false;
        seen[value] = true;
    }
    return true;
}

bool mbOptionChainsSimple(const DesignTree& tree, DesignNode node) {
    for (DesignNode branch = tree.firstChild(node); branch; branch = tree.next(branch)) {
        // Follows each option down through its first child. A chain of single children passes at
        // any depth, but a step with two children fails, as does a field with its label above, a
        // height over 1 or a picture.
        for (DesignNode step = branch; step; step = tree.firstChild(step)) {
            if (tree.childCount(step) > 1) return false;
            const FieldDefinition* field = fieldOfNode(tree, step);
            if (field && (field->lLabelPosition == kLabelAbove || field->iFieldHeight > 1 ||
                          field->lControl == kPictureControl)) {
                return false;
            }
        }
    }
    return true;
}
