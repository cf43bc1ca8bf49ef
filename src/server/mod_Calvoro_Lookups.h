#pragma once
// The data-dictionary facts the design depends on, fetched from the server in batches and kept in the
// records: label descriptions, the table-field data of fields, domain data with the display length of
// every field, the constants of enumeration domains. Each look-up asks only for the entries still
// missing, so callers may run them freely after any change; none costs a server call when nothing is
// missing. Also the existence checks of typed server codes and the describing field that follows a
// generated reference field.
//
// A batch is a text of request records of at most 4050 characters sent through one set function.
// When the set call fails, its reply is not read and the batch's entries stay missing. A request
// entry that does not fit its fixed width is never sent: it is logged and stays missing.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/DesignTree.h"
#include "platform/Hooks.h"

// ---- What the look-ups need of the windows --------------------------------------------------------
// The editor's start-up binds every one; a call of one that nothing bound is an internal error.
struct LookupBindings {
    template <class Signature>
    using Hook = platform::Hook<Signature>;
    // The design tree's text of the group at that index of gaGroups (the main window's msGroupProps).
    Hook<QString(int32_t groupIndex)> groupNodeText{"LookupBindings::groupNodeText"};
    // The table-field picker's tree, whose nodes carry "t_" and an index of gaTableFields.
    Hook<DesignTree*()> tableFieldTree{"LookupBindings::tableFieldTree"};
    // The picker's double click: expands its selected node with the fields of the referenced table.
    Hook<void()> expandSelectedTableField{"LookupBindings::expandSelectedTableField"};
    // The picker's Apply: adds its selected table field to the design at the drop-highlight node.
    Hook<void()> applySelectedTableField{"LookupBindings::applySelectedTableField"};
    // The property window keeps the main table of a checked zoom session (cmdZoomSessionTable.Tag).
    Hook<void(const QString& mainTable)> setZoomSessionTable{"LookupBindings::setZoomSessionTable"};
};
LookupBindings& gCALV_LookupBindings();

// The most constants one domain may ask for; the design load computes it from the "enum set" layout
// (gCALV_iEnumBatchSizeOfLayout).
extern int16_t giEnumBatchSize;
int16_t gCALV_iEnumBatchSizeOfLayout();

// ---- Labels -----------------------------------------------------------------------------------------

// Single-occurrence labels of the table fields (the picker passes mode -1); appended to the picker's
// node texts.
void gCALV_FillTableFieldLabels(int16_t mode);
// Tab and frame descriptions of the groups (the root is never asked); the batch's group nodes are
// re-texted.
void gCALV_FillGroupLabels();
// Single- or multi-occurrence label descriptions of the fields; mode is 1 for every caller.
void gCALV_FillFieldLabels(int16_t mode, bool bSingleOcc);

// ---- Domains, table-field data, enumerations --------------------------------------------------------

// The index of the domain (package and code, trimmed) in gaDomains; an unknown one is added, not loaded.
int16_t gCALV_lFindOrAddDomain(const QString& name);
// The domain index of a field's domain name, written to the field when it changes.
int16_t gCALV_iRefreshDomainIndex(int32_t fieldIndex, const QString& name);
// How a look-up whose answer goes into the design ended: with everything it asked for read, or with a
// call that failed (its box has told it, and it is marked as a failed design read, which the save asks
// again: gCALV_DesignReadFailure), which left what that call asked for unread.
enum class DesignRead { Whole, Failed };

struct TableFieldData {
    DesignRead read = DesignRead::Whole;
    // The names of the fields named as one table field ("tcdem001.pric", not a one-view form's
    // "tcdem001.pric.f") whose table field the dictionary does not hold (they become label-only), in the
    // order of the fields.
    QStringList notHeld;
};
// The table-field data of every field not yet checked.
[[nodiscard]] TableFieldData gCALV_FillTableFieldData();
// Data of every domain not yet loaded, then the display length of every field that has a domain (a
// zarn.format that fails counts as a failed read too). Whether a domain gives a field values is decided
// here, once, as its record is read (bGivesValues): a domain the server does not know, or holds with
// values no field can take (one box names it with them), gives none. A record the server left unfilled is
// no answer: the call is marked as failed and the domain stays unread.
[[nodiscard]] DesignRead gCALV_FillDomains();
// As gCALV_FillDomains, for domains that come from outside (a pasted text): a domain the server does
// not know shows no box here, so that the caller can refuse what names it with one box of its own.
[[nodiscard]] DesignRead gCALV_FillDomainsQuietly();
// The domain at the index is one the server answered it does not know.
bool gCALV_bIsUnknownDomain(int16_t domainIndex);
// The display length of a field, worked out from its control, lengths and display format and from the data
// type of its domain. A field whose domain gives no values (fieldKeepsItsOwnValues) keeps its own, and so
// does one whose format's length the server could not give (zarn.format failed: marked as a failed design
// read, which the save asks again).
int16_t gCALV_iComputeFieldLength(int16_t fieldIndex);
// Constants of every enumeration domain not yet loaded. A failed batch, told in the call's own box,
// marks the design read as failed and leaves its domains unloaded: during the start-up the design's
// load refuses the design for it; later the editor goes on, so that no unsaved work is lost, and the
// save asks again.
[[nodiscard]] DesignRead gCALV_FillEnumSets();

// ---- Reads whose answer goes into the design --------------------------------------------------------
// A call of the table-field data, the domains, the constants of enumerations or the display length of a
// format (zarn.format) that fails (the server's error, or a return value that is no answer; a lost
// server or a reply that cannot be read ends the program) leaves what it asked for unread, and a field
// synced to it would lose its formats and lengths. Each such failure is marked here, where every such
// read reports it (the batched look-ups in runBatches). The design's load reads the mark: a design read
// while it stands is not the form and is never stored. One set after the load is asked again by the next
// save (gDD_bReadAgainWhatFailed), which stores only once every such read succeeds.
struct DesignReadFailure {
    QString call;  // the server function
    QString said;  // what the server answered: its error number and text, or the value it returned
};
// The first such failure since the mark was last cleared; nullopt when none failed.
const std::optional<DesignReadFailure>& gCALV_DesignReadFailure();
// Marks the read of function, just made, as failed; what the server answered to it is kept with it.
void gCALV_MarkDesignReadFailed(const QString& function);
// The same for a call that succeeded but whose answer is none all the same (records left unfilled); said
// tells how.
void gCALV_MarkDesignReadFailed(const QString& function, const QString& said);
// A load of the design clears it before it reads.
void gCALV_ClearDesignReadFailure();
// How many such reads have failed in this run, also while an earlier failure stands marked: a caller
// that must know whether its own read failed compares the count before and after it.
uint64_t gCALV_DesignReadFailureCount();

// ---- Existence checks -------------------------------------------------------------------------------
// Whether the server holds a typed code. Missing only when the server answered that it holds none, or
// when the code cannot be one (a part wider than its column is refused without a call; each part of a
// key is padded to its own column, never cut). A call that failed (the server's error, or an answer of
// another shape, told in the call's own box) says nothing of the code: NotKnown,
// never Missing, so that no caller tells a failed call as a missing code or drops what was typed.
enum class Existence { Exists, Missing, NotKnown };

// Runs ask, the call (or the calls, the last of which answers) of a look-up whose true means the server
// holds the code, and reads from the server's last answer why it did not.
Existence gCALV_AskExistence(const std::function<bool()>& ask);

// code: package, module and menu name joined (at most 13 characters).
Existence gCALV_MenuExists(const QString& code, const QString& parameter);
// code: package, module and session name joined; the session's main table goes to the property window.
Existence gCALV_SessionExists(const QString& code);
Existence gCALV_MessageExists(const QString& package, const QString& code);
Existence gCALV_DomainExists(const QString& package, const QString& code);

// ---- Reference description field --------------------------------------------------------------------

// After the form generation added the design tree's selected field from a reference table field:
// adds the referenced table's describing field ("desc", "dsca", else the first text field) after it.
void gCALV_AddRefDescriptionField();

// Back to a fresh run (tests): the bindings, giEnumBatchSize and the mark of a failed design read.
void gCALV_ResetLookupState();
