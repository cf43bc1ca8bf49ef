// Loading the design of the edited form from the server's design tables into the record arrays.
#include <QHash>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Global_TextPool.h"
#include "core/mod_Pointers.h"
#include "core/mod_Pointers_Walk.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignInMemory.h"

namespace {

const QString k315 = QStringLiteral("qxlmd315");
const QString k301 = QStringLiteral("qxlmd301");
const QString k308 = QStringLiteral("qxlmd308");
const QString k302 = QStringLiteral("qxlmd302");
const QString k316 = QStringLiteral("qxlmd316");

constexpr int kFieldGrowth = 50;
constexpr int kGroupSpare = 100;

// The status text of the load's progress.
constexpr int kLoadStatus = 5;

void showStatus(const QString& percentage) {
    gGLOB_ShowMessage(4, kLoadStatus, -1, percentage);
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

// One record decoded column by column from pos on, in layout order; pos ends behind the record. Its
// columns are views into the buffer, read by column index; the buffer ends with the record's own text.
struct Row {
    const DecodePlan* plan;
    RecordViews record;
    QString value(QStringView column) const { return record.at(plan->requireColumn(column)).value(); }
};
void decodeRecord(const DecodePlan& plan, QStringView buffer, int32_t& pos, Row& row) {
    row.plan = &plan;
    gZGLOB_DecodeViewsAt(plan, buffer, pos, row.record);
}
Row decodeRecord(const QString& table, QStringView buffer, int32_t& pos) {
    Row row;
    decodeRecord(gZGLOB_DecodePlan(table), buffer, pos, row);
    return row;
}

// Where a member is read from in a table's layout: the column's index and the member's column row; index
// -1 where it is not read from that table. Resolved once per table, since a layout's columns keep their
// places.
struct ReadAt {
    int index = -1;
    const MemberColumn* column = nullptr;
};

// For each member of a record type, where it is read from in the table.
template <class Record>
const std::vector<ReadAt>& readColumnIndexes(const QString& table) {
    static std::map<QString, std::vector<ReadAt>> byTable;
    const auto found = byTable.find(table);
    if (found != byTable.end()) return found->second;
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    std::vector<ReadAt> indexes;
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        const MemberColumn* column = member.column(table);
        const bool read = column && column->read;
        indexes.push_back(read ? ReadAt{plan.requireColumn(std::string_view(column->column)), column}
                               : ReadAt{});
    }
    return byTable.emplace(table, std::move(indexes)).first->second;
}

// The columns that a table gives a record type, in member order: only those read, each with its member
// and whether it is a text, so that reading a row walks them alone.
template <class Record>
struct ColumnRead {
    int index;
    const RecordMember<Record>* member;
    const MemberColumn* column;
    bool text;
};

template <class Record>
const std::vector<ColumnRead<Record>>& columnReads(const QString& table) {
    static std::map<QString, std::vector<ColumnRead<Record>>> byTable;
    const auto found = byTable.find(table);
    if (found != byTable.end()) return found->second;
    const std::vector<ReadAt>& at = readColumnIndexes<Record>(table);
    const auto& members = gCALV_Members<Record>();
    std::vector<ColumnRead<Record>> reads;
    for (size_t m = 0; m < at.size(); ++m)
        if (at[m].index >= 0)
            reads.push_back({at[m].index, &members[m], at[m].column, gCALV_IsTextCodec(at[m].column->codec)});
    return byTable.emplace(table, std::move(reads)).first->second;
}

// ---- Failures ----------------------------------------------------------------------------------------
// A design that did not load whole must never be stored: stored, it would overwrite the server's design
// with what little was read (links lost, records deleted). The first failure stops the load and is
// told once; the store then refuses.

// As every other box names the form: package, module and form code.
QString formName() {
    return gsPackage + gsModule + gsFormCode;
}

// How the refusal ends: in the window the form stays open to be read; an unattended run ends without
// a window, having stored nothing.
QString whatTheRefusalLeaves() {
    const QString again = QStringLiteral(" Mend the cause and run the unattended save again.");
    // Access mode i makes no dump in any case.
    if (gsAccessMode == QLatin1String("a"))
        return QStringLiteral("Nothing was stored and the form was not dumped.") + again;
    if (gsAccessMode == QLatin1String("i")) return QStringLiteral("Nothing was stored.") + again;
    return QStringLiteral("The form is opened read-only and cannot be saved.");
}

// While the whole load runs, its box waits for the end: a load that read half of another editor's
// store is read again, and only the failure of the last reading is told.
bool gbHoldLoadBox = false;
QString gsHeldLoadBox;

void failLoad(const QString& reason, bool alreadyShown) {
    if (gbDefinitionsIncomplete) return;
    gbDefinitionsIncomplete = true;
    gsDefinitionsIncompleteReason = reason;
    gGLOB_WriteLog(QStringLiteral("Design definitions not loaded completely: ") + reason);
    if (alreadyShown) return;
    const QString box = QStringLiteral("The design of form ") + formName() +
                        QStringLiteral(" could not be loaded completely: ") + reason +
                        QStringLiteral(".\r\n") + whatTheRefusalLeaves();
    if (gbHoldLoadBox) {
        gsHeldLoadBox = box;
        return;
    }
    platform::dialogs().messageBox(box, platform::BoxStyle::Critical, QStringLiteral("Calvoro"));
}

// A read whose answer goes into the design failed (the dictionary, a format's length): the fields would
// take empty formats and lengths from what it left unread.
QString designReadReason(const DesignReadFailure& failure) {
    return QStringLiteral("the server failed a call whose answer goes into the design, ") + failure.call +
           QStringLiteral(" (") + failure.said +
           QStringLiteral("); open the form again once the server answers that call");
}

// The table fields that the dictionary does not hold, told once a load, after the load's own box.
QStringList gasFieldsWithoutTableField;

void tellFieldsWithoutTableField() {
    if (gasFieldsWithoutTableField.isEmpty()) return;
    QStringList names = gasFieldsWithoutTableField;
    names.removeDuplicates();
    gGLOB_WriteLog(QStringLiteral("Table fields the dictionary does not hold: ") +
                   names.join(QStringLiteral(", ")));
    platform::dialogs().messageBox(
        QStringLiteral("The data dictionary holds no table field for these fields of form ") + formName() +
            QStringLiteral(": ") + names.join(QStringLiteral(", ")) +
            QStringLiteral(".\r\nThey are shown as label-only fields, without display format and maximum "
                           "input length, and are stored so. Add the table fields to the data dictionary "
                           "to keep them as table fields."),
        platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

// Runs one query of the load; false, with the load failed, when it did not read every row.
bool fetchRows(const QString& table, int32_t length, const QString& fields, const QString& tables,
               const QString& where, const QString& order, const FetchBlockHandler& handle) {
    // The rows are only parsed: the next block is fetched while one is read.
    const FetchResult result =
        gHULM_FetchAll(length, fields, tables, where, order, handle, BlockReader::ReadsOnly);
    switch (result.end) {
        case FetchEnd::Complete:
            return true;
        case FetchEnd::Stopped:
            break;  // the row reader has failed the load
        case FetchEnd::NotDefined:
        case FetchEnd::Failed:
        case FetchEnd::NoAnswer:
            // The call that failed, as every failed read of the design is told, after the call's own box
            // where it had one.
            if (!result.call.isEmpty())
                failLoad(designReadReason(DesignReadFailure{result.call, result.said}), false);
            else
                failLoad(QStringLiteral("reading ") + table + QStringLiteral(" failed"), true);
            break;
    }
    return false;
}

// Texts read by the load that are equal share one copy. The pool lives as long as the outermost load
// that uses it.
class SharedTexts {
  public:
    class Scope {
      public:
        explicit Scope(SharedTexts& pool) : m_pool(pool) { ++m_pool.m_users; }
        ~Scope() {
            if (--m_pool.m_users == 0) m_pool.m_texts.clear();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        SharedTexts& m_pool;
    };
    void share(QString& text) {
        if (m_users > 0) m_texts.share(text);
    }
    // The characters as a text: the copy held when there is one.
    QString shared(QStringView text) { return m_users > 0 ? m_texts.share(text) : text.toString(); }

  private:
    TextPool m_texts;
    int m_users = 0;
};

SharedTexts& sharedTexts() {
    static SharedTexts pool;
    return pool;
}

// A text column's value as the record keeps it: the text held for equal ones when there is one.
QString textOf(const ColumnView& cell) {
    if (cell.empty || cell.text.isEmpty() || cell.quoted()) {
        QString text = cell.value();
        sharedTexts().share(text);
        return text;
    }
    return sharedTexts().shared(cell.text);
}

// The columns of one table into the record, as its member table says (reads: columnReads of the
// table). False, with bad naming the column and its value, when a value does not fit. A number is read
// in place; only a text column makes a text.
template <class Record>
bool readColumns(const Row& row, const std::vector<ColumnRead<Record>>& reads, const QString& table,
                 Record& record, QString& bad) {
    for (const ColumnRead<Record>& at : reads) {
        const ColumnView& cell = row.record.at(at.index);
        const bool read = at.text ? gCALV_ReadColumn(*at.member, *at.column, record, textOf(cell))
                                  : gCALV_ReadNumberColumn(*at.member, *at.column, record, cell.text);
        if (read) continue;
        bad = table + QLatin1Char('.') + QLatin1String(at.column->column) + QStringLiteral(" = ") +
              cell.value();
        return false;
    }
    return true;
}

template <class Record>
bool readColumns(const Row& row, const QString& table, Record& record, QString& bad) {
    return readColumns(row, columnReads<Record>(table), table, record, bad);
}

// The members that none of the tables carries, in member order.
template <class Record>
std::vector<size_t> unreadMembers(std::initializer_list<QString> tables) {
    std::vector<const std::vector<ReadAt>*> readFrom;
    for (const QString& table : tables) readFrom.push_back(&readColumnIndexes<Record>(table));
    std::vector<size_t> unread;
    for (size_t m = 0; m < gCALV_Members<Record>().size(); ++m) {
        bool isRead = false;
        for (const std::vector<ReadAt>* indexes : readFrom)
            if ((*indexes)[m].index >= 0) isRead = true;
        if (!isRead) unread.push_back(m);
    }
    return unread;
}

// What the tables do not carry stays as the slot held it.
template <class Record>
void keepUnread(const std::vector<size_t>& unread, const Record& slot, Record& read) {
    const auto& members = gCALV_Members<Record>();
    for (const size_t m : unread) gCALV_CopyMember(members[m], slot, read);
}

template <class Record>
void keepUnread(std::initializer_list<QString> tables, const Record& slot, Record& read) {
    keepUnread(unreadMembers<Record>(tables), slot, read);
}

void failRow(const QString& what, const QString& bad) {
    failLoad(what + QStringLiteral(" holds ") + bad + QStringLiteral(", which does not fit"), false);
}

// Rows that do not agree with each other: stored back, they would leave links that lead nowhere.
void failRows(const QString& reason) {
    failLoad(reason, false);
}

void logSkipped(const QString& what, const QString& why) {
    gGLOB_WriteLog(what + QStringLiteral(" skipped: ") + why);
}

// ---- Groups ----------------------------------------------------------------------------------------

bool parseGroupRow(const QString& record) {
    int32_t pos = 1;
    const Row row = decodeRecord(k315, record, pos);
    GroupDefinition read;
    QString bad;
    if (!readColumns(row, k315, read, bad)) {
        failRow(QStringLiteral("A group record"), bad);
        return false;
    }
    bool revisionOk = false;
    const qint64 revision = row.value(QStringLiteral("za_revi")).trimmed().toLongLong(&revisionOk);
    if (!revisionOk && !row.value(QStringLiteral("za_revi")).trimmed().isEmpty()) {
        failRow(QStringLiteral("Group %1").arg(read.Grpi),
                k315 + QStringLiteral(".za_revi = ") + row.value(QStringLiteral("za_revi")));
        return false;
    }
    const int16_t grpi = read.Grpi;
    const int slot = grpi - 1;
    const int missing = slot + 1 - static_cast<int>(gaGroups.size());
    if (grpi >= 1 && missing > 0) gGLOB_AddFreeGroupSlots(missing);
    GroupDefinition* g = grpi < 1 ? nullptr : groupAt(slot);
    if (!g) {
        failRows(k315 + QStringLiteral(" grpi = %1 names no group").arg(grpi));
        return false;
    }
    keepUnread({k315}, *g, read);
    read.bInDatabase = true;
    read.bChanged = false;
    gCALV_KeepStoredCopies(read);
    *g = std::move(read);
    if (slot == 0 && std::in_range<int16_t>(revision)) giDefinitionsRevision = static_cast<int16_t>(revision);
    // An upgraded root keeps minus its revision in its level.
    if (giDefinitionsRevision < -int(g->lGroupLevel))
        giDefinitionsRevision = static_cast<int16_t>(-g->lGroupLevel);
    gGLOB_WriteLog(QStringLiteral("Group ") + (slot == 0 ? gsFormDescription : g->sLabelCode) +
                   QStringLiteral(" Loaded"));
    return true;
}

// ---- Fields ----------------------------------------------------------------------------------------

int16_t registerDomain(const QString& domain) {
    return gCALV_lFindOrAddDomain(domain);
}

// What reading a block of field rows needs of the two tables, looked up once per block.
struct FieldRowReader {
    const DecodePlan& plan301 = gZGLOB_DecodePlan(k301);
    const DecodePlan& plan308 = gZGLOB_DecodePlan(k308);
    const std::vector<ColumnRead<FieldDefinition>>& at301 = columnReads<FieldDefinition>(k301);
    const std::vector<ColumnRead<FieldDefinition>>& at308 = columnReads<FieldDefinition>(k308);
    const std::vector<size_t> unread = unreadMembers<FieldDefinition>({k301, k308});
    Row row301;
    Row row308;
};

bool parseFieldRow(FieldRowReader& reader, QStringView buffer, int32_t& pos) {
    decodeRecord(reader.plan301, buffer, pos, reader.row301);
    decodeRecord(reader.plan308, buffer, pos, reader.row308);
    FieldDefinition read;
    QString bad;
    if (!readColumns(reader.row301, reader.at301, k301, read, bad) ||
        !readColumns(reader.row308, reader.at308, k308, read, bad)) {
        failRow(QStringLiteral("A field record"), bad);
        return false;
    }
    const int16_t id = read.lFieldId;
    if (id >= 1 && id >= static_cast<int>(gaFields.size()))
        gGLOB_AddFreeFieldSlots(id + kFieldGrowth + 1 - int(gaFields.size()));
    FieldDefinition* f = id < 1 ? nullptr : fieldAt(id);
    if (!f) {
        failRows(k301 + QStringLiteral(" sequ = %1 names no field").arg(id));
        return false;
    }
    giNrOfFields = std::max(giNrOfFields, id);
    keepUnread(reader.unread, *f, read);
    read.bInDatabase = true;
    read.bTable302Loaded = false;
    read.bRemove302 = false;
    read.bTableFieldChecked = false;
    if (!read.sDomainPackage.isEmpty())
        read.nDomainIndex = registerDomain(read.sDomainPackage + read.sDomainCode);
    gCALV_KeepStoredCopies(read);
    *f = std::move(read);
    gaFieldOrder.push_back(FieldOrderEntry{f->nOmod, id, 0});
    if (gbLogging) gGLOB_WriteLog(QStringLiteral("Field ") + f->sFieldName + QStringLiteral(" Loaded"));
    return true;
}

// ---- Table-field defaults ----------------------------------------------------------------------------

bool parse302Row(QStringView buffer, int32_t& pos, int32_t& fieldIndex) {
    const Row row = decodeRecord(k302, buffer, pos);
    FieldDefinition probe;
    QString bad;
    if (!readColumns(row, k302, probe, bad)) {
        failRow(QStringLiteral("A table-field default record"), bad);
        return false;
    }
    const int16_t id = probe.lFieldId;
    FieldDefinition* f = fieldAt(id);
    // A row of a field that is not loaded has no record to go to; left behind, it would meet the next
    // field that takes its id.
    if (id < 1 || id > giNrOfFields || !f || f->lFieldId == -1) {
        failRows(k302 + QStringLiteral(" sequ %1 has no field").arg(id));
        return false;
    }
    FieldDefinition read = *f;
    readColumns(row, k302, read, bad);
    fieldIndex = id;
    read.bTable302Loaded = true;
    read.bHas302Record = true;
    *f = std::move(read);
    if (gbLogging)
        gGLOB_WriteLog(QStringLiteral("Table 302 for field ") + f->sFieldName + QStringLiteral(" Loaded"));
    return true;
}

// Set while the design is loaded as the form opens; a later reading of the form commands alone is not.
bool mbOpeningLoad = false;

// The root is the form itself: it stands also before its row is first stored.
bool loadedGroup(qint64 grpi) {
    const GroupDefinition* g = groupOfNumber(grpi);
    return grpi == 1 || (g && g->Grpi == grpi && g->bInDatabase);
}

// ---- Form commands -------------------------------------------------------------------------------------

QString commandKindName(uint8_t type) {
    for (const EnumValue& kind : gaCommandTypes)
        if (kind.lValue == type && !kind.sName.isEmpty()) return kind.sName;
    return QString();
}

bool parseCommandRow(const QString& record, int32_t& nextIndex) {
    int32_t pos = 1;
    const Row row = decodeRecord(k316, record, pos);
    gGLOB_WriteLog(QStringLiteral("Specific Command buffer = ") + record);
    gGLOB_WriteLog(QStringLiteral("Specific Command btyp = ") + row.value(QStringLiteral("btyp")));
    SpecificCommandDefinition c;
    QString bad;
    if (!readColumns(row, k316, c, bad)) {
        failRow(QStringLiteral("A form command record"), bad);
        return false;
    }
    const QString kind = commandKindName(c.nCommandType);
    gGLOB_WriteLog(QStringLiteral("Specific Command keyp = ") + kind);
    const QString what = k316 + QStringLiteral(" sern %1").arg(c.nSequenceNumber);
    // A command the editor cannot place fails the opening load: without its kind or its link the
    // editor cannot keep the command in step with the fields it renumbers. Read again during a
    // session (after the form commands were edited on the server), it is passed over as before, so
    // that the session's unsaved work can still be stored.
    const auto cannotPlace = [&](const QString& reason) {
        if (!mbOpeningLoad) {
            logSkipped(QStringLiteral("Specific Command"), reason);
            return true;
        }
        failRows(what + QLatin1Char(' ') + reason);
        return false;
    };
    if (kind.isEmpty())
        return cannotPlace(QStringLiteral("btyp = %1 names no kind of form command").arg(c.nCommandType));
    const bool isField = kind == QLatin1String("field");
    const bool isGroup = kind == QLatin1String("group");
    if (!isField && !isGroup && kind != QLatin1String("session")) {
        logSkipped(QStringLiteral("Specific Command"), QStringLiteral("kind ") + kind);
        return true;
    }
    const std::optional<int32_t> field = isField ? gCALV_vFieldIndexOfOmod(c.lLinkId) : std::nullopt;
    if (isField && !field && mbOpeningLoad)
        return cannotPlace(QStringLiteral("sequ = %1 names no order number").arg(c.lLinkId));
    if (isGroup && !loadedGroup(c.lLinkId))
        return cannotPlace(QStringLiteral("sequ = %1 names no group").arg(c.lLinkId));
    c.bInDatabase = true;
    if (isField) c.lFieldId = static_cast<int16_t>(field.value_or(0));
    if (isGroup) c.Grpi = static_cast<int16_t>(c.lLinkId - 1);
    gCALV_KeepStoredCopies(c);
    if (static_cast<int>(gaSpecificCommands.size()) <= nextIndex)
        gaSpecificCommands.resize(size_t(nextIndex) + 1);
    gaSpecificCommands[size_t(nextIndex)] = c;
    ++nextIndex;
    gGLOB_WriteLog(QStringLiteral("Specific Command ") + c.sSpecificCommand + QStringLiteral(" Loaded"));
    return true;
}

// ---- Agreement of the rows ------------------------------------------------------------------------
// Each row read well on its own is not yet a whole design: every field needs both its rows, an order
// number of its own, and every link must lead to a row that was loaded.

bool loadedOrderNumber(qint64 omod) {
    return gCALV_vFieldIndexOfOmod(int32_t(omod)).has_value();
}

// Reads one column of each of the form's rows of a table, that table alone.
template <class Take>
bool readColumnAlone(const QString& table, const QString& column, Take take) {
    const int32_t length = gCALV_lDictFieldLength(table, column);
    return fetchRows(table, length, table + QLatin1Char('.') + column, table, whereForm(table), QString(),
                     [&](const QString& buffer, int32_t count) {
                         for (int32_t i = 0; i < count; ++i)
                             if (!take(QStringView(buffer).mid(qsizetype(i) * length, length))) return false;
                         return true;
                     });
}

// The joined field query leaves out every row that has no partner in the other table: the field
// ids of qxlmd301 read alone name those that lack their qxlmd308 row, and a count of the qxlmd308
// rows tells whether any of them lacks its qxlmd301 row (their layout does not carry the id).
bool bothRowsOfEveryField() {
    QList<int> alone;
    int rows301 = 0;
    const bool read301 = readColumnAlone(k301, QStringLiteral("sequ"), [&](QStringView value) {
        bool ok = false;
        const int id = value.trimmed().toInt(&ok);
        if (!ok) {
            failRow(QStringLiteral("A field record"), k301 + QStringLiteral(".sequ = ") + value.toString());
            return false;
        }
        ++rows301;
        const FieldDefinition* f = id >= 1 && id <= giNrOfFields ? fieldAt(id) : nullptr;
        if (!f || f->lFieldId != id) alone << id;
        return true;
    });
    if (!read301) return false;
    if (!alone.isEmpty()) {
        failRows(k301 + QStringLiteral(" sequ %1 has no ").arg(alone.first()) + k308 +
                 QStringLiteral(" row"));
        return false;
    }
    int rows308 = 0;
    if (!readColumnAlone(k308, QStringLiteral("grpi"), [&](QStringView) { return ++rows308, true; }))
        return false;
    const int without301 = rows308 - rows301;
    if (without301 == 1)
        failRows(QStringLiteral("a ") + k308 + QStringLiteral(" row has no ") + k301 +
                 QStringLiteral(" row"));
    if (without301 > 1)
        failRows(QStringLiteral("%1 ").arg(without301) + k308 + QStringLiteral(" rows have no ") + k301 +
                 QStringLiteral(" row"));
    return without301 <= 0;
}

bool orderNumbersOwned() {
    QHash<int, int> owner;
    for (int i = 1; i <= giNrOfFields; ++i) {
        const FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId == -1) continue;
        if (f->nOmod == 0) {
            failRows(k301 + QStringLiteral(" sequ %1 has order number 0").arg(i));
            return false;
        }
        const auto at = owner.constFind(f->nOmod);
        if (at != owner.constEnd()) {
            failRows(k301 + QStringLiteral(" sequ %1 omod = %2 is the order number of sequ %3 too")
                                .arg(i)
                                .arg(f->nOmod)
                                .arg(at.value()));
            return false;
        }
        owner.insert(f->nOmod, i);
    }
    return true;
}

// 0 stands for no link, but in a field's group: every field stands in a group.
struct Link {
    const char* column;
    qint64 value;
    bool toGroup;  // else to an order number
    bool required = false;
};

// The row is named (its table, key column and key) only when a link fails: the check runs for every
// field of the form.
bool linksLeadToRows(const QString& table, const char* key, qint64 number,
                     std::initializer_list<Link> links) {
    for (const Link& link : links) {
        if (link.value == 0 && !link.required) continue;
        if (link.toGroup ? loadedGroup(link.value) : loadedOrderNumber(link.value)) continue;
        const QString row =
            table + QLatin1Char(' ') + QLatin1String(key) + QLatin1Char(' ') + QString::number(number);
        failRows(row + QLatin1Char(' ') + QLatin1String(link.column) +
                 QStringLiteral(" = %1 names no ").arg(link.value) +
                 (link.toGroup ? QStringLiteral("group") : QStringLiteral("order number")));
        return false;
    }
    return true;
}

bool everyLinkLeadsToARow() {
    for (const GroupDefinition& g : gaGroups) {
        if (!g.bInDatabase || g.Grpi < 1) continue;
        if (!linksLeadToRows(k315, "grpi", g.Grpi,
                             {{"pare", g.lParentGroup, true},
                              {"prev", g.lPreviousGroup, true},
                              {"next", g.lNextGroup, true},
                              {"chld", g.lChildGroup, true},
                              {"fld1", g.lFirstField, false}}))
            return false;
    }
    for (int i = 1; i <= giNrOfFields; ++i) {
        const FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId == -1) continue;
        if (!linksLeadToRows(k308, "sequ", i,
                             {{"grpi", f->Grpi, true, true},
                              {"pare", f->lParentField, false},
                              {"next", f->lNextField, false},
                              {"chld", f->lChildField, false}}))
            return false;
    }
    return true;
}

// ---- The tree the links describe ------------------------------------------------------------------
// The window builds the tree by the link walk (gPTR_PlaceDesign), and the save writes every link again
// from that tree. A record that the walk cannot place where its own row puts it would move: that
// refuses the design, naming the record's link and the link that leads to it or holds its place. Where
// no record moves, every link column and order number that the save will write otherwise than it
// stands, of every row, the form commands' included, is the list of mended links: told as the form
// opens, and stored mended at the next save.

// Where the walk places every record; none when a record would move (the load has failed then).
std::optional<DesignPlacement> linksFormATree() {
    DesignPlacement walk = gPTR_PlaceDesign();
    if (const std::optional<QString> moved = gPTR_MovedRecord(walk)) {
        failRows(*moved);
        return std::nullopt;
    }
    return walk;
}

std::optional<DesignPlacement> rowsAgree() {
    if (!bothRowsOfEveryField() || !orderNumbersOwned() || !everyLinkLeadsToARow()) return std::nullopt;
    return linksFormATree();
}

}  // namespace

void mDD_KeepStoredCopies(GroupDefinition& g) {
    gCALV_KeepStoredCopies(g);
}

void mDD_KeepStoredCopies(FieldDefinition& f) {
    gCALV_KeepStoredCopies(f);
}

namespace {

// ---- The form's stamp ----------------------------------------------------------------------------------
// Read before the design: a store by another editor while the design is read then leaves the stamp
// older than what was read, which refuses this editor's store, and never newer, which would let it
// overwrite a design it has not seen.

// A stamp above the limit was not set by any save (the server refuses those): it was put there by hand.
QString stampAboveLimit() {
    return QStringLiteral(
               "the form's stamp on the server is above %1, the highest a form can have, so no "
               "save set it; set it back to 1 in table zzstm001 to store the form again")
        .arg(kMaxFormStamp);
}

bool loadFormStamp() {
    const FormStampAnswer answer = gEXT_GetFormStamp();
    if (answer.kind == FormStampKind::AboveLimit) {
        failLoad(stampAboveLimit(), false);
        return false;
    }
    if (answer.kind == FormStampKind::Failed) {
        failLoad(QStringLiteral("the server did not tell the form's stamp"), false);
        return false;
    }
    glFormStamp = answer.stamp;
    return true;
}

// ---- One state of the form -----------------------------------------------------------------------------
// Each query of the load is a read of its own, so a store by another editor that commits while the form
// is read can leave the load with one part of the form from before it and another from after (a field
// whose group is gone). Every store moves the stamp on in its own transaction: a load that finds the
// stamp at its end where it found it at its start has read one state of the form. One that finds it
// moved reads the form again, a bounded number of times. A server without stamps cannot tell: there a
// load whose rows disagree is read again, since a store that raced it is over by then, and a form whose
// rows truly disagree is refused after the last reading as before.
constexpr int kLoadReadings = 5;

// What the load fills, as it was before the first reading: each further reading starts from it. The
// records and the lookups read beside them; not the pending work, which every reading sets itself (it
// marks the form commands to be read again) and which is no business of a reading otherwise.
constexpr unsigned kWhatALoadFills = design_part::kRecords | design_part::kLookups;

// What one reading of the whole design found.
struct Reading {
    bool loaded = false;
    bool stampRead = false;     // it has the form's stamp of its start
    bool rowsDisagree = false;  // the rows it read do not agree
    QStringList mendedLinks;    // the links the save rewrites although no record moves
};

// Whether the reading just made is to be made again.
bool readAgain(const Reading& reading) {
    if (!gEXT_ServerKeepsFormStamps()) return reading.rowsDisagree;
    if (!reading.stampRead) return false;
    const int64_t atStart = glFormStamp;
    const FormStampAnswer atEnd = gEXT_GetFormStamp();
    if (atEnd.kind == FormStampKind::Stamp && atEnd.stamp == atStart) return false;
    if (atEnd.kind == FormStampKind::AboveLimit) {
        failLoad(stampAboveLimit(), false);
        return false;
    }
    if (atEnd.kind == FormStampKind::Failed) {
        failLoad(QStringLiteral("the server did not tell the form's stamp"), false);
        return false;
    }
    gGLOB_WriteLog(QStringLiteral("The form was stored by another editor while it was read: read again"));
    return true;
}

// One reading of the whole design.
Reading readDesign() {
    Reading reading;
    gbDefinitionsIncomplete = false;
    gsDefinitionsIncompleteReason.clear();
    gCALV_ClearDesignReadFailure();
    gasFieldsWithoutTableField.clear();
    if (gaGroups.empty()) gaGroups.resize(1);
    GroupDefinition& root = gaGroups[0];
    root.Grpi = 1;
    root.iStoredGrpi = 1;
    root.bChanged = false;
    root.bInDatabase = false;
    if (!loadFormStamp()) return reading;
    reading.stampRead = true;
    showStatus(QStringLiteral("10%"));
    if (!gDD_LoadGroups()) return reading;
    showStatus(QStringLiteral("20%"));
    if (!gDD_LoadFields()) return reading;
    const std::optional<DesignPlacement> placement = rowsAgree();
    if (!placement) {
        reading.rowsDisagree = true;
        return reading;
    }
    gbReloadFormCommands = true;
    mbOpeningLoad = true;
    reading.loaded = gDD_LoadSpecificCommands();
    mbOpeningLoad = false;
    // After the form commands: a field's command names the field by the order number the save may change.
    if (reading.loaded) reading.mendedLinks = gPTR_RewrittenLinks(*placement);
    return reading;
}

}  // namespace

// ---- The loaders -------------------------------------------------------------------------------------

namespace {

// The links that the next save stores mended, in one box a load: each is named with what the save
// writes, and the log keeps them all.
void tellMendedLinks(const QStringList& mended) {
    if (mended.isEmpty()) return;
    constexpr qsizetype kNamedInTheBox = 20;
    for (const QString& link : mended) gGLOB_WriteLog(QStringLiteral("Link mended: ") + link);
    QStringList named = mended.mid(0, kNamedInTheBox);
    if (mended.size() > kNamedInTheBox)
        named << QStringLiteral("and %1 more (see the log)").arg(mended.size() - kNamedInTheBox);
    platform::dialogs().messageBox(
        QStringLiteral("The design of form ") + formName() +
            QStringLiteral(" holds links that the save writes otherwise than they stand, though no record "
                           "moves. These links are stored mended at the next save:\r\n") +
            named.join(QStringLiteral("\r\n")),
        platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

// Holds the load's box while the load reads, also when the program ends in the middle.
class HeldLoadBox {
  public:
    HeldLoadBox() {
        gbHoldLoadBox = true;
        gsHeldLoadBox.clear();
    }
    ~HeldLoadBox() {
        gbHoldLoadBox = false;
        gsHeldLoadBox.clear();
    }
    HeldLoadBox(const HeldLoadBox&) = delete;
    HeldLoadBox& operator=(const HeldLoadBox&) = delete;
    void drop() { gsHeldLoadBox.clear(); }
    void show() {
        gbHoldLoadBox = false;
        if (!gsHeldLoadBox.isEmpty())
            platform::dialogs().messageBox(gsHeldLoadBox, platform::BoxStyle::Critical,
                                           QStringLiteral("Calvoro"));
    }
};

}  // namespace

bool gDD_LoadDesignDefinitions() {
    const SharedTexts::Scope texts(sharedTexts());
    DesignInMemory before;
    before.take<kWhatALoadFills>();
    HeldLoadBox box;
    Reading reading;
    for (int count = 1;; ++count) {
        reading = readDesign();
        if (count == kLoadReadings || !readAgain(reading)) break;
        before.putBack<kWhatALoadFills>();
        box.drop();
    }
    box.show();
    if (!reading.loaded || gbDefinitionsIncomplete) return false;
    tellFieldsWithoutTableField();
    tellMendedLinks(reading.mendedLinks);
    showStatus(QStringLiteral("90%"));
    gGLOB_DumpDefinitions();
    return true;
}

bool gDD_LoadGroups() {
    const SharedTexts::Scope texts(sharedTexts());
    gaGroups.resize(1);
    gGLOB_WriteLog(QStringLiteral("----- Loading Group Definitions -----"));
    gCALV_InitGroupRecord(0);
    gaGroups[0].bVirtualGroup = true;
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k315);
    const bool whole = fetchRows(
        k315, length, fieldList(k315), k315, whereForm(k315), k315 + QStringLiteral(".grpi"),
        [&](const QString& buffer, int32_t count) { return mDD_ParseGroupRows(buffer, count, length); });
    if (!whole) return false;
    int32_t used = 0;
    gCALV_bGroupSlotsLeft(QStringLiteral("group"), used);
    gGLOB_AddFreeGroupSlots(used + kGroupSpare);
    gGLOB_WriteLog(QStringLiteral("----- Group Definitions Loaded -----"));
    return true;
}

bool mDD_ParseGroupRows(const QString& buffer, int32_t count, int32_t recordLength) {
    for (int32_t i = 0; i < count; ++i)
        if (!parseGroupRow(buffer.mid(qsizetype(i) * recordLength, recordLength))) return false;
    return true;
}

bool gDD_LoadFields() {
    const SharedTexts::Scope texts(sharedTexts());
    gaFieldOrder.assign(1, FieldOrderEntry{});
    // The rows come in the order of their order numbers, so the highest field id is known only after
    // the last one. Grown as the ids come in, the array would hold its old and its new copy together at
    // every step; it takes room for every id a form can have at once instead. Room that no slot uses is
    // never written, and so costs no memory.
    gaFields.reserve(size_t(kMaxFieldSlots));
    gGLOB_WriteLog(QStringLiteral("----- Loading Field Definitions -----"));
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k301) + recordLength(k308);
    const int32_t rows = gHULM_RecordsPerBlock(length);
    // The progress shown between blocks has its text before the read starts: its rows are read while
    // the next ones are fetched, and a look-up of the text then would break the read.
    const StatusLine progress(kLoadStatus);
    const bool whole = fetchRows(
        k301, length, fieldList(k301) + QStringLiteral(", ") + fieldList(k308),
        k301 + QStringLiteral(", ") + k308,
        k301 + QStringLiteral(".cmba REFERS TO ") + k308 + QStringLiteral(" AND ") + whereForm(k301),
        k301 + QStringLiteral(".omod"), [&](const QString& buffer, int32_t count) {
            if (!mDD_ParseFieldRows(buffer, count, length)) return false;
            if (count == rows) progress.show(QStringLiteral("30%"));
            return true;
        });
    if (!whole) return false;
    gGLOB_AddFreeFieldSlots(kFieldSpareSlots);
    showStatus(QStringLiteral("50%"));
    if (!gDD_LoadTable302(0)) return false;
    showStatus(QStringLiteral("60%"));
    // A read that failed is told by the load's verdict below, with the form header's.
    gasFieldsWithoutTableField += gCALV_FillTableFieldData().notHeld;
    showStatus(QStringLiteral("70%"));
    giEnumBatchSize = gCALV_iEnumBatchSizeOfLayout();
    // A failed read of the domains is one of the failed reads the verdict below counts.
    (void)gCALV_FillDomains();
    if (!gDD_bDesignReadsWhole()) {
        gDD_FailLoadForAFailedRead();
        return false;
    }
    showStatus(QStringLiteral("80%"));
    gGLOB_WriteLog(QStringLiteral("----- Field Definitions Loaded -----"));
    return true;
}

namespace {

// The first read whose answer goes into the design that failed: the form header's, read once before the
// load, or one made since the load began.
const std::optional<DesignReadFailure>& firstDesignReadFailure() {
    const std::optional<DesignReadFailure>& header = gZGLOB_FormHeaderReadFailure();
    return header ? header : gCALV_DesignReadFailure();
}

}  // namespace

bool gDD_bDesignReadsWhole() {
    return !gbDefinitionsIncomplete && !firstDesignReadFailure();
}

void gDD_FailLoadForAFailedRead() {
    if (const std::optional<DesignReadFailure>& failure = firstDesignReadFailure())
        failLoad(designReadReason(*failure), false);
}

bool mDD_ParseFieldRows(const QString& buffer, int32_t count, int32_t recordLength) {
    FieldRowReader reader;
    for (int32_t i = 0; i < count; ++i) {
        int32_t pos = 1;
        if (!parseFieldRow(reader, QStringView(buffer).mid(qsizetype(i) * recordLength, recordLength), pos))
            return false;
    }
    return true;
}

bool gDD_LoadTable302(int32_t fieldIndex) {
    const SharedTexts::Scope texts(sharedTexts());
    gGLOB_WriteLog(QStringLiteral("----- Loading Table 302 -----"));
    setPointer(platform::PointerHourglass);
    QString where = whereForm(k302);
    if (fieldIndex != 0) where.insert(where.size() - 1, QStringLiteral(",%1").arg(fieldIndex));
    const QString fields = k302 + QStringLiteral(".cpac, ") + k302 + QStringLiteral(".sequ, ") + k302 +
                           QStringLiteral(".za_prop,") + k302 + QStringLiteral(".inpc,") + k302 +
                           QStringLiteral(".defa");
    int32_t index = fieldIndex;
    const bool whole = fetchRows(
        k302, recordLength(k302), fields, k302, where, QString(),
        [&](const QString& buffer, int32_t count) { return mDD_ParseTable302Rows(buffer, count, index); });
    setPointer(platform::PointerDefault);
    if (!whole) return false;
    // Every field counts as loaded once the query is read whole, also when no row came back at all: a
    // field without a row has no default record yet, and a default set later must be inserted.
    if (fieldIndex == 0) {
        for (int i = 1; i <= giNrOfFields; ++i)
            if (FieldDefinition* f = fieldAt(i)) f->bTable302Loaded = true;
    }
    gGLOB_WriteLog(QStringLiteral("----- Table 302 Loaded -----"));
    return true;
}

bool mDD_ParseTable302Rows(const QString& buffer, int32_t count, int32_t& fieldIndex) {
    if (fieldIndex == 0) {
        for (int i = 1; i <= giNrOfFields; ++i)
            if (FieldDefinition* f = fieldAt(i)) f->bTable302Loaded = true;
    }
    int32_t pos = 1;
    for (int32_t i = 0; i < count; ++i) {
        int32_t rowIndex = fieldIndex;
        if (!parse302Row(buffer, pos, rowIndex)) return false;
        // Later blocks must not mark all fields again, even when this row was skipped.
        fieldIndex = rowIndex != 0 ? rowIndex : -1;
    }
    return true;
}

bool gDD_LoadSpecificCommands() {
    const SharedTexts::Scope texts(sharedTexts());
    int32_t nextIndex = 1;
    gGLOB_WriteLog(QStringLiteral("----- Loading Specific Command Definitions -----"));
    setPointer(platform::PointerHourglass);
    const int32_t length = recordLength(k316);
    bool cut = false;
    const bool whole = fetchRows(k316, length, fieldList(k316), k316, whereForm(k316), QString(),
                                 [&](const QString& buffer, int32_t count) {
                                     if (!std::exchange(cut, true)) gaSpecificCommands.resize(1);
                                     return mDD_ParseCommandRows(nextIndex, buffer, count, length);
                                 });
    if (!whole) return false;
    // The array holds exactly what the server has now, also when that is nothing.
    if (!cut) gaSpecificCommands.resize(1);
    gbReloadFormCommands = false;
    gGLOB_WriteLog(QStringLiteral("----- Specific Command Definitions Loaded -----"));
    return true;
}

bool mDD_ParseCommandRows(int32_t& nextIndex, const QString& buffer, int32_t count, int32_t recordLength) {
    for (int32_t i = 0; i < count; ++i)
        if (!parseCommandRow(buffer.mid(qsizetype(i) * recordLength, recordLength), nextIndex)) return false;
    return true;
}
