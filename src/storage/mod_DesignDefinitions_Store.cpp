// Storing every change of the design in one transaction, and the bookkeeping that lets the next store
// send only what changes after it.
#include <QList>
#include <cmath>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_DesignDefinitions_Check.h"
#include "server/mod_DesignDefinitions_Pairs.h"
#include "server/mod_External_Actions.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignDefinitions_Columns.h"
#include "storage/mod_DesignInMemory.h"

namespace {

const QString kTab = QStringLiteral("\t");

void log(const QString& text) {
    gGLOB_WriteLog(text);
}

void logNumber(const char* label, qint64 value) {
    log(kTab + QLatin1String(label) + QString::number(value));
}

// The object sets of one store, closed in the order they were opened.
class ObjectSets {
  public:
    int32_t open(const char* table) {
        const int32_t set = gHULM_OpenObjectSet(QLatin1String(table));
        m_sets << set;
        // A set the server answered without an error yet is no set refuses the records without a box.
        if (set < 1 || set > kHulmLargestObjectSet) m_allValid = false;
        return set;
    }
    bool allValid() const { return m_allValid; }
    void closeAll() {
        for (int32_t set : m_sets) gHULM_CloseObjectSet(set);
        m_sets.clear();
    }

  private:
    QList<int32_t> m_sets;
    bool m_allValid = true;
};

// ---- Groups ---------------------------------------------------------------------------------------

bool storeGroup(int slot, int32_t set) {
    GroupDefinition& g = gaGroups[size_t(slot)];
    const QString key = groupRecordKey(slot);
    if (g.Grpi == -1) {
        if (!g.bInDatabase) return true;
        if (!gHULM_AddDelete(set, key)) return false;
        g.bInDatabase = false;
        return true;
    }
    if (!g.bChanged) return true;
    log(QStringLiteral("********** Group ") + g.sLabelCode + QLatin1Char(':'));
    logNumber("GroupId: ", g.Grpi);
    const QString record = gDD_BuildTable315Record(slot);
    const bool update = g.bInDatabase;
    if (!(update ? gHULM_AddUpdate(set, key, record) : gHULM_AddInsert(set, record))) return false;
    g.bInDatabase = true;
    log(QStringLiteral("********** Group ") + g.sLabelCode +
        (update ? QStringLiteral(" Updated") : QStringLiteral(" Inserted")));
    return true;
}

// ---- Fields ---------------------------------------------------------------------------------------

struct FieldSets {
    int32_t s301, s302, s308;
};

// Texts of the wide character sets do not fit the batch's records: such defaults go through the
// server's own functions, after what the batch holds so far.
bool writeDirect302(const FieldDefinition& f, bool insert) {
    if (gHULM_FlushBatch() == 1) return false;
    const auto write = insert ? gEXT_InsertTable302 : gEXT_UpdateTable302;
    return write(gsFormLanguage, gsPackage, gsModule, gsFormCode, gsVersion, gsRelease, gsCustomization,
                 f.lFieldId, f.bSyncField, f.sInpRefExpr, f.sDefaultValue);
}

bool write302(int index, const FieldSets& sets, bool insert) {
    const FieldDefinition& f = gaFields[size_t(index)];
    if (giLengthFactor > 1 && (!f.sInpRefExpr.isEmpty() || !f.sDefaultValue.isEmpty()))
        return writeDirect302(f, insert);
    const QString record = gDD_BuildTable302Record(index);
    return insert ? gHULM_AddInsert(sets.s302, record)
                  : gHULM_AddUpdate(sets.s302, fieldRecordKey(index), record);
}

bool insert302(int index, const FieldSets& sets) {
    if (!write302(index, sets, true)) return false;
    gaFields[size_t(index)].bHas302Record = true;
    return true;
}

void logFieldHeading(const FieldDefinition& f) {
    log(QStringLiteral("********** Field ") + f.sFieldName + QLatin1Char(':'));
    logNumber("FieldId: ", f.lFieldId);
    logNumber("Omod: ", f.nOmod);
    if (f.bChanged301) log(kTab + QStringLiteral("Changed for Table qxlmd301"));
    if (f.bRemove302) log(kTab + QStringLiteral("Remove existing (when exists) qxlmd302"));
    if (f.bChanged302) log(kTab + QStringLiteral("Changed for Table qxlmd302"));
    if (f.bChanged308) log(kTab + QStringLiteral("Changed for Table qxlmd308"));
}

bool updateStoredField(int index, const FieldSets& sets) {
    FieldDefinition& f = gaFields[size_t(index)];
    const QString key = fieldRecordKey(index);
    if (f.bChanged301 && !gHULM_AddUpdate(sets.s301, key, gDD_BuildTable301Record(index))) return false;
    if (f.bRemove302 && !gHULM_AddDelete(sets.s302, key)) return false;
    if (f.bChanged302) {
        if (!f.bHas302Record && f.bTable302Loaded) {
            if (!insert302(index, sets)) return false;
        } else if (f.bHas302Record) {
            if (!write302(index, sets, false)) return false;
        }
    }
    return !f.bChanged308 || gHULM_AddUpdate(sets.s308, key, gDD_BuildTable308Record(index));
}

bool insertNewField(int index, const FieldSets& sets) {
    FieldDefinition& f = gaFields[size_t(index)];
    if (f.bChanged301 && !gHULM_AddInsert(sets.s301, gDD_BuildTable301Record(index))) return false;
    if (f.bChanged302 && !insert302(index, sets)) return false;
    return !f.bChanged308 || gHULM_AddInsert(sets.s308, gDD_BuildTable308Record(index));
}

bool deleteFreedField(int index, const FieldSets& sets) {
    FieldDefinition& f = gaFields[size_t(index)];
    const QString key = fieldRecordKey(index);
    const bool knownWithout302 = f.bTable302Loaded && !f.bHas302Record;
    if (!gHULM_AddDelete(sets.s301, key)) return false;
    if (!knownWithout302 && !gHULM_AddDelete(sets.s302, key)) return false;
    if (!gHULM_AddDelete(sets.s308, key)) return false;
    f.bInDatabase = false;
    return true;
}

bool storeField(int index, const FieldSets& sets) {
    FieldDefinition& f = gaFields[size_t(index)];
    if (f.sNodeKey.isEmpty()) return true;
    if (f.lFieldId == -1) return !f.bInDatabase || deleteFreedField(index, sets);
    if (!f.bChanged) return true;
    // The log's lines are made only when there is a log: a store writes every field of a large form.
    if (gbLogging) logFieldHeading(f);
    const bool update = f.bInDatabase;
    if (!(update ? updateStoredField(index, sets) : insertNewField(index, sets))) return false;
    f.bInDatabase = true;
    if (gbLogging)
        log(QStringLiteral("********** Field ") + f.sFieldName +
            (update ? QStringLiteral(" Updated") : QStringLiteral(" Inserted")));
    return true;
}

// The percentage last shown by this store. The status bar is told only when the text it shows would
// change: a store of a large form writes many fields to each percent.
int giShownPercent = -1;

void showFieldProgress(int index) {
    const int percent = int(std::lround(100.0 * index / giNrOfFields));
    if (percent == giShownPercent) return;
    giShownPercent = percent;
    gGLOB_ShowMessage(4, 10, -1, QString::number(percent) + QLatin1Char('%'));
}

// ---- Form commands --------------------------------------------------------------------------------

bool storeCommand(int index, int32_t set) {
    SpecificCommandDefinition& c = gaSpecificCommands[size_t(index)];
    const QString key = gDD_BuildTable316Record(index);
    if (c.lLinkId == -1) {
        // A command that never reached the table has nothing to delete.
        if (!c.bInDatabase) return true;
        if (!gHULM_AddDelete(set, key)) return false;
        c.bInDatabase = false;
        return true;
    }
    if (!c.bChanged) return true;
    log(QStringLiteral("********** Specific Command ") + c.sSpecificCommand + QLatin1Char(':'));
    logNumber("CommandId: ", c.nSequenceNumber);
    if (!gHULM_AddUpdate(set, key, gsRecordText)) return false;
    c.bInDatabase = true;
    log(QStringLiteral("********** Specific Command ") + c.sSpecificCommand + QStringLiteral(" Updated"));
    return true;
}

// The documentation texts of released fields whose names no field carries any more go in the same
// transaction, so that they are deleted exactly when the removal of their fields is committed.
bool deleteDocumentation(int32_t set) {
    for (const QString& name : gCALV_DocuDeletesDue())
        if (!gHULM_AddDelete(set, table150Key(name))) return false;
    return true;
}

// ---- The form's stamp ------------------------------------------------------------------------------
// The first record of the batch moves the form's stamp on from the one loaded (or stamps a form that
// has none yet). The server refuses the whole store when another editor has stored the form since, so
// that this store never writes over changes it has not seen.

bool stampForm(int32_t set) {
    const QString next = RecordPairs().number("stmp", glFormStamp + 1).result();
    if (glFormStamp == 0) return gHULM_AddInsert(set, gsKeyPrefix + QStringLiteral(", ") + next);
    const QString key = RecordPairs::continuing(gsKeyPrefix).number("stmp", glFormStamp).result();
    return gHULM_AddUpdate(set, key, next);
}

// ---- Bookkeeping after a commit ------------------------------------------------------------------------

void settleGroups() {
    for (GroupDefinition& g : gaGroups) {
        if (g.bChanged && g.bInDatabase) mDD_KeepStoredCopies(g);
        g.bChanged = false;
    }
}

void settleFields() {
    for (int i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (!f) continue;
        if (f->bChanged && f->bInDatabase) mDD_KeepStoredCopies(*f);
        f->bChanged = f->bChanged301 = f->bChanged302 = f->bChanged308 = f->bRemove302 = false;
    }
}

void settleCommands() {
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i) {
        SpecificCommandDefinition& c = gaSpecificCommands[i];
        if (c.bChanged && c.bInDatabase) gCALV_KeepStoredCopies(c);
        c.bChanged = false;
    }
}

// What the read again may change: the fields it syncs, and the domains and table-field data it reads.
constexpr unsigned kWhatAReadAgainChanges = design_part::kRecords | design_part::kLookups;

// The fields whose sync took values from a read that failed: their table-field data was never read
// (nor then their domain), or their domain's data was not, or the constants of their enumeration
// domain, of which the first is a mandatory field's default.
std::vector<int32_t> fieldsSyncedToUnreadData() {
    constexpr int kEnumeration = 7;
    std::vector<int32_t> fields;
    for (int32_t i = 1; i <= giNrOfFields && i < int32_t(gaFields.size()); ++i) {
        const FieldDefinition& f = gaFields[size_t(i)];
        if (f.lFieldId == -1) continue;
        const DomainDefinition* domain = f.nDomainIndex > 0 ? domainAt(f.nDomainIndex) : nullptr;
        const bool domainUnread =
            domain && !domain->sDomain.isEmpty() &&
            (domain->lDataType == 0 || (domain->lDataType == kEnumeration && !domain->bConstantsLoaded));
        if (!f.bTableFieldChecked || domainUnread) fields.push_back(i);
    }
    return fields;
}

}  // namespace

bool gDD_StoreGroups(int32_t groupSet) {
    log(QStringLiteral("----- Storing Group Definitions -----"));
    for (size_t i = 0; i < gaGroups.size(); ++i)
        if (!storeGroup(int(i), groupSet)) return false;
    log(QStringLiteral("----- Group Definitions Stored -----"));
    return true;
}

bool gDD_StoreFields(int32_t set301, int32_t set302, int32_t set308) {
    log(QStringLiteral("----- Storing Field Definitions -----"));
    const FieldSets sets{set301, set302, set308};
    giShownPercent = -1;
    for (int i = 1; i <= giNrOfFields && i < int(gaFields.size()); ++i) {
        if (!storeField(i, sets)) return false;
        showFieldProgress(i);
    }
    log(QStringLiteral("----- Field Definitions Stored -----"));
    return true;
}

bool gDD_StoreSpecificCommands(int32_t set316) {
    log(QStringLiteral("----- Storing Specific Command Definitions -----"));
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i)
        if (!storeCommand(int(i), set316)) return false;
    log(QStringLiteral("----- Specific Command Definitions Stored -----"));
    return true;
}

bool gDD_bReadAgainWhatFailed() {
    if (gbDefinitionsIncomplete || !gCALV_DesignReadFailure()) return true;
    log(QStringLiteral("Asking again what a failed read left unread: ") + gCALV_DesignReadFailure()->call);
    DesignInMemory before;
    before.take<kWhatAReadAgainChanges>();
    const bool modified = gbModified;
    const std::vector<int32_t> wrong = fieldsSyncedToUnreadData();
    gCALV_ClearDesignReadFailure();
    // In the load's order: the table fields name the domains, whose constants give enumeration defaults.
    // Each is asked, whatever the one before read.
    const DesignRead tableFields = gCALV_FillTableFieldData().read;
    const DesignRead domains = gCALV_FillDomains();
    const DesignRead constants = gCALV_FillEnumSets();
    if (tableFields == DesignRead::Whole && domains == DesignRead::Whole && constants == DesignRead::Whole) {
        // A field the picker added while its domain stood unread takes what the picker takes from the
        // domain (its control first of all), before it is synced as a load syncs it.
        gDD_DerivePendingFromDomains();
        for (const int32_t f : wrong) gDD_SyncFieldWithDomain(f);
    }
    if (!gCALV_DesignReadFailure()) {
        log(QStringLiteral("What a failed read left unread is read"));
        return true;
    }
    before.putBack<kWhatAReadAgainChanges>();
    gbModified = modified;
    return false;
}

namespace {

// The box of a save that the read again refused: it names the call and what the server said, that
// nothing was stored and that the changes are kept.
void tellDesignReadFailedAgain() {
    const std::optional<DesignReadFailure>& failure = gCALV_DesignReadFailure();
    if (!failure) return;
    platform::dialogs().messageBox(
        QStringLiteral("The form ") + gsPackage + gsModule + gsFormCode +
            QStringLiteral(" is not saved: the server failed ") + failure->call + QStringLiteral(" (") +
            failure->said +
            QStringLiteral("), a call whose answer goes into the design.\r\nNothing was stored. Your "
                           "changes are kept in the editor: save again once the server answers that call."),
        platform::BoxStyle::Critical, QStringLiteral("Calvoro"));
}

}  // namespace

std::optional<StoreRefusal> gDD_StoreRefusal() {
    if (gbDefinitionsIncomplete) return StoreRefusal::LoadNotWhole;
    // A read after the load that failed is asked again; one that fails again stores nothing, and the
    // edits wait in memory for the next save.
    const bool readsWhole =
        mDD_FirstAskingOfTheSave() ? gDD_bReadAgainWhatFailed() : !gCALV_DesignReadFailure();
    if (!readsWhole) return StoreRefusal::ReadFailed;
    return std::nullopt;
}

StoreResult gDD_MayStore() {
    const std::optional<StoreRefusal> refusal = gDD_StoreRefusal();
    if (!refusal) return StoreResult::succeeded();
    if (*refusal == StoreRefusal::LoadNotWhole) {
        log(QStringLiteral("Design Definitions Not Stored: the load was not complete"));
        platform::dialogs().messageBox(QStringLiteral("The form was not loaded completely (") +
                                           gsDefinitionsIncompleteReason +
                                           QStringLiteral("); it is read-only and is not saved."),
                                       platform::BoxStyle::Critical, QStringLiteral("Calvoro"));
    } else {
        log(QStringLiteral("Design Definitions Not Stored: a read of the design failed again"));
        tellDesignReadFailedAgain();
    }
    return StoreResult::failedAndTold();
}

StoreResult gDD_StoreDesignDefinitions() {
    // Within a save, the save asked first, before it placed the fields; here nothing may stand failed
    // since. A store called by itself asks for itself.
    if (const StoreResult may = gDD_MayStore(); !may) return may;
    // A value the server would refuse fails the whole batch with a code that names nothing; one the
    // load would not read back breaks the form for good. Either is named here, before anything is sent.
    if (!gDD_CheckDesignValues(true, QStringLiteral("The form is not saved"))) {
        log(QStringLiteral("Design Definitions Not Stored: a value does not fit its column"));
        return StoreResult::failedAndTold();
    }
    // A server without stamps gets the store it got before stamps existed: no stamp table, no record.
    const bool stamped = gEXT_ServerKeepsFormStamps();
    if (stamped && glFormStamp >= kMaxFormStamp) {
        log(QStringLiteral("Design Definitions Not Stored: the form's stamp is at its limit"));
        gEXT_ShowStampAtLimit();
        return StoreResult::failedAndTold();
    }
    gGLOB_ShowMessage(4, 10, -1);
    // A server lost from here on is told with what became of this store.
    const StoreUnderWay storing(StoreStep::Sending);
    ObjectSets sets;
    const int32_t groupSet = sets.open("qxlmd315");
    gHULM_InitBatch();
    bool stepsDone = (!stamped || stampForm(sets.open("zzstm001"))) && gDD_StoreGroups(groupSet);
    if (stepsDone) {
        const int32_t s301 = sets.open("qxlmd301");
        const int32_t s302 = sets.open("qxlmd302");
        const int32_t s308 = sets.open("qxlmd308");
        stepsDone = gDD_StoreFields(s301, s302, s308);
    }
    if (stepsDone) stepsDone = gDD_StoreSpecificCommands(sets.open("qxlmd316"));
    if (stepsDone && !gCALV_DocuDeletesDue().isEmpty())
        stepsDone = deleteDocumentation(sets.open("qxlmd150"));
    // Every step that fails has shown its box (the server's error, the batch's refusal, a record too
    // large), but for a record of an object set that the server did not give.
    const auto notStored = [&sets] {
        return sets.allValid() ? StoreResult::failedAndTold() : StoreResult::failed();
    };
    if (!stepsDone) {
        const StoreResult result = notStored();
        sets.closeAll();
        return result;
    }
    const bool committed = [] {
        StoreUnderWay committing(StoreStep::Committing);
        if (gHULM_CommitBatch() != 0) return false;
        committing.markSaveStored();
        return true;
    }();
    if (committed) {
        // What is in memory is now what the server holds, whatever happens before the save ends.
        gDD_KeepStoredDesign();
        settleGroups();
        settleFields();
        settleCommands();
        gCALV_ClearDocuDeletes();
        if (stamped) ++glFormStamp;
        log(QStringLiteral("Design Definitions Stored"));
        giDefinitionsRevision = kDefinitionsRevision;
    } else {
        log(QStringLiteral("Design Definitions Not Stored. Transaction Aborted"));
    }
    const StoreResult result = committed ? StoreResult::succeeded() : notStored();
    sets.closeAll();
    gGLOB_ShowMessage(4, 1, -1);
    return result;
}

void gDD_ResetState() {
    giDefinitionsRevision = kDefinitionsRevision;
    glFormStamp = 0;
    giEnumBatchSize = 0;
    gbDefinitionsIncomplete = false;
    gsDefinitionsIncompleteReason.clear();
}
