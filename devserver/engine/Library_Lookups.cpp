// The read-only look-ups of libraries "oqxdllextint" and "oqxscm.dll.comm": the batched label and
// table-field sets, table, field and domain information, the version look-ups and the group labels.
// They answer from the dictionary tables; a key the server does not know answers return value 1 and
// leaves the by-reference arguments as they came.
#include "engine/Library_Lookups.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/FixedText.h"
#include "engine/Columns.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

using fixedtext::trimRight;

constexpr int kSlotWidth = 18;  // one "table.field" of a slot list
constexpr qint64 kFound = 0;
constexpr qint64 kNotFound = 1;
constexpr int kAskedField = -1;  // a reply column that repeats the request's field
constexpr int kNoSource = -2;    // a reply column left blank

// Stored texts carry no trailing blanks; the editor sends fixed-width values padded.
QString keyText(const CallContext& call, int position) {
    return trimRight(call.text(position));
}

// A by-reference text: the value padded to the placeholder the editor sent, so that fixed-width
// values arrive at their width.
void setPadded(CallContext& call, int position, const QString& value) {
    call.setText(position, value.leftJustified(call.text(position).size(), QLatin1Char(' ')));
}

using Row = QVariantList;

std::optional<Row> firstRow(Store& store, const QString& sql, const QVariantList& values) {
    Statement statement(store, sql);
    statement.bindAll(values);
    if (!statement.step()) return std::nullopt;
    Row row;
    for (int column = 0; column < statement.columnCount(); ++column) row << statement.value(column);
    return row;
}

QStringList allTexts(Store& store, const QString& sql, const QVariantList& values) {
    Statement statement(store, sql);
    statement.bindAll(values);
    QStringList texts;
    while (statement.step()) texts << statement.text(0);
    return texts;
}

int lengthFactor(const CallContext& call) {
    return readServerSettings(call.server().store).lengthFactor;
}

// Version, release and customization from the first three columns of a row into three outputs.
void setVrc(CallContext& call, int first, const Row& row) {
    for (int i = 0; i < 3; ++i) setPadded(call, first + i, row.at(i).toString());
}

// Slots of 18 characters, as many as the buffer holds; the return value is the number sent.
void answerSlotList(CallContext& call, int position, const QStringList& names) {
    const qsizetype room = call.text(position).size() / kSlotWidth;
    const qsizetype count = std::min(room, names.size());
    QString list;
    for (qsizetype i = 0; i < count; ++i)
        list += names.at(i).leftJustified(kSlotWidth, QLatin1Char(' '), true);
    setPadded(call, position, list);
    call.setReturnValue(count);
}

// --- Record sets --------------------------------------------------------------------------------

// A set request of whole records; otherwise the call fails.
bool isWholeRecords(CallContext& call, const QString& request, int recordLength) {
    if (recordLength > 0 && request.size() % recordLength == 0) return true;
    call.fail(server_error::kSetRequest);
    return false;
}

// Splits a set request into whole records; false (and the call failed) when it is not whole.
bool splitRequest(CallContext& call, const QString& request, int recordLength, QStringList& records) {
    if (!isWholeRecords(call, request, recordLength)) return false;
    for (qsizetype at = 0; at < request.size(); at += recordLength) records << request.mid(at, recordLength);
    return true;
}

}  // namespace

// A table field as get.tablefield.set reads it (pacd, cdom, mand, rfpa, nrel, iniv); nothing for one
// the dictionary does not have.
using TableFieldRow = std::optional<std::array<QString, 6>>;

// What the set look-ups have read, kept from call to call: a large form asks for the same table fields
// and labels many times over. It holds for the epoch it was read in.
struct LookupMemo {
    DatabaseEpoch epoch;
    QHash<QString, TableFieldRow> tableFields;                    // by the field as the request names it
    QHash<QString, QHash<QString, QList<LabelVariant>>> labels;   // by language, then by label key
    QHash<QString, std::shared_ptr<const RecordSet>> recordSets;  // by layout, at the length factor
};

namespace {

// The server's memo, emptied first in a new epoch.
LookupMemo& validMemo(ServerState& server) {
    const DatabaseEpoch epoch = server.database.epoch();
    if (!server.lookupMemo || server.lookupMemo->epoch != epoch) {
        server.lookupMemo = std::make_shared<LookupMemo>();
        server.lookupMemo->epoch = epoch;
    }
    return *server.lookupMemo;
}

// The record set of a layout at the server's length factor; read once while the memo holds.
std::shared_ptr<const RecordSet> recordSetOf(CallContext& call, LookupMemo& memo, const QString& layout) {
    std::shared_ptr<const RecordSet>& known = memo.recordSets[layout];
    if (!known) known = std::make_shared<const RecordSet>(call.server().store, layout, lengthFactor(call));
    return known;
}

// The variants of the labels of one language, looked up a label at a time with one prepared statement
// that the table's key gives in order; a label asked for again is answered from the first look.
class LabelLookup {
  public:
    // Keeps what it reads in known when given (the server's memo for the language), else for itself.
    LabelLookup(Store& store, QStringView language, LookupMemo* memo = nullptr)
        : mStatement(store,
                     "SELECT leng, lhgt, \"desc\" FROM qxlmd140 WHERE clan = ?1 AND cpac = ?2 AND clab = ?3 "
                     "ORDER BY leng, lhgt"),
          mLanguage(trimRight(language).toString()),
          mKnown(memo ? memo->labels[mLanguage] : mOwnKnown) {
        mStatement.bindText(1, mLanguage);
    }

    const QList<LabelVariant>& variants(QStringView package, QStringView code) {
        // The package's length first, so that no two packages and codes make the same key.
        mKey.resize(0);
        mKey += QChar(char16_t(package.size()));
        mKey += package;
        mKey += code;
        const auto known = mKnown.constFind(mKey);
        if (known != mKnown.constEnd()) return *known;
        mStatement.rewind();
        mStatement.bindText(2, package);
        mStatement.bindText(3, code);
        QList<LabelVariant> found;
        while (mStatement.step()) {
            found.append(
                {static_cast<int>(mStatement.integer(0)), static_cast<int>(mStatement.integer(1)), {}});
            mStatement.readText(2, found.last().description);
        }
        return *mKnown.insert(mKey, std::move(found));
    }

  private:
    Statement mStatement;
    QString mLanguage;
    QString mKey;
    QHash<QString, QList<LabelVariant>> mOwnKnown;
    QHash<QString, QList<LabelVariant>>& mKnown;
};

// The package and code of each request record of a label set.
QList<QStringList> labelKeys(const RecordSet& set, const QStringList& records) {
    QList<QStringList> keys;
    keys.reserve(records.size());
    for (const QString& record : records)
        keys.append({set.requestValue(record, "cpac"), set.requestValue(record, "clab")});
    return keys;
}

// A size of a label as the reply gives it: three digits.
QString sizeText(int size) {
    return QString::number(size).rightJustified(3, QLatin1Char('0'));
}

// A wanted size of a request: plain digits read directly, any other text as toInt() reads it.
int sizeOf(QStringView text) {
    if (text.isEmpty() || text.size() > 9) return text.toInt();
    int size = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9') return text.toInt();
        size = size * 10 + (c.unicode() - u'0');
    }
    return size;
}

// A size as sizeText() gives it, into text, which keeps its room from record to record.
void writeSizeText(int size, QString& text) {
    if (size < 0 || size > 999) {
        text = sizeText(size);
        return;
    }
    const char digits[3] = {char('0' + size / 100), char('0' + size / 10 % 10), char('0' + size % 10)};
    text = QLatin1StringView(digits, 3);
}

// get.label.set(language, mode, set): each request record (package, code, wanted length and height)
// is answered with the label's actual size and description; an unknown label keeps the wanted size
// and gets an empty description.
void getLabelSet(CallContext& call) {
    Store& store = call.server().store;
    LookupMemo& memo = validMemo(call.server());
    const std::shared_ptr<const RecordSet> kept = recordSetOf(call, memo, QStringLiteral("labelset"));
    const RecordSet& set = *kept;
    const QString& request = call.text(3);
    const int length = set.recordLength();
    if (!isWholeRecords(call, request, length)) return;
    const qsizetype packageColumn = set.columnIndex(QStringLiteral("cpac"));
    const qsizetype codeColumn = set.columnIndex(QStringLiteral("clab"));
    const qsizetype lengthColumn = set.columnIndex(QStringLiteral("leng"));
    const qsizetype heightColumn = set.columnIndex(QStringLiteral("lhgt"));
    const qsizetype descriptionColumn = set.columnIndex(QStringLiteral("desc"));
    LabelLookup labels(store, call.text(1), &memo);
    QString actualLength;
    QString actualHeight;
    QString reply;
    reply.reserve(request.size());
    for (qsizetype at = 0; at < request.size(); at += length) {
        const QStringView record = QStringView(request).mid(at, length);
        const QStringView package = set.requestValue(record, packageColumn);
        const QStringView code = set.requestValue(record, codeColumn);
        QStringView lengthText = set.requestValue(record, lengthColumn);
        QStringView heightText = set.requestValue(record, heightColumn);
        const auto variant =
            pickLabelVariant(labels.variants(package, code), sizeOf(lengthText), sizeOf(heightText));
        if (variant) {
            writeSizeText(variant->length, actualLength);
            writeSizeText(variant->height, actualHeight);
            lengthText = actualLength;
            heightText = actualHeight;
        }
        set.renderInto(reply, [&](qsizetype column) -> QStringView {
            if (column == packageColumn) return package;
            if (column == codeColumn) return code;
            if (column == lengthColumn) return lengthText;
            if (column == heightColumn) return heightText;
            if (column == descriptionColumn && variant) return variant->description;
            return {};
        });
    }
    call.setText(3, reply);
    call.setReturnValue(0);
}

// The tab text of a group label: the longest variant of height 1 that fits the tab width, else the
// shortest. The frame text: the longest variant of height 1, else the longest of all.
struct GroupLabel {
    QString tab;
    QString frame;
};

std::optional<GroupLabel> groupLabelOf(const QList<LabelVariant>& variants, int tabWidth) {
    if (variants.isEmpty()) return std::nullopt;
    const std::optional<LabelVariant> tab = pickLabelVariant(variants, tabWidth, 1);
    const LabelVariant* frame = &variants.last();
    for (const LabelVariant& variant : variants)
        if (variant.height == 1) frame = &variant;  // variants come by ascending length
    return GroupLabel{tab->description, frame->description};
}

// get.group.labels.set(language, tab width, set): tab and frame description per request record.
void getGroupLabelsSet(CallContext& call) {
    Store& store = call.server().store;
    LookupMemo& memo = validMemo(call.server());
    const std::shared_ptr<const RecordSet> kept = recordSetOf(call, memo, QStringLiteral("grouplabelset"));
    const RecordSet& set = *kept;
    QStringList records;
    if (!splitRequest(call, call.text(3), set.recordLength(), records)) return;
    const QList<QStringList> keys = labelKeys(set, records);
    LabelLookup labels(store, call.text(1), &memo);
    QString reply;
    for (qsizetype i = 0; i < records.size(); ++i) {
        QHash<QString, QString> values{{"cpac", keys.at(i).at(0)}, {"clab", keys.at(i).at(1)}};
        if (const auto label =
                groupLabelOf(labels.variants(keys.at(i).at(0), keys.at(i).at(1)), call.integer(2))) {
            values["tdsc"] = label->tab;
            values["fdsc"] = label->frame;
        }
        reply += set.render(values);
    }
    call.setText(3, reply);
    call.setReturnValue(0);
}

// get.tablefield.set(package, module, table number, set): each request names a field as the table
// (8 characters) and the column; a field of any table of the dictionary gets its data, an unknown
// one a blank package. The table of the call (the form's main table) does not narrow the answer: a
// form holds fields of the tables its main table refers to as well.
void getTablefieldSet(CallContext& call) {
    Store& store = call.server().store;
    LookupMemo& memo = validMemo(call.server());
    const std::shared_ptr<const RecordSet> kept = recordSetOf(call, memo, QStringLiteral("tabelveldset"));
    const RecordSet& set = *kept;
    const QString& request = call.text(4);
    const int length = set.recordLength();
    if (!isWholeRecords(call, request, length)) return;
    // Each column of the reply: the field as asked (-1), a column of the select (0..5), or none.
    const qsizetype field = set.columnIndex(QStringLiteral("fldn"));
    std::vector<int> source(size_t(set.columnCount()), kNoSource);
    source[size_t(field)] = kAskedField;
    const char* const selected[] = {"pacd", "cdom", "mand", "pcrf", "nrel", "iniv"};
    for (int i = 0; i < 6; ++i) source[size_t(set.columnIndex(QLatin1String(selected[i])))] = i;
    // One prepared look-up by the table's primary key, run for each request in turn.
    Statement statement(store,
                        "SELECT pacd, cdom, mand, rfpa, max(dept, 1), iniv FROM qxlmd422 WHERE cpac = ?1 AND "
                        "cmod = ?2 AND flno = ?3 AND fdnm = ?4");
    constexpr int kTableLength = 8;
    TableFieldRow read;
    QString key;
    // The field's row as the dictionary has it, read once while the memo holds.
    const auto rowOf = [&](QStringView name) -> const TableFieldRow& {
        key.resize(0);
        key += name;
        const auto known = memo.tableFields.constFind(key);
        if (known != memo.tableFields.constEnd()) return *known;
        statement.rewind();
        statement.bindText(1, name.left(2));
        statement.bindText(2, name.mid(2, 3));
        statement.bindText(3, name.mid(5, 3));
        statement.bindText(4, trimRight(name.mid(kTableLength)));
        if (statement.step()) {
            read.emplace();
            for (int i = 0; i < 6; ++i) statement.readText(i, (*read)[size_t(i)]);
        } else {
            read.reset();
        }
        return *memo.tableFields.insert(key, read);
    };
    QString reply;
    reply.reserve(request.size());
    for (qsizetype at = 0; at < request.size(); at += length) {
        const QStringView name = set.requestValue(QStringView(request).mid(at, length), field);
        const TableFieldRow& row = rowOf(name);
        set.renderInto(reply, [&](qsizetype column) {
            const int from = source[size_t(column)];
            return from == kAskedField         ? name
                   : from == kNoSource || !row ? QStringView()
                                               : QStringView((*row)[size_t(from)]);
        });
    }
    call.setText(4, reply);
    call.setReturnValue(0);
}

// --- Table, field and domain information --------------------------------------------------------

bool tableExists(Store& store, const QVariantList& keyAndVrc) {
    return firstRow(
               store,
               "SELECT 1 FROM qxlmd420 WHERE cpac = ? AND cmod = ? AND flno = ? AND vers = ? AND rele = ? "
               "AND cust = ?",
               keyAndVrc)
        .has_value();
}

QVariantList keyTexts(const CallContext& call, int first, int count) {
    QVariantList values;
    for (int position = first; position < first + count; ++position) values << keyText(call, position);
    return values;
}

// get.index.fields(package, module, table number, version, release, customization, list): the fields
// of the table's primary index.
void getIndexFields(CallContext& call) {
    Store& store = call.server().store;
    const QVariantList key = keyTexts(call, 1, 6);
    if (!tableExists(store, key)) {
        call.setReturnValue(0);
        return;
    }
    const QString table = key.at(0).toString() + key.at(1).toString() + key.at(2).toString();
    QStringList names;
    for (const QString& field :
         allTexts(store,
                  "SELECT fdnm FROM zz_index_fields WHERE cpac = ? AND cmod = ? AND flno = ? "
                  "AND indx = 1 ORDER BY seqn",
                  key.mid(0, 3)))
        names << table + QLatin1Char('.') + field;
    answerSlotList(call, 7, names);
}

// get.view.fields(package, module, session, main-table package, module, number, session version,
// release, customization, list): the session's view fields on its main table.
void getViewFields(CallContext& call) {
    Store& store = call.server().store;
    const QVariantList session = keyTexts(call, 1, 3) + keyTexts(call, 7, 3);
    if (!firstRow(store,
                  "SELECT 1 FROM qxlmd200 WHERE cpac = ? AND cmod = ? AND cses = ? AND vers = ? AND rele = ? "
                  "AND cust = ?",
                  session)) {
        call.setReturnValue(0);
        return;
    }
    const QString mainTable = keyText(call, 4) + keyText(call, 5) + keyText(call, 6);
    QStringList names;
    for (const QString& field :
         allTexts(store,
                  "SELECT fldn FROM zz_view_fields WHERE cpac = ? AND cmod = ? AND cses = ? "
                  "ORDER BY seqn",
                  session.mid(0, 3)))
        if (field.section(QLatin1Char('.'), 0, 0) == mainTable) names << field;
    answerSlotList(call, 10, names);
}

// A "table.field" name split into package, module, table number and field; nullopt when it is none.
std::optional<QVariantList> splitFieldName(const QString& name) {
    const QString table = name.section(QLatin1Char('.'), 0, 0);
    const QString field = name.section(QLatin1Char('.'), 1);
    constexpr int kTableLength = 8;
    if (table.size() != kTableLength || field.isEmpty()) return std::nullopt;
    return QVariantList{table.left(2), table.mid(2, 3), table.mid(5, 3), field};
}

// get.combined.fields(field, list): the parts of a combined field as "table.field".
void getCombinedFields(CallContext& call) {
    const std::optional<QVariantList> key = splitFieldName(trimBlanks(keyText(call, 1)));
    if (!key) {
        call.setReturnValue(0);
        return;
    }
    const QString table = trimBlanks(keyText(call, 1)).section(QLatin1Char('.'), 0, 0);
    QStringList names;
    for (const QString& part :
         allTexts(call.server().store,
                  "SELECT part FROM zz_combined_fields WHERE cpac = ? AND cmod = ? AND flno = ? "
                  "AND fdnm = ? ORDER BY seqn",
                  *key))
        names << table + QLatin1Char('.') + part;
    answerSlotList(call, 2, names);
}

// get.tablefield.info(package, module, number, version, release, customization, field, then the
// outputs): 8 domain package, 9 domain code, 10 mandatory (1), 11 label code, 12 reference package,
// 13 elements (1 for a plain field, whose depth is 0), 14 active (2: an inactive field, which the editor
// refuses), 15 always 0, 16 initial value.
void getTablefieldInfo(CallContext& call) {
    Store& store = call.server().store;
    const auto row =
        firstRow(store,
                 "SELECT pacd, cdom, mand, clab, rfpa, max(dept, 1), acti, iniv FROM qxlmd422 WHERE cpac = ? "
                 "AND cmod = ? AND flno = ? AND vers = ? AND rele = ? AND cust = ? AND fdnm = ?",
                 keyTexts(call, 1, 7));
    if (!row) {
        call.setReturnValue(kNotFound);
        return;
    }
    setPadded(call, 8, row->at(0).toString());
    setPadded(call, 9, row->at(1).toString());
    call.setNumber(10, row->at(2).toLongLong());
    setPadded(call, 11, row->at(3).toString());
    setPadded(call, 12, row->at(4).toString());
    call.setNumber(13, row->at(5).toLongLong());
    call.setNumber(14, row->at(6).toLongLong());
    call.setNumber(15, 0);
    setPadded(call, 16, row->at(7).toString());
    call.setReturnValue(kFound);
}

// get.domain.info(domain, type, check box, format, digits before, after, length, further): the
// domain is its package (2 characters) and code; the further number is its length in an entry.
void getDomainInfo(CallContext& call) {
    const QString domain = keyText(call, 1);
    const auto row =
        firstRow(call.server().store,
                 "SELECT dtyp, chkb, difo, digb, diga, leng, lene FROM qxlmd400 WHERE cpac = ? AND "
                 "cdom = ?",
                 {domain.left(2), trimBlanks(domain.mid(2))});
    if (!row) {
        call.setReturnValue(kNotFound);
        return;
    }
    call.setNumber(2, row->at(0).toLongLong());
    call.setNumber(3, row->at(1).toLongLong() == 1 ? 1 : 0);
    setPadded(call, 4, row->at(2).toString());
    for (int i = 3; i < 7; ++i) call.setNumber(i + 2, row->at(i).toLongLong());
    call.setReturnValue(kFound);
}

// --- Version look-ups ---------------------------------------------------------------------------

std::optional<Row> packageVrc(CallContext& call) {
    return firstRow(
        call.server().store,
        "SELECT is_dev, orig_cpac, orig_vers, orig_rele, orig_cust FROM zz_package_vrc WHERE cpac = ? "
        "AND vers = ? AND rele = ? AND cust = ?",
        keyTexts(call, 1, 4));
}

// is.dev.vrc: 1 for a development version, 0 for any other or an unknown one.
void isDevVrc(CallContext& call) {
    const auto row = packageVrc(call);
    call.setReturnValue(row && row->at(0).toLongLong() == 1 ? 1 : 0);
}

// get.orig.vrc: the version a package version derives from; a base version is its own origin.
void getOrigVrc(CallContext& call) {
    const auto row = packageVrc(call);
    if (!row) {
        call.setReturnValue(kNotFound);
        return;
    }
    const bool derived = !row->at(1).toString().isEmpty();
    for (int i = 0; i < 4; ++i)
        setPadded(call, 5 + i, derived ? row->at(1 + i).toString() : keyText(call, 1 + i));
    call.setReturnValue(kFound);
}

// Answers a *.vrc look-up: the row's vrc into three outputs from first, any further columns of the
// row into the outputs after them.
void answerVrc(CallContext& call, const std::optional<Row>& row, int first) {
    if (!row) {
        call.setReturnValue(kNotFound);
        return;
    }
    setVrc(call, first, *row);
    for (qsizetype i = 3; i < row->size(); ++i)
        setPadded(call, first + static_cast<int>(i), row->at(i).toString());
    call.setReturnValue(kFound);
}

void getDomainVrc(CallContext& call) {
    answerVrc(call,
              firstRow(call.server().store,
                       "SELECT vers, rele, cust, \"desc\" FROM qxlmd400 WHERE cpac = ? AND cdom = ?",
                       keyTexts(call, 1, 2)),
              4);
}

void getTableVrc(CallContext& call) {
    answerVrc(call,
              firstRow(call.server().store,
                       "SELECT vers, rele, cust FROM qxlmd420 WHERE cpac = ? AND cmod = ? AND flno = ?",
                       keyTexts(call, 1, 3)),
              5);
}

void getMenuVrc(CallContext& call) {
    answerVrc(
        call,
        firstRow(
            call.server().store,
            "SELECT vers, rele, cust FROM qxlmd360 WHERE clan = ? AND cpac = ? AND cmod = ? AND cmen = ? "
            "AND parm = ?",
            keyTexts(call, 1, 5)),
        7);
}

void getMessageVrc(CallContext& call) {
    answerVrc(call,
              firstRow(call.server().store,
                       "SELECT vers, rele, cust, mess FROM qxlmd450 WHERE clan = ? AND cpac = ? AND cmes = ?",
                       keyTexts(call, 1, 3)),
              5);
}

// Both session look-ups hand back the session's main table, form type, script module and script
// from the row; the text outputs before the form type start at firstText.
void answerSessionRow(CallContext& call, const std::optional<Row>& row, int firstText, int textsBefore) {
    if (!row) {
        call.setReturnValue(kNotFound);
        return;
    }
    for (int i = 0; i < textsBefore; ++i) setPadded(call, firstText + i, row->at(i).toString());
    const int typePosition = firstText + textsBefore;
    call.setNumber(typePosition, row->at(textsBefore).toLongLong());
    setPadded(call, typePosition + 1, row->at(textsBefore + 1).toString());
    setPadded(call, typePosition + 2, row->at(textsBefore + 2).toString());
    call.setReturnValue(kFound);
}

// get.session.vrc(package, module, session, mode, vrc, main table, form type, script module, script).
void getSessionVrc(CallContext& call) {
    answerSessionRow(
        call,
        firstRow(call.server().store,
                 "SELECT vers, rele, cust, mpac, mmod, mfln, ftyp, cmop, cprs FROM qxlmd200 WHERE "
                 "cpac = ? AND cmod = ? AND cses = ?",
                 keyTexts(call, 1, 3)),
        5, 6);
}

// get.session.info(package, module, session, version, release, customization, main table, form
// type, script module, script).
void getSessionInfo(CallContext& call) {
    answerSessionRow(
        call,
        firstRow(call.server().store,
                 "SELECT mpac, mmod, mfln, ftyp, cmop, cprs FROM qxlmd200 WHERE cpac = ? AND cmod = ? "
                 "AND cses = ? AND vers = ? AND rele = ? AND cust = ?",
                 keyTexts(call, 1, 6)),
        7, 3);
}

// check.form.type(language, package, module, form, vrc): 0 when the form exists in this version and
// so does its session (the form code without its last character).
void checkFormType(CallContext& call) {
    const QVariantList form = keyTexts(call, 1, 7);
    Store& store = call.server().store;
    const bool formExists =
        firstRow(store,
                 "SELECT 1 FROM qxlmd300 WHERE clan = ? AND cpac = ? AND cmod = ? AND cfrm = ? "
                 "AND vers = ? AND rele = ? AND cust = ?",
                 form)
            .has_value();
    const QString formCode = form.at(3).toString();
    const bool sessionExists =
        formExists &&
        firstRow(
            store,
            "SELECT 1 FROM qxlmd200 WHERE cpac = ? AND cmod = ? AND cses = ? AND vers = ? AND "
            "rele = ? AND cust = ?",
            {form.at(1), form.at(2), formCode.left(formCode.size() - 1), form.at(4), form.at(5), form.at(6)})
            .has_value();
    call.setReturnValue(sessionExists ? kFound : kNotFound);
}

// get.group.labels(language, package, code, tab width, frame, tab): the frame text comes back in the
// fifth argument and the tab text in the sixth.
void getGroupLabels(CallContext& call) {
    const auto label =
        groupLabelOf(labelVariants(call.server().store, keyText(call, 1), keyText(call, 2), keyText(call, 3)),
                     call.integer(4));
    if (!label) {
        call.setReturnValue(kNotFound);
        return;
    }
    setPadded(call, 5, label->frame);
    setPadded(call, 6, label->tab);
    call.setReturnValue(kFound);
}

QList<ArgKind> texts(int count) {
    return QList<ArgKind>(count, ArgKind::Text);
}

}  // namespace

// --- RecordSet and label variants ----------------------------------------------------------------

RecordSet::RecordSet(Store& store, const QString& layout, int lengthFactor) : mLayout(layout) {
    for (const DictionaryColumn& column :
         dictionaryColumns(store, layout, lengthFactor, ColumnChoice::InRecord)) {
        mColumns.append({column.name, column.width, column.multibyte, mRecordLength});
        mRecordLength += int(columnSpan(column.width, column.multibyte));
    }
    if (mColumns.isEmpty()) throw StoreError(QStringLiteral("no columns for record set ") + layout);
}

qsizetype RecordSet::columnIndex(const QString& name) const {
    for (qsizetype i = 0; i < mColumns.size(); ++i)
        if (mColumns[i].name == name) return i;
    throw StoreError(QStringLiteral("no column ") + name + QStringLiteral(" in record set ") + mLayout);
}

QStringView RecordSet::requestValue(QStringView record, qsizetype column) const {
    return trimRight(record.mid(mColumns[column].offset, mColumns[column].width));
}

QString RecordSet::requestValue(const QString& record, const QString& column) const {
    return requestValue(QStringView(record), columnIndex(column)).toString();
}

void RecordSet::appendColumn(QString& reply, const Column& column, QStringView value) const {
    if (!renderColumn(reply, value, column.width, column.multibyte)) valueTooWide(mLayout, column.name);
}

QString RecordSet::render(const QHash<QString, QString>& values) const {
    QString record;
    renderInto(record, [&](qsizetype i) { return values.value(mColumns[i].name); });
    return record;
}

QList<LabelVariant> labelVariants(Store& store, const QString& language, const QString& package,
                                  const QString& code) {
    return LabelLookup(store, language).variants(trimRight(package), trimRight(code));
}

std::optional<LabelVariant> pickLabelVariant(const QList<LabelVariant>& variants, int length, int height) {
    if (variants.isEmpty()) return std::nullopt;
    const LabelVariant* best = nullptr;
    for (const LabelVariant& variant : variants) {
        if (variant.height != height || variant.length > length) continue;
        if (variant.length == length) return variant;
        best = &variant;  // ascending length: the last that fits is the longest
    }
    return best != nullptr ? *best : variants.first();
}

void registerLookupsLibrary(FunctionRegistry& registry) {
    using K = ArgKind;
    const auto add = [&registry](const QString& library, const char* name, const QList<ArgKind>& kinds,
                                 Handler handler) {
        registry.add(library, QLatin1String(name), kinds, std::move(handler));
    };
    const QString& ext = library::kExtInt;
    add(ext, "get.label.set", {K::Text, K::Integer, K::Text}, getLabelSet);
    add(ext, "get.group.labels.set", {K::Text, K::Integer, K::Text}, getGroupLabelsSet);
    add(ext, "get.tablefield.set", texts(4), getTablefieldSet);
    add(ext, "get.index.fields", texts(7), getIndexFields);
    add(ext, "get.view.fields", texts(10), getViewFields);
    add(ext, "get.combined.fields", texts(2), getCombinedFields);
    add(ext, "get.tablefield.info",
        texts(9) + QList<K>{K::Integer, K::Text, K::Text, K::Integer, K::Integer, K::Integer, K::Text},
        getTablefieldInfo);
    add(ext, "get.domain.info",
        {K::Text, K::Integer, K::Integer, K::Text, K::Integer, K::Integer, K::Integer, K::Integer},
        getDomainInfo);
    add(ext, "get.domain.vrc", {K::Text, K::Text, K::Integer, K::Text, K::Text, K::Text, K::Text},
        getDomainVrc);
    add(ext, "get.table.vrc", texts(3) + QList<K>{K::Integer} + texts(3), getTableVrc);
    add(ext, "get.menu.vrc", texts(5) + QList<K>{K::Integer} + texts(3), getMenuVrc);
    add(ext, "get.session.vrc", texts(3) + QList<K>{K::Integer} + texts(6) + QList<K>{K::Integer} + texts(2),
        getSessionVrc);
    add(ext, "get.session.info", texts(9) + QList<K>{K::Integer} + texts(2), getSessionInfo);
    add(ext, "check.form.type", texts(7), checkFormType);
    add(ext, "get.message.vrc", texts(3) + QList<K>{K::Integer} + texts(4), getMessageVrc);
    add(ext, "get.group.labels", texts(3) + QList<K>{K::Integer} + texts(2), getGroupLabels);
    add(library::kScmComm, "qxscm.dll.comm.is.dev.vrc", texts(4), isDevVrc);
    add(library::kScmComm, "qxscm.dll.comm.get.orig.vrc", texts(8), getOrigVrc);
}

}  // namespace devserver
