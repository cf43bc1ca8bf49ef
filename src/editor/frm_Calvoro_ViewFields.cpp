/*
 * Decides whether a form field counts as a view field and tells the caller why. The names the
 * server lists are fetched on first use into globals that later calls share, and a name found
 * there ends the test with type 2 and a false result. For other fields the test recurses through
 * the design tree, from a dependent field to the field it hangs on (type 3), and falls back on the
 * field's own flag (type 1).
 */
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "editor/frm_Calvoro.h"

namespace {

constexpr int kSlotWidth = 18;
constexpr int kSlots = 32;

// The server's list of view fields, fetched once per run; a failed fetch lists none.
void ensureViewFieldList() {
    if (!gsViewFieldList.isEmpty()) return;
    // The buffer has its full 18 * 32 = 576 characters before the call. Being non-empty, even when
    // blank, it also marks the list as fetched, so a failure is not retried.
    gsViewFieldList = QString(kSlotWidth * kSlots, QLatin1Char(' '));
    const qint32 count = gCVR_Services().getViewFields(gsViewFieldList);
    if (count < 0) {
        gsViewFieldList = QString(kSlotWidth * kSlots, QLatin1Char(' '));
        giNrOfViewFields = 0;
        return;
    }
    giNrOfViewFields = count;
}

bool listedAsViewField(const QString& name) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return false;
    // The count comes from the server, so the slots bound the loop as well.
    for (int slot = 0; slot < giNrOfViewFields && slot < kSlots; ++slot)
        if (gsViewFieldList.mid(slot * kSlotWidth, kSlotWidth).trimmed() == wanted) return true;
    return false;
}

}  // namespace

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
        // The other field is judged by its stored dependence flag, because the dialog's value
        // concerns only the field first asked about. lParent becomes the direct neighbour, not the
        // start of the chain.
        if (!gbIsViewField(tree, otherIndex, other, std::nullopt, otherType, otherParent)) return false;
        iViewType = 3;
        lParent = otherIndex;
        return true;
    };
    const DesignNode parent = tree.parent(nField);
    if (dependent && parent && gCALV_bIsFieldKey(tree.key(parent))) {
        // When a field parent does not qualify, the previous sibling is not tried; only the
        // field's own flag is left.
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
