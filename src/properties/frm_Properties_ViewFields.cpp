// View fields: a field whose value identifies the record shown, marked in its own record, listed by
// the server for the form's main table, or dependent on a field that is a view field.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

// Slots of fixed width in one string. Empty means not fetched yet.
QString gsViewFieldList;
qint32 giNrOfViewFields = 0;

namespace {

constexpr int kSlotWidth = 18;
constexpr int kSlots = 32;

// The server's list of view fields, fetched once per run; a failed fetch lists none.
void ensureViewFieldList() {
    if (!gsViewFieldList.isEmpty()) return;
    // Blanks, 18 * 32 = 576 of them, make the list non-empty before the call, so a failed fetch is
    // not repeated until gPROP_ResetState clears it.
    gsViewFieldList = QString(kSlotWidth * kSlots, QLatin1Char(' '));
    QString list = gsViewFieldList;
    const qint32 count = gEXT_GetViewFields(gsPackage, gsModule, gsSessionCode, gsMainTablePackage,
                                            gsMainTableModule, gsMainTableNumber, gsSessionVersion,
                                            gsSessionRelease, gsSessionCustomization, list);
    if (count < 0) {
        giNrOfViewFields = 0;
        return;
    }
    gsViewFieldList = list.leftJustified(kSlotWidth * kSlots, QLatin1Char(' '));
    giNrOfViewFields = count;
}

bool listedAsViewField(const QString& name) {
    int32_t position = 0;
    // The count is capped at the slots the string has: if the server reports 40, 32 are searched.
    return !name.trimmed().isEmpty() &&
           gCALV_bFindInSlotList(name.trimmed(), gsViewFieldList, std::min<qint32>(giNrOfViewFields, kSlots),
                                 position);
}

}  // namespace

// iViewType tells why: 1 marked in its record, 2 listed by the server, 3 dependent on a view
// field, 0 none. Type 2 returns false, so a field that depends on a listed one does not become
// type 3.
bool gbIsViewField(const DesignTree& tree, int lIndex, DesignNode nField,
                   std::optional<bool> dependentFromDialog, int& iViewType, int& lParent) {
    iViewType = 0;
    lParent = 0;
    if (!gGLOB_IsFieldIndex(lIndex)) return false;
    ensureViewFieldList();
    const FieldDefinition& field = gaFields[size_t(lIndex)];
    if (listedAsViewField(field.sFieldName)) {
        iViewType = 2;
        return false;
    }
    const bool dependent = dependentFromDialog.value_or(field.bDependent);
    auto dependsOn = [&](DesignNode other) {
        int otherType = 0;
        int otherParent = 0;
        const int otherIndex = gCALV_lIndexOfKey(tree.key(other));
        // The recursion uses the stored flags; dependentFromDialog replaces the flag of the first
        // field alone. lParent becomes the direct neighbour, not the start of a longer chain.
        if (!gbIsViewField(tree, otherIndex, other, std::nullopt, otherType, otherParent)) return false;
        iViewType = 3;
        lParent = otherIndex;
        return true;
    };
    const DesignNode parent = tree.parent(nField);
    // A parent that is a field decides alone; the previous node is asked only if the parent is no
    // field.
    if (dependent && parent && gCALV_bIsFieldKey(tree.key(parent))) {
        if (dependsOn(parent)) return true;
    } else {
        const DesignNode previous = tree.previous(nField);
        if (dependent && previous && gCALV_bIsFieldKey(tree.key(previous)) && dependsOn(previous))
            return true;
    }
    if (field.bIsViewField) {
        iViewType = 1;
        return true;
    }
    return false;
}

// Clearing the list makes the next gbIsViewField fetch it again.
void gPROP_ResetState() {
    gsViewFieldList.clear();
    giNrOfViewFields = 0;
    gbPropertiesLoaded = false;
    gVAL_ResetValidation();
}
