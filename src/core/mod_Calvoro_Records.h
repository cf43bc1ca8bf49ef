#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/mod_Enumerate.h"
#include "platform/Hooks.h"

// Record services of the design: node keys, the new-record defaults, the free-slot search with its
// "Out of resources" warning, creating and releasing records, and small look-ups over the records.
//
// A tree node finds its record through its key: "g_" and the group's index (the root is "g_0"),
// "f_" and the field's index, "p_" and the index of a picture (a field record with lControl 4).

// ---- What the record services need of the windows and the server --------------------------------
// The main window's commands that create records, which the record services switch off when the
// slots run short, by the names of their commands. The editor maps each to its command by that name,
// so one that names no command does not compile there; the editor's own list of commands stays out
// of this layer, and a new command recompiles only the editor.
#define CALVORO_RECORD_COMMANDS(X) \
    X(mnuEInsertGroup)             \
    X(mnuEInsertField)             \
    X(mnuInsertPicture)            \
    X(mnuOGenerateForm)            \
    X(mnuOOneTableField)

enum class RecordCommand : uint8_t {
#define CALVORO_RECORD_COMMAND(name) name,
    CALVORO_RECORD_COMMANDS(CALVORO_RECORD_COMMAND)
#undef CALVORO_RECORD_COMMAND
};

// The name of the command (its menu item's object name).
constexpr std::string_view gCALV_RecordCommandName(RecordCommand command) {
    switch (command) {
#define CALVORO_RECORD_COMMAND(name) \
    case RecordCommand::name:        \
        return #name;
        CALVORO_RECORD_COMMANDS(CALVORO_RECORD_COMMAND)
#undef CALVORO_RECORD_COMMAND
    }
    return {};
}

// The editor's start-up binds every one; a call of one that nothing bound is an internal error.
struct CalvoroBindings {
    template <class Signature>
    using Hook = platform::Hook<Signature>;
    // Switches a menu item of the main window off (mnuEInsertGroup, mnuEInsertField, ...).
    Hook<void(RecordCommand command)> disableMenuItem{"CalvoroBindings::disableMenuItem"};
    // Switches the main window's toolbar button of that command off.
    Hook<void(RecordCommand command)> disableToolbarButton{"CalvoroBindings::disableToolbarButton"};
    // The Close command of the table-field window (it clears gbShowTableFields and hides the window).
    Hook<void()> closeTableFields{"CalvoroBindings::closeTableFields"};
    // The form has one view only (no main table, or a form type other than 1 and 5).
    Hook<bool()> isOneViewForm{"CalvoroBindings::isOneViewForm"};
    // Asks the server whether a technical-documentation text exists for a field name of this form;
    // false when the call fails.
    Hook<bool(const QString& fieldName)> techDocExists{"CalvoroBindings::techDocExists"};
};
CalvoroBindings& gCALV_Bindings();

// ---- Run state ---------------------------------------------------------------------------------

extern bool gbOutOfResourcesShown;  // record slots ran short: the insert commands were switched off
extern bool gbShowTableFields;      // the table-field window is meant to be visible

// Back to the state of a fresh run: flags, pending documentation deletes and bindings.
void gCALV_ResetRecordState();

// ---- Node keys -----------------------------------------------------------------------------------

bool gCALV_bIsGroupKey(const QString& key);
bool gCALV_bIsFieldKey(const QString& key);  // "f_" or "p_"
// "p_" for a picture, else "f_", followed by the index.
QString gCALV_sFieldKey(int32_t fieldIndex);
// The index written after the two-character prefix; -1 when the key holds no plain decimal index.
int32_t gCALV_lIndexOfKey(const QString& key);

// ---- Look-ups --------------------------------------------------------------------------------------

// The field index of the first field-order entry with this order number. Order number 0 is "no field"
// in every link and finds nothing; callers that compare the result with an index treat none as 0.
std::optional<int32_t> gCALV_vFieldIndexOfOmod(int32_t omod);
// The value of the first constant (from index 1) with exactly this name; 1 when none has it.
int32_t gCALV_lCodeOfName(const std::vector<EnumValue>& enumeration, const QString& name);
bool gCALV_bHasDomainOrIsPicture(int32_t fieldIndex);
// The field's name begins with the form's main table (always true for a form without one).
bool gCALV_bIsMainTableField(int32_t fieldIndex);
// The table field named by the picker's node key is the field named by the design node key.
bool gCALV_bTableFieldIsField(const QString& tableFieldKey, const QString& fieldKey);
// The list holds count slots of 18 characters. True, with the 1-based number of the first slot whose
// trimmed content equals the text; false with the position untouched.
bool gCALV_bFindInSlotList(const QString& text, const QString& list, int32_t count, int32_t& position);

// ---- Creating and releasing records ----------------------------------------------------------------
// kind is one of "group", "field", "picture", "specificcommand".

// Creates a record and returns its index; key receives its node key. A group key of "0" on entry
// asks for the root (index 0). Returns 0 for an unknown kind and -1, with key empty, when no slot can
// be had at all (the arrays are at their 16-bit limits).
int32_t gCALV_lNewRecord(const QString& kind, QString& key);
void gCALV_ReleaseRecord(const QString& kind, int32_t index);
// Releases the field records one after the other, as gCALV_ReleaseRecord does each, in one pass over
// the fields for the documentation status their names share: a subtree's delete costs the number of
// its fields and the form's, not their product.
void gCALV_ReleaseFieldRecords(const std::vector<int32_t>& indices);
// The first free slot from index `from` (1 unless a caller knows that none is free below it), or -1;
// warns and switches the insert commands off when the slots run short.
int32_t gCALV_lFindFreeSlot(const QString& kind, int32_t from = 1);
// For "group": true while the free group slots outnumber the used non-virtual groups; used receives the
// second count. False for any other kind.
bool gCALV_bGroupSlotsLeft(const QString& kind, int32_t& used);
void gCALV_InitGroupRecord(int32_t index);
void gCALV_InitFieldRecord(int32_t index);
void mInitPictureRecord(int32_t index);
bool mbSlotIsFree(int32_t index, const QString& kind);
void mReleaseFieldRecord(int32_t index);

// Free field slots added when a field is asked for while none is left (as many as a load adds).
constexpr int kFieldSpareSlots = 200;

// ---- Documentation texts of released fields -------------------------------------------------------
// A released field whose name has a documentation text on the server leaves that name here. The text is
// deleted only by the next successful store, and only when no field of the form carries the name by
// then, so that discarding the changes loses nothing.

// The pending names that no field in use carries: the store adds the delete of their documentation
// records to its transaction.
QStringList gCALV_DocuDeletesDue();
// The store committed: the pending names are settled.
void gCALV_ClearDocuDeletes();
