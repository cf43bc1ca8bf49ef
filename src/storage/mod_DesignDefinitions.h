#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include "server/mod_Calvoro_Lookups.h"  // giEnumBatchSize, set by the load from the enum-set layout

#include "core/StepResult.h"
#include "core/mod_Global.h"
#include "platform/ProgramExit.h"

// The design of the edited form on the server: loading it into the global record arrays, bringing
// designs of older revisions up to date, and storing every change back in one transaction.

// The revision of the loaded definitions (8 is current; the start-up presets it before the load).
extern int16_t giDefinitionsRevision;

// The last load did not read the whole design (a query failed or was refused, a stored value does not
// fit its field, or a call whose answer goes into the design failed: gDD_bDesignReadsWhole): what is in
// memory is not the form, and the store refuses to write it. The reason
// names the table, or the column and its value. Set by every loader on failure; cleared when the full
// load starts.
extern bool gbDefinitionsIncomplete;
extern QString gsDefinitionsIncompleteReason;

// The form's stamp on the server (get.form.stamp) as the load read it and each committed store moved it
// on: a store names it, and the server refuses the store when another editor has stored the form since.
// A server that keeps no stamps leaves it 0, and the store then sends no stamp.
extern int64_t glFormStamp;

// Binds the form-command reload into the structure links, so that they reload the commands through
// this unit. The start-up calls it once.
void gDD_BindServices();

// Back to the state of a fresh run (tests): revision 8, batch size, the load's completeness, no stamp.
void gDD_ResetState();

// ---- Loading ---------------------------------------------------------------------------------------

// The whole load: groups, fields with their table-field defaults and domains, form commands; then
// every loaded record goes to the log. A load is whole or it fails: the first query that fails or is
// refused, or the first value that does not fit its field, stops it with one message (a failed call
// has shown its own) and sets gbDefinitionsIncomplete. Each loader returns false when it did not read
// everything.
bool gDD_LoadDesignDefinitions();
bool gDD_LoadGroups();
bool gDD_LoadFields();
// 0 reads the table-field defaults of all fields (after which every field counts as loaded), a field
// id those of that field only.
bool gDD_LoadTable302(int32_t fieldIndex);
// Reads the form commands again; clears gbReloadFormCommands when they were read whole.
bool gDD_LoadSpecificCommands();
// The one rule of whether the load of the design is whole: every reading of it succeeded, and so did
// every read whose answer goes into it: the form header's (gZGLOB_FormHeaderReadFailure), read once
// before the load, and each read of the dictionary since the load began (gCALV_DesignReadFailure). It
// only answers: gDD_FailLoadForAFailedRead tells. The load asks it after its look-ups, to stop there; the
// start-up asks it before the steps that would build on what was read, and once more where the load ends,
// after every read the start-up makes, to decide from that answer alone how the form opens.
[[nodiscard]] bool gDD_bDesignReadsWhole();
// Where a read whose answer goes into the design failed (as gDD_bDesignReadsWhole finds it), the load
// fails (gbDefinitionsIncomplete) with the box that names the call and what the server said, unless it
// failed already and has told why.
void gDD_FailLoadForAFailedRead();

// Row readers: each decodes count rows of a fetched block; false when a value did not fit (the load
// has failed then).
bool mDD_ParseGroupRows(const QString& buffer, int32_t count, int32_t recordLength);
bool mDD_ParseFieldRows(const QString& buffer, int32_t count, int32_t recordLength);
bool mDD_ParseTable302Rows(const QString& buffer, int32_t count, int32_t& fieldIndex);
bool mDD_ParseCommandRows(int32_t& nextIndex, const QString& buffer, int32_t count, int32_t recordLength);

// The stored copies of a record take its current links, positions and order: what the last load read
// or the last successful store wrote, which the change log of the structure update compares against.
void mDD_KeepStoredCopies(GroupDefinition& group);
void mDD_KeepStoredCopies(FieldDefinition& field);

// ---- Upgrade -----------------------------------------------------------------------------------------

// Takes the values a field links to its domain from the domain as loaded now (every start).
void gDD_SyncFieldsWithDomains();
// The same for one field (a pasted one), once its domain is loaded.
void gDD_SyncFieldWithDomain(int32_t index);
// What the table-field picker takes from the domain of a field it adds, the parts (domain_derivation) of:
// the control (a check box with its yes value, an option set, a text), the lengths, the display format (a
// multi-line text its own size, unlinked), the highest value as default. Reads an enumeration's constants
// where they are not read yet. Taken now from a domain that gives values; where the domain stands unread
// (its read failed), the parts are kept to be taken once it is read; a field whose domain gives no values
// keeps its own.
void gDD_DeriveFromDomain(int32_t index, uint8_t parts);
// The property window saved the field at index, which showed as shown: each part still kept to be taken
// from the domain whose values the user set there is the user's and is left out. Where the domain has been
// read meanwhile, the rest is taken now and the field is synced to the domain.
void gDD_KeepUsersChoices(int32_t index, const FieldDefinition& shown);
// Takes each part kept that way from the domain, now read, and marks the field changed. Called once the
// reads that failed have been asked again and answered.
void gDD_DerivePendingFromDomains();
// Below revision 8: brings groups and fields of older revisions into the current form.
void gDD_UpgradeGroups();
void gDD_UpgradeFields();

// ---- Storing -----------------------------------------------------------------------------------------

// How a store ended: stored, or not and whether a box has named the cause.
using StoreResult = StepResult;

// Writes every new, changed and deleted group, field, table-field default and form command in one
// transaction and commits it. Not stored when nothing was committed: the caller, which runs it under
// gDD_UndoUnlessStored, then aborts the transaction, whatever the abort answers. A design that
// gDD_MayStore refuses is never written, nor one whose stamp is at kMaxFormStamp: the store says so in a
// box and returns at once. Until the commit, the store changes
// nothing in memory but whether records exist on the server (groups, fields, their table-field defaults, form
// commands), which the undo sets back; the rest (changed marks, stored copies, pending deletes of
// documentation, the stamp) moves on only with the commit.
StoreResult gDD_StoreDesignDefinitions();

// A read whose answer goes into the design that failed after the load (a paste, the table-field picker,
// the form generation, a display format typed in the property window) left what it asked for unread,
// and the fields synced to it wrong. Every such read is asked again (the look-ups ask only for what is
// still unread) and the fields it left wrong are synced anew, as the load syncs them: the fields whose
// table-field data or domain was unread; each keeps what its unlinked values hold. True when no read
// stands failed now; a load that failed (gbDefinitionsIncomplete) is never read again here. On false the
// design in memory (records, domains, table fields, gbModified) is as before the call, and the mark names
// the read that failed now. Called by gDD_StoreRefusal.
[[nodiscard]] bool gDD_bReadAgainWhatFailed();

// Why the design in memory may not be stored now.
enum class StoreRefusal {
    LoadNotWhole,  // the load did not read it whole (gbDefinitionsIncomplete)
    ReadFailed,    // a read whose answer goes into it stands failed (gCALV_DesignReadFailure)
};
// The one rule of whether the design in memory may be stored now: the load read it whole, and no read
// whose answer goes into it stands failed; nothing when it may. The first time a save asks it (a save
// and what leads to one, run under one gDD_UndoUnlessStored), a read that failed since the load is asked
// again (gDD_bReadAgainWhatFailed): the save asks before it places the fields, whose lengths the reads
// give. Every later asking in the same save comes after the fields were placed, and a read that stands
// failed then refuses: the save must not store what it would read now, which placed nothing. Outside a
// save (a store called by itself), every asking is a first. It tells nothing: the preparation of an exit
// asks it and places nothing on a refusal, and the save that its question chains tells it.
[[nodiscard]] std::optional<StoreRefusal> gDD_StoreRefusal();
// gDD_StoreRefusal, told: refused, one box says why (a load not whole; or the call that failed, what the
// server said, that nothing was stored and that the changes are kept) and it answers failedAndTold. The
// save asks it before it places the fields, and the store before it writes.
[[nodiscard]] StoreResult gDD_MayStore();
bool gDD_StoreGroups(int32_t groupSet);
bool gDD_StoreFields(int32_t set301, int32_t set302, int32_t set308);
bool gDD_StoreSpecificCommands(int32_t set316);

// ---- The undo of a save --------------------------------------------------------------------------------
// A save changes the design in memory before it stores: the alignment places the fields, the structure
// update renumbers them, relinks groups, fields and form commands, makes virtual groups and marks what
// differs from what was last stored, and the store notes which records now exist on the server. None of
// it may outlive a save that stored nothing, or the next save would start from the refused one's order
// numbers and links instead of from the design as the person left it.

// Runs steps (a save, or what leads to one: the preparation of an exit or of a session start, with the
// save it chains) under one undo, and hands back what they answer. Unless a store commits while they
// run, the design in memory is set back, as they leave, to what it was when they began: the records and
// the work pending on them, as design_part::kRecords and kPending of storage/mod_DesignInMemory.h list
// them. Whatever is edited next, the next save then sends what a save never refused sends. Whether
// changes are unsaved (gbModified) is no part of it: they still are. Every record keeps its place, so
// that an index or a reference to one stays good. Steps that end the program (platform::ProgramExit)
// leave with nothing set back; any other exception sets back and passes on. Steps run within other such
// steps run under the outer undo.
template <class Steps>
auto gDD_UndoUnlessStored(Steps&& steps) -> decltype(steps());

// A store committed: the undo under way keeps the design as it now is in memory. The store calls it
// with its commit, before anything else can fail, so that what it stored is kept on every way out of
// the save, and the next save compares with what the server really holds. A stand-in for the store
// that says it stored calls it too.
void gDD_KeepStoredDesign();

struct DesignInMemory;

// The undo that gDD_UndoUnlessStored holds while its steps run: the outermost one takes a copy of the
// design and sets it back as it goes, unless kept; one within it takes none and does nothing.
class DesignUndo {
  public:
    DesignUndo();
    ~DesignUndo();
    DesignUndo(const DesignUndo&) = delete;
    DesignUndo& operator=(const DesignUndo&) = delete;
    void keep() { kept_ = true; }
    // True the first time the save asks whether it may store (gDD_StoreRefusal), false after.
    bool firstAsking() { return !std::exchange(asked_, true); }

  private:
    // The design as the save found it; none within another undo. It lives as long as the undo: keeping
    // its storage for the next save does not pay (mod_DesignDefinitions_Undo.cpp).
    std::unique_ptr<DesignInMemory> before_;
    bool kept_ = false;
    bool asked_ = false;
};

// Whether the asking of gDD_StoreRefusal now is the first of its save; true outside a save.
bool mDD_FirstAskingOfTheSave();

template <class Steps>
auto gDD_UndoUnlessStored(Steps&& steps) -> decltype(steps()) {
    DesignUndo undo;
    try {
        return steps();
    } catch (const platform::ProgramExit&) {
        // The program ends: there is no next save to set anything back for.
        undo.keep();
        throw;
    }
}
