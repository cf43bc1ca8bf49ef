// Loading the design of the edited form from the server's design tables into the record arrays.
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnInterface_Quoting.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

const QString k315 = QStringLiteral("qxlmd315");
const QString k301 = QStringLiteral("qxlmd301");
const QString k308 = QStringLiteral("qxlmd308");
const QString k302 = QStringLiteral("qxlmd302");
const QString k316 = QStringLiteral("qxlmd316");

constexpr int kFieldGrowth = 50;
constexpr int kGroupSpare = 100;

void showStatus(const QString& percentage) {
    gGLOB_ShowMessage(4, 5, -1, percentage);
}

void setPointer(int pointer) {
    platform::dialogs().setMousePointer(pointer);
}

int32_t recordLength(const QString& table) {
    return gZGLOB_DecodePlan(table).recordLength;
}

// "t.a, t.b, ..." over every column of the table's layout, in layout order.
QString fieldList(const QString& table) {
    QStringList names;
    for (const PlanColumn& column : gZGLOB_DecodePlan(table).columns)
        names << table + QLatin1Char('.') + column.name;
    return names.join(QStringLiteral(", "));
}

QStringList selectionKey() {
    return {gsFormLanguage, gsPackage, gsVersion, gsRelease, gsCustomization, gsModule, gsFormCode};
}

// The form's rows of a table by its first index; the values are quoted so that none can end its
// literal early and change the condition.
QString whereForm(const QString& table) {
    return table + QStringLiteral("._index1 = {") + gHULM_QueryValues(selectionKey()) + QLatin1Char('}');
}

// One record decoded column by column from pos on, in layout order; pos ends behind the record.
struct Row {
    explicit Row(const QString& table) : plan(gZGLOB_DecodePlan(table)) {}
    const DecodePlan& plan;
    DecodedRecord record;
};
Row decodeRecord(const QString& table, const QString& buffer, int32_t& pos) {
    Row row(table);
    gZGLOB_DecodeRecordAt(row.plan, buffer, pos, row.record);
    return row;
}

// Reads the numbers of a row. A value that is no number, or does not fit the width of the record
// field it goes into, makes the whole row unusable: it is then skipped and logged, never stored or used
// as an index.
class RowReader {
  public:
    explicit RowReader(const Row& row) : m_row(row) {}

    // As decoded: padding removed, doubled quotes already made one again.
    QString text(const char* column) const {
        return m_row.record.value(m_row.plan.requireColumn(std::string_view(column)));
    }
    bool yes(const char* column) { return number(column, 0, 255) == 1; }
    int16_t int16(const char* column) { return static_cast<int16_t>(number(column, INT16_MIN, INT16_MAX)); }
    uint8_t byte(const char* column) { return static_cast<uint8_t>(number(column, 0, 255)); }
    int32_t int32(const char* column) { return static_cast<int32_t>(number(column, INT32_MIN, INT32_MAX)); }
    bool ok() const { return m_bad.isEmpty(); }
    const QString& badColumn() const { return m_bad; }

  private:
    qint64 number(const char* column, qint64 low, qint64 high) {
        const QString value = text(column);
        if (value.isEmpty()) return 0;
        bool parsed = false;
        const qint64 n = value.toLongLong(&parsed);
        if (parsed && n >= low && n <= high) return n;
        if (m_bad.isEmpty()) m_bad = QLatin1String(column) + QStringLiteral(" = ") + value;
        return 0;
    }
    const Row& m_row;
    QString m_bad;
};

void logSkipped(const QString& what, const QString& why) {
    gGLOB_WriteLog(what + QStringLiteral(" skipped: ") + why);
}

bool bitOf(int32_t value, int16_t bit) {
    return gZINT_IsBitSet(value, bit);
}

// ---- Groups ----------------------------------------------------------------------------------------

void readGroupColumns(RowReader& r, GroupDefinition& g) {
    g.bRepeatingGroup = r.yes("repe");
    g.lGroupLevel = r.int16("levl");
    g.sLabelCode = r.text("labl");
    g.bShowGroupBox = r.yes("fram");
    g.bGroupInSingleOcc = r.yes("inso");
    g.bGroupInMultiOcc = r.yes("inmo");
    g.lParentGroup = r.int16("pare");
    g.lPreviousGroup = r.int16("prev");
    g.lNextGroup = r.int16("next");
    g.lChildGroup = r.int16("chld");
    g.lFirstField = r.int16("fld1");
    const int16_t algr = r.int16("algr");
    // 0 is never written: the stored value is the alignment id moved one away from 0.
    g.lAlignmentGroupId = static_cast<int16_t>(algr >= 0 ? algr - 1 : algr + 1);
    g.bVirtualGroup = r.yes("virt");
    g.iGroupWidth = r.int16("wdth");
    g.bCheckBoxesOnly = r.yes("za_cbox");
    g.bNewPage = r.yes("za_newp");
    g.bPlaceBeside = r.yes("za_besi");
    const int32_t misc = r.int32("za_misc");
    g.bCheckOnGroupBox = bitOf(misc, 0);
    g.bRichView = bitOf(misc, 1);
    g.bNewPageMO = bitOf(misc, 2);
}

void parseGroupRow(const QString& record) {
    int32_t pos = 1;
    const Row row = decodeRecord(k315, record, pos);
    RowReader r(row);
    const int16_t grpi = r.int16("grpi");
    GroupDefinition read;
    readGroupColumns(r, read);
    const int32_t revision = r.int32("za_revi");
    if (!r.ok() || grpi < 1) {
        logSkipped(QStringLiteral("Group row"),
                   r.ok() ? QStringLiteral("grpi = %1").arg(grpi) : r.badColumn());
        return;
    }
    const int slot = grpi - 1;
    const int missing = slot + 1 - static_cast<int>(gaGroups.size());
    if (missing > 0) gGLOB_AddFreeGroupSlots(missing);
    GroupDefinition* g = groupAt(slot);
    if (!g) {
        logSkipped(QStringLiteral("Group row"), QStringLiteral("grpi = %1").arg(grpi));
        return;
    }
    // Fields of the record that the table does not carry keep what the slot held.
    read.bInDatabase = true;
    read.bChanged = false;
    read.Grpi = grpi;
    read.bStoredByLastSave = g->bStoredByLastSave;
    read.iNrOfSubGroups = g->iNrOfSubGroups;
    read.sFrameDesc = g->sFrameDesc;
    read.sTabDesc = g->sTabDesc;
    read.sNodeKey = g->sNodeKey;
    mDD_KeepStoredCopies(read);
    *g = std::move(read);
    if (slot == 0 && std::in_range<int16_t>(revision)) giDefinitionsRevision = static_cast<int16_t>(revision);
    // An upgraded root keeps minus its revision in its level.
    if (giDefinitionsRevision < -int(g->lGroupLevel))
        giDefinitionsRevision = static_cast<int16_t>(-g->lGroupLevel);
    gGLOB_WriteLog(QStringLiteral("Group ") + (slot == 0 ? gsFormDescription : g->sLabelCode) +
                   QStringLiteral(" Loaded"));
}

// ---- Fields ----------------------------------------------------------------------------------------

void read301Columns(RowReader& r, FieldDefinition& f) {
    f.iFieldXPos = r.int16("xpos");
    f.iFieldYPos = r.int16("ypos");
    f.sFieldName = r.text("fldn");
    const int16_t element = r.int16("elem");
    f.bMultiCurrency = element == -1;
    f.iElement = element == 0 || element == -1 ? int16_t(1) : element;
    f.sDomainPackage = r.text("pacd");
    f.sDomainCode = r.text("cdom");
    f.lFieldType = r.byte("typf");
    f.sDisplayFormat = r.text("difo");
    f.bLinkDisplFormatToDomain = r.yes("difl");
    f.iMinInpLen = r.int16("mini");
    f.iMaxDispLen = r.int16("maxd");
    f.bLinkMaxDisplLenToDomain = r.yes("mxdl");
    f.iMaxInpLen = r.int16("maxi");
    f.bLinkMaxInpLenToDomain = r.yes("mxil");
    f.iStartPosOfString = r.int16("sttp");
    const uint8_t zoom = r.byte("zoom");
    f.nZoomField = zoom == 0 || zoom == 32 ? int16_t(1) : int16_t(zoom);
    f.sZoomTo = r.text("zprg");
    f.sZoomToParallelMenus = r.text("zopm");
    f.sZoomReturnField = r.text("zret");
    f.bDefault = r.yes("defa");
    f.sMessage = r.text("cmes");
    f.bEchoField = r.yes("echo");
    f.iFieldLength = r.int16("flen");
    f.bMandatoryInput = r.yes("mand");
    f.sLanguageUnitExpression = r.text("dcex");
    f.sLabelCode = r.text("labl");
    f.nOmod = r.int16("omod");
}

void read308Columns(RowReader& r, FieldDefinition& f) {
    f.Grpi = r.int16("grpi");
    f.lParentField = r.int16("pare");
    f.lNextField = r.int16("next");
    f.lChildField = r.int16("chld");
    f.bFollowUp = r.yes("fwup");
    f.bImmediateBehind = r.yes("behi");
    f.bFieldInSingleOcc = r.yes("inso");
    f.bFieldInMultiOcc = r.yes("inmo");
    f.nLabelAlignment = r.byte("lali");
    f.nLabelXPos = r.int16("lxpo");
    f.bDependent = r.yes("depe");
    f.lLabelPosition = r.byte("lpos");
    f.iLabelLengthSO = r.int16("llso");
    f.iLabelHeightSO = r.int16("lhso");
    f.iLabelLengthMO = r.int16("llmo");
    f.iLabelHeightMO = r.int16("lhmo");
    f.nFieldEndPos = r.int16("xend");
    f.iColumnId = r.int16("colu");
    f.lOptions = r.int32("optx");
    f.iFieldHeight = r.int16("za_hght");
    f.bIsViewField = r.yes("za_view");
    f.iYesValue = r.byte("za_yesv");
    f.sSearchField = r.text("za_srch");
    f.iLinkedConst = r.byte("za_cnst");
    f.sIconName = r.text("za_icon");
    f.iZoomIndex = r.int16("za_zind");
    f.lControl = r.byte("ctrl");
    f.iDataAli = r.int16("za_adju");
    f.bAutoEnable = r.yes("za_able");
    const int32_t misc = r.int32("za_misc");
    f.bInGrid = bitOf(misc, 0);
    f.bOccIndependentViewField = bitOf(misc, 1);
}

int16_t registerDomain(const QString& domain) {
    if (gDD_Hooks().findOrAddDomain) return gDD_Hooks().findOrAddDomain(domain);
    for (int i = 1; i <= giNrOfDomains; ++i)
        if (const DomainDefinition* d = domainAt(i); d && d->sDomain == domain)
            return static_cast<int16_t>(i);
    if (giNrOfDomains == INT16_MAX) return 0;
    ++giNrOfDomains;
    if (static_cast<int>(gaDomains.size()) <= giNrOfDomains) gaDomains.resize(size_t(giNrOfDomains) + 1);
    if (giDomainsUBound < giNrOfDomains) giDomainsUBound = giNrOfDomains;
    gaDomains[size_t(giNrOfDomains)] = DomainDefinition{};
    gaDomains[size_t(giNrOfDomains)].sDomain = domain;
    return giNrOfDomains;
}

void parseFieldRow(const QString& buffer, int32_t& pos) {
    const Row row301 = decodeRecord(k301, buffer, pos);
    const Row row308 = decodeRecord(k308, buffer, pos);
    RowReader r301(row301);
    RowReader r308(row308);
    const int16_t id = r301.int16("sequ");
    FieldDefinition read;
    read301Columns(r301, read);
    read308Columns(r308, read);
    if (!r301.ok() || !r308.ok() || id < 1) {
        const QString why = !r301.ok()   ? r301.badColumn()
                            : !r308.ok() ? r308.badColumn()
                                         : QStringLiteral("sequ = %1").arg(id);
        logSkipped(QStringLiteral("Field row"), why);
        return;
    }
    if (id >= static_cast<int>(gaFields.size()))
        gGLOB_AddFreeFieldSlots(id + kFieldGrowth + 1 - int(gaFields.size()));
    FieldDefinition* f = fieldAt(id);
    if (!f) {
        logSkipped(QStringLiteral("Field row"), QStringLiteral("sequ = %1").arg(id));
        return;
    }
    giNrOfFields = std::max(giNrOfFields, id);
    // What the tables do not carry stays as the slot held it (a fresh slot: cleared).
    FieldDefinition& t = *f;
    const FieldDefinition kept = t;
    t = std::move(read);
    t.lFieldId = id;
    t.bInDatabase = true;
    t.bTable302Loaded = false;
    t.bRemove302 = false;
    t.bTableFieldChecked = false;
    t.nDomainIndex = kept.nDomainIndex;
    t.bStoredByLastSave = kept.bStoredByLastSave;
    t.bHas302Record = kept.bHas302Record;
    t.sInpRefExpr = kept.sInpRefExpr;
    t.sDefaultValue = kept.sDefaultValue;
    t.bSyncField = kept.bSyncField;
    t.bIsTableField = kept.bIsTableField;
    t.bTableMandatory = kept.bTableMandatory;
    t.sTableDefault = kept.sTableDefault;
    t.bTableRef = kept.bTableRef;
    t.nTableNrOfElements = kept.nTableNrOfElements;
    t.nTableFieldIndex = kept.nTableFieldIndex;
    t.sLabelDescSO = kept.sLabelDescSO;
    t.sLabelDescMO = kept.sLabelDescMO;
    t.sNodeKey = kept.sNodeKey;
    t.bChanged = kept.bChanged;
    t.bChanged301 = kept.bChanged301;
    t.bChanged302 = kept.bChanged302;
    t.bChanged308 = kept.bChanged308;
    t.bDocuChecked = kept.bDocuChecked;
    t.bDocuAvailable = kept.bDocuAvailable;
    if (!t.sDomainPackage.isEmpty()) t.nDomainIndex = registerDomain(t.sDomainPackage + t.sDomainCode);
    mDD_KeepStoredCopies(t);
    gaFieldOrder.push_back(FieldOrderEntry{t.nOmod, id, 0});
    gGLOB_WriteLog(QStringLiteral("Field ") + t.sFieldName + QStringLiteral(" Loaded"));
}

// The records of one enumeration-set request that fit in one call beside its fixed part.
// ---- Table-field defaults ----------------------------------------------------------------------------

void parse302Row(const QString& buffer, int32_t& pos, int32_t& fieldIndex) {
    const Row row = decodeRecord(k302, buffer, pos);
    RowReader r(row);
    const int16_t id = r.int16("sequ");
    const bool synchronised = r.yes("za_prop");
    FieldDefinition* f = fieldAt(id);
    // A row of a field that is not loaded has no record to go to.
    if (!r.ok() || id < 1 || id > giNrOfFields || !f || f->lFieldId == -1) {
        logSkipped(QStringLiteral("Table 302 row"),
                   r.ok() ? QStringLiteral("sequ = %1").arg(id) : r.badColumn());
        return;
    }
    fieldIndex = id;
    f->bTable302Loaded = true;
    f->bHas302Record = true;
    f->bSyncField = synchronised;
    f->sInpRefExpr = r.text("inpc");
    if (f->bDefault) f->sDefaultValue = r.text("defa");
    gGLOB_WriteLog(QStringLiteral("Table 302 for field ") + f->sFieldName + QStringLiteral(" Loaded"));
}

// ---- Form commands -------------------------------------------------------------------------------------

QString commandKindName(uint8_t type) {
    for (const EnumValue& kind : gaCommandTypes)
        if (kind.lValue == type && !kind.sName.isEmpty()) return kind.sName;
    return QString();
}

void parseCommandRow(const QString& record, int32_t& nextIndex) {
    int32_t pos = 1;
    const Row row = decodeRecord(k316, record, pos);
    RowReader r(row);
    gGLOB_WriteLog(QStringLiteral("Specific Command buffer = ") + record);
    const QString typeText = r.text("btyp");
    gGLOB_WriteLog(QStringLiteral("Specific Command btyp = ") + typeText);
    const uint8_t type = r.byte("btyp");
    const int16_t sequence = r.int16("sern");
    const int16_t link = r.int16("sequ");
    if (!r.ok()) {
        logSkipped(QStringLiteral("Specific Command"), r.badColumn());
        return;
    }
    const QString kind = commandKindName(type);
    gGLOB_WriteLog(QStringLiteral("Specific Command keyp = ") + kind);
    const bool isField = kind == QLatin1String("field");
    const bool isGroup = kind == QLatin1String("group");
    if (!isField && !isGroup && kind != QLatin1String("session")) return;
    if (isGroup && !groupOfNumber(link)) {
        logSkipped(QStringLiteral("Specific Command"), QStringLiteral("group %1").arg(link));
        return;
    }
    SpecificCommandDefinition c;
    c.bInDatabase = true;
    c.nSequenceNumber = sequence;
    c.nCommandType = type;
    c.lLinkId = link;
    c.sSpecificCommand = r.text("mscf");
    if (isField) c.lFieldId = static_cast<int16_t>(gCALV_vFieldIndexOfOmod(link).value_or(0));
    if (isGroup) c.Grpi = static_cast<int16_t>(link - 1);
    c.lStoredLinkId = c.lLinkId;
    c.nStoredCommandType = c.nCommandType;
    if (static_cast<int>(gaSpecificCommands.size()) <= nextIndex)
        gaSpecificCommands.resize(size_t(nextIndex) + 1);
    gaSpecificCommands[size_t(nextIndex)] = c;
    ++nextIndex;
    gGLOB_WriteLog(QStringLiteral("Specific Command ") + c.sSpecificCommand + QStringLiteral(" Loaded"));
}

}  // namespace

void mDD_KeepStoredCopies(GroupDefinition& g) {
    g.iStoredGroupWidth = g.iGroupWidth;
    g.iStoredGrpi = g.Grpi;
    g.iStoredParentGroup = g.lParentGroup;
    g.iStoredNextGroup = g.lNextGroup;
    g.iStoredChildGroup = g.lChildGroup;
    g.iStoredPreviousGroup = g.lPreviousGroup;
    g.iStoredFirstField = g.lFirstField;
    g.iStoredGroupLevel = g.lGroupLevel;
    g.bStoredCheckBoxesOnly = g.bCheckBoxesOnly;
}

void mDD_KeepStoredCopies(FieldDefinition& f) {
    f.iStoredParentField = f.lParentField;
    f.iStoredNextField = f.lNextField;
    f.iStoredChildField = f.lChildField;
    f.iStoredGrpi = f.Grpi;
    f.bStoredFollowUp = f.bFollowUp;
    f.iStoredOmod = f.nOmod;
    f.iStoredFieldXPos = f.iFieldXPos;
    f.iStoredFieldYPos = f.iFieldYPos;
    f.iStoredLabelXPos = f.nLabelXPos;
    f.iStoredFieldEndPos = f.nFieldEndPos;
    f.iStoredColumnId = f.iColumnId;
}

// ---- The loaders -------------------------------------------------------------------------------------

void gDD_LoadDesignDefinitions() {
    if (gaGroups.empty()) gaGroups.resize(1);
    GroupDefinition& root = gaGroups[0];
    root.Grpi = 1;
    root.iStoredGrpi = 1;
    root.bChanged = false;
    root.bInDatabase = false;
    showStatus(QStringLiteral("10%"));
    gDD_LoadGroups();
    showStatus(QStringLiteral("20%"));
    gDD_LoadFields();
    gbReloadFormCommands = true;
    gDD_LoadSpecificCommands();
    showStatus(QStringLiteral("90%"));
    gGLOB_DumpDefinitions();
}

void gDD_LoadGroups() {
    gaGroups.resize(1);
    gGLOB_WriteLog(QStringLiteral("----- Loading Group Definitions -----"));
    gCALV_InitGroupRecord(0);
    gaGroups[0].bVirtualGroup = true;
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k315);
    const int32_t id = gHULM_FetchAll(
        length, fieldList(k315), k315, whereForm(k315), k315 + QStringLiteral(".grpi"),
        [&](const QString& buffer, int32_t count) { mDD_ParseGroupRows(buffer, count, length); });
    if (id > 0) {
        int32_t used = 0;
        gCALV_bGroupSlotsLeft(QStringLiteral("group"), used);
        gGLOB_AddFreeGroupSlots(used + kGroupSpare);
    }
    gGLOB_WriteLog(QStringLiteral("----- Group Definitions Loaded -----"));
}

void mDD_ParseGroupRows(const QString& buffer, int32_t count, int32_t recordLength) {
    for (int32_t i = 0; i < count; ++i) parseGroupRow(buffer.mid(qsizetype(i) * recordLength, recordLength));
}

void gDD_LoadFields() {
    gaFieldOrder.assign(1, FieldOrderEntry{});
    gGLOB_WriteLog(QStringLiteral("----- Loading Field Definitions -----"));
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k301) + recordLength(k308);
    const int32_t rows = gHULM_RecordsPerBlock(length);
    const int32_t id = gHULM_FetchAll(
        length, fieldList(k301) + QStringLiteral(", ") + fieldList(k308), k301 + QStringLiteral(", ") + k308,
        k301 + QStringLiteral(".cmba REFERS TO ") + k308 + QStringLiteral(" AND ") + whereForm(k301),
        k301 + QStringLiteral(".omod"), [&](const QString& buffer, int32_t count) {
            mDD_ParseFieldRows(buffer, count, length);
            if (count == rows) showStatus(QStringLiteral("30%"));
        });
    if (id <= 0) {
        gGLOB_WriteLog(QStringLiteral("----- Field Definitions Loaded -----"));
        return;
    }
    gGLOB_AddFreeFieldSlots(kFieldSpareSlots);
    showStatus(QStringLiteral("50%"));
    gDD_LoadTable302(0);
    showStatus(QStringLiteral("60%"));
    if (gDD_Hooks().fillTableFieldData) gDD_Hooks().fillTableFieldData();
    showStatus(QStringLiteral("70%"));
    giEnumBatchSize = gCALV_iEnumBatchSizeOfLayout();
    if (gDD_Hooks().fillDomains) gDD_Hooks().fillDomains();
    showStatus(QStringLiteral("80%"));
    gGLOB_WriteLog(QStringLiteral("----- Field Definitions Loaded -----"));
}

void mDD_ParseFieldRows(const QString& buffer, int32_t count, int32_t recordLength) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t pos = 1;
        parseFieldRow(buffer.mid(qsizetype(i) * recordLength, recordLength), pos);
    }
}

void gDD_LoadTable302(int32_t fieldIndex) {
    gGLOB_WriteLog(QStringLiteral("----- Loading Table 302 -----"));
    setPointer(platform::PointerHourglass);
    QString where = whereForm(k302);
    if (fieldIndex != 0) where.insert(where.size() - 1, QStringLiteral(",%1").arg(fieldIndex));
    const QString fields = k302 + QStringLiteral(".cpac, ") + k302 + QStringLiteral(".sequ, ") + k302 +
                           QStringLiteral(".za_prop,") + k302 + QStringLiteral(".inpc,") + k302 +
                           QStringLiteral(".defa");
    int32_t index = fieldIndex;
    gHULM_FetchAll(
        recordLength(k302), fields, k302, where, QString(),
        [&](const QString& buffer, int32_t count) { mDD_ParseTable302Rows(buffer, count, index); });
    setPointer(platform::PointerDefault);
    gGLOB_WriteLog(QStringLiteral("----- Table 302 Loaded -----"));
}

void mDD_ParseTable302Rows(const QString& buffer, int32_t count, int32_t& fieldIndex) {
    if (fieldIndex == 0) {
        for (int i = 1; i <= giNrOfFields; ++i)
            if (FieldDefinition* f = fieldAt(i)) f->bTable302Loaded = true;
    }
    int32_t pos = 1;
    for (int32_t i = 0; i < count; ++i) {
        int32_t rowIndex = fieldIndex;
        parse302Row(buffer, pos, rowIndex);
        // Later blocks must not mark all fields again, even when this row was skipped.
        fieldIndex = rowIndex != 0 ? rowIndex : -1;
    }
}

void gDD_LoadSpecificCommands() {
    int32_t nextIndex = 1;
    gGLOB_WriteLog(QStringLiteral("----- Loading Specific Command Definitions -----"));
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k316);
    const QString fields = QStringList{k316 + QStringLiteral(".btyp"), k316 + QStringLiteral(".sern"),
                                       k316 + QStringLiteral(".mscf"), k316 + QStringLiteral(".sequ")}
                               .join(QStringLiteral(", "));
    bool cut = false;
    const int32_t id = gHULM_FetchAll(length, fields, k316, whereForm(k316), QString(),
                                      [&](const QString& buffer, int32_t count) {
                                          if (!std::exchange(cut, true)) gaSpecificCommands.resize(1);
                                          mDD_ParseCommandRows(nextIndex, buffer, count, length);
                                      });
    if (id > 0) {
        // Defined: the array holds exactly what the server has now, also when that is nothing.
        if (!cut) gaSpecificCommands.resize(1);
        gbReloadFormCommands = false;
    }
    gGLOB_WriteLog(QStringLiteral("----- Specific Command Definitions Loaded -----"));
}

void mDD_ParseCommandRows(int32_t& nextIndex, const QString& buffer, int32_t count, int32_t recordLength) {
    for (int32_t i = 0; i < count; ++i)
        parseCommandRow(buffer.mid(qsizetype(i) * recordLength, recordLength), nextIndex);
}
