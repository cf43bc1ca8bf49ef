#pragma once
#include "server/mod_Calvoro_Lookups.h"  // giEnumBatchSize, set by the load from the enum-set layout
#include <QString>
#include <cstdint>
#include <functional>

#include "core/mod_Global.h"

// The design of the edited form on the server: loading it into the global record arrays, bringing
// designs of older revisions up to date, and storing every change back in one transaction.

// The revision of the loaded definitions (8 is current; the start-up presets it before the load).
extern int16_t giDefinitionsRevision;

// ---- What the load needs of the dictionary look-ups --------------------------------------------------
// The dictionary look-ups bind these. Until they are bound, a domain is registered in gaDomains by name
// only, nothing is fetched, and a field's length is taken as it stands.
struct DesignDefinitionHooks {
    // Registers a domain (package followed directly by the domain code) as not yet loaded, unless it is
    // known already; gives its index in gaDomains.
    std::function<int16_t(const QString& domain)> findOrAddDomain;
    // Fetches the table-field data of the loaded fields.
    std::function<void()> fillTableFieldData;
    // Fetches the data of every domain registered but not yet loaded.
    std::function<void()> fillDomains;
    // The display length of a field from its properties and its domain.
    std::function<int16_t(int fieldIndex)> computeFieldLength;
};
DesignDefinitionHooks& gDD_Hooks();

// Binds the form-command reload into the structure links, so that they reload the commands through
// this unit. The start-up calls it once.
void gDD_BindServices();

// Back to the state of a fresh run (tests): revision 8, batch size, hooks.
void gDD_ResetState();

// ---- Loading ---------------------------------------------------------------------------------------

// The whole load: groups, fields with their table-field defaults and domains, form commands; then
// every loaded record goes to the log.
void gDD_LoadDesignDefinitions();
void gDD_LoadGroups();
void gDD_LoadFields();
// 0 reads the table-field defaults of all fields, a field id those of that field only.
void gDD_LoadTable302(int32_t fieldIndex);
// Reads the form commands again; clears gbReloadFormCommands when the query could be defined.
void gDD_LoadSpecificCommands();

// Row readers: each decodes count rows of a fetched block.
void mDD_ParseGroupRows(const QString& buffer, int32_t count, int32_t recordLength);
void mDD_ParseFieldRows(const QString& buffer, int32_t count, int32_t recordLength);
void mDD_ParseTable302Rows(const QString& buffer, int32_t count, int32_t& fieldIndex);
void mDD_ParseCommandRows(int32_t& nextIndex, const QString& buffer, int32_t count, int32_t recordLength);

// The stored copies of a record take its current links, positions and order: what the last load read
// or the last successful store wrote, which the change log of the structure update compares against.
void mDD_KeepStoredCopies(GroupDefinition& group);
void mDD_KeepStoredCopies(FieldDefinition& field);

// ---- Upgrade -----------------------------------------------------------------------------------------

// Takes the values a field links to its domain from the domain as loaded now (every start).
void gDD_SyncFieldsWithDomains();
// Below revision 8: brings groups and fields of older revisions into the current form.
void gDD_UpgradeGroups();
void gDD_UpgradeFields();

// ---- Storing -----------------------------------------------------------------------------------------

// Writes every new, changed and deleted group, field, table-field default and form command in one
// transaction and commits it. False when nothing was committed: the caller aborts the transaction
// and then calls gDD_UndoFailedStore.
bool gDD_StoreDesignDefinitions();
bool gDD_StoreGroups(int32_t groupSet);
bool gDD_StoreFields(int32_t set301, int32_t set302, int32_t set308);
bool gDD_StoreSpecificCommands(int32_t set316);

// After a failed store whose transaction was aborted: every record this store inserted or deleted
// is back to its former existence, and a field whose table-field default this store inserted no
// longer counts as having one, so the next store sends the same records again.
void gDD_UndoFailedStore();
