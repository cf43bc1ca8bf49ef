/*
 * Builds the register of fixed-width record layouts from a compiled-in catalogue, in which the
 * design tables take their columns from the member rows. gZGLOB_InitTableLayouts empties the
 * register, enters the layout names and then passes every catalogued column to mZGLOB_AddColumn,
 * which multiplies multibyte lengths by giLengthFactor and fills the keyed store, the name grid
 * and the decode plan together. Lookups go from table name to layout index to plan. giLengthFactor
 * must hold its final value before the register is filled, because the multiplied lengths are
 * stored and not worked out again on reading.
 */
#include "server/mod_ZarnGlobal_Layouts.h"

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"

#include <algorithm>
#include <vector>

QHash<QString, int16_t> gcolTableIndex;
QHash<QString, int32_t> gcolColumnInfo;
std::array<std::array<QString, kMaxLayoutPosition + 1>, kMaxLayoutIndex + 1> gasLayoutColumns;

namespace {

constexpr int16_t kMultibyte = kDataTypeMultibyte;

// The default type lets a plain text column be written as name and length alone; only multibyte
// columns name their type.
struct ColumnSpec {
    const char* name;
    int32_t length;
    int16_t dataType = kDataTypeString;
};

// The index is the layout's slot in gasLayoutColumns and gaPlans, so it must be unique and at most
// kMaxLayoutIndex.
struct LayoutSpec {
    const char* name;
    int16_t index;
    std::vector<ColumnSpec> columns;
};

// A design table's layout: the columns the load fetches, as the member rows declare them.
LayoutSpec designSpec(const char* table, int16_t index) {
    LayoutSpec spec{table, index, {}};
    // The multibyte flag becomes a data type here, while the length goes over as declared:
    // mZGLOB_AddColumn applies the length factor later.
    for (const StoredColumn& c : gCALV_FetchedColumns(QLatin1String(table)))
        spec.columns.push_back({c.name, c.length, c.multibyte ? kMultibyte : kDataTypeString});
    return spec;
}

// Multibyte lengths as catalogued, before the length factor.
std::vector<LayoutSpec> catalogueSpecs() {
    // The order within a list is the order of the columns in the record, so inserting or moving
    // one shifts the start of those behind it. Indexes 8, 10 and 21 are free. Two layouts with the
    // same index would overwrite each other's columns in one plan.
    return {
        {"qxlmd400",
         1,
         {{"cpac", 2},
          {"cdom", 12},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4},
          {"desc", 60, kMultibyte},
          {"leng", 4},
          {"lene", 4},
          {"difo", 30},
          {"digb", 3},
          {"diga", 3}}},
        {"qxlmd400_2", 27, {{"cpac", 2}, {"cdom", 12}}},
        {"qxlmd420", 30, {{"cpac", 2}, {"cmod", 3}, {"flno", 3}, {"vers", 4}, {"rele", 2}, {"cust", 4}}},
        {"qxlmd422fields",
         17,
         {{"fdno", 4},
          {"fdnm", 8},
          {"acti", 1},
          {"dept", 3},
          {"clab", 17},
          {"pacd", 2},
          {"cdom", 12},
          {"rfpa", 2},
          {"rfmo", 3},
          {"rffn", 3},
          {"rffd", 8},
          {"mand", 1},
          {"iniv", 30, kMultibyte},
          {"comb", 1}}},
        {"qxlmd422", 2, {{"cpac", 2},  {"cmod", 3}, {"flno", 3}, {"vers", 4}, {"rele", 2},
                         {"cust", 4},  {"fdnm", 8}, {"fdno", 4}, {"comb", 1}, {"pacd", 2},
                         {"cdom", 12}, {"repf", 1}, {"dept", 3}, {"mand", 1}, {"iniv", 30, kMultibyte},
                         {"acti", 1},  {"rfpa", 2}, {"rfmo", 3}, {"rffn", 3}, {"rffd", 8},
                         {"refm", 3},  {"rfin", 1}, {"rfup", 3}, {"rfde", 3}, {"rfmc", 12},
                         {"rfmp", 2},  {"clab", 17}}},
        {"qxlmd422_2", 25, {{"cpac", 2}, {"cmod", 3}, {"flno", 3}, {"fdnm", 8}}},
        designSpec("qxlmd316", 3),
        designSpec("qxlmd315", 4),
        designSpec("qxlmd301", 5),
        designSpec("qxlmd302", 6),
        designSpec("qxlmd308", 7),
        {"qxlmd140",
         9,
         {{"clan", 1},
          {"cpac", 2},
          {"clab", 17},
          {"lhgt", 2},
          {"leng", 3},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4},
          {"desc", 70, kMultibyte},
          {"expi", 1},
          {"seak", 10, kMultibyte}}},
        {"qxlmd140_2", 26, {{"clab", 17}, {"leng", 3}, {"lhgt", 2}}},
        {"qxlmd450",
         11,
         {{"clan", 1},
          {"cpac", 2},
          {"cmes", 12},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4},
          {"expi", 1},
          {"mess", 132, kMultibyte}}},
        {"qxlmd450_2", 22, {{"cmes", 12}}},
        {"qxlmd200",
         12,
         {{"cpac", 2},
          {"cmod", 3},
          {"cses", 8},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4},
          {"stsc", 3},
          {"cmop", 3},
          {"cprs", 9},
          {"mpac", 2},
          {"mmod", 3},
          {"mfln", 3}}},
        {"qxlmd200_2", 23, {{"cpac", 2}, {"cmod", 3}, {"cses", 8}, {"mpac", 2}, {"mmod", 3}, {"mfln", 3}}},
        {"qxlmd360",
         13,
         {{"clan", 1},
          {"cpac", 2},
          {"cmod", 3},
          {"cmen", 8},
          {"parm", 1},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4}}},
        {"qxlmd360_2", 24, {{"cpac", 2}, {"cmod", 3}, {"cmen", 8}, {"parm", 1}}},
        {"qxlmd401", 14, {{"cdom", 12}, {"ctnm", 15}, {"cnst", 4}}},
        {"qxlmd402", 15, {{"edes", 40, kMultibyte}}},
        {"enum descs", 31, {{"cpac", 2}, {"cdom", 12}, {"cnst", 4}, {"edes", 40, kMultibyte}}},
        {"qxlmd300",
         16,
         {{"clan", 1},
          {"cpac", 2},
          {"cmod", 3},
          {"cfrm", 9},
          {"vers", 4},
          {"rele", 2},
          {"cust", 4},
          {"lanl", 1},
          {"desc", 60, kMultibyte}}},
        {"qxlmd230", 29, {{"cpac", 2}, {"cmod", 3}, {"cprs", 9}, {"vers", 4}, {"rele", 2}, {"cust", 4}}},
        {"labelset", 28, {{"cpac", 2}, {"clab", 17}, {"leng", 3}, {"lhgt", 3}, {"desc", 70, kMultibyte}}},
        {"grouplabelset",
         18,
         {{"cpac", 2}, {"clab", 17}, {"tdsc", 70, kMultibyte}, {"fdsc", 70, kMultibyte}}},
        {"tabelveldset",
         19,
         {{"fldn", 16},
          {"pacd", 2},
          {"cdom", 12},
          {"mand", 1},
          {"pcrf", 2},
          {"nrel", 3},
          {"iniv", 30, kMultibyte}}},
        {"domainset",
         20,
         {{"pacd", 14},
          {"dtyp", 2},
          {"chkb", 1},
          {"difo", 30},
          {"digb", 3},
          {"diga", 3},
          {"leng", 3},
          {"difl", 3},
          {"segm", 1},
          {"ncns", 3}}},
        {"enum set",
         32,
         {{"cpac", 2}, {"cdom", 12}, {"yesv", 3}, {"cnst", 4}, {"ctnm", 15}, {"edes", 40, kMultibyte}}},
        {"qxdsk903", 33, {{"icgp", 16}, {"icon", 16}}},
    };
}

QList<TableLayout> buildCatalogue() {
    QList<TableLayout> layouts;
    for (const LayoutSpec& spec : catalogueSpecs()) {
        TableLayout layout{QString::fromLatin1(spec.name), spec.index, {}};
        int32_t position = 0;
        // Positions count from 1 afresh for each layout, so cdom in qxlmd400 gets position 2.
        for (const ColumnSpec& c : spec.columns)
            layout.columns.append({QString::fromLatin1(c.name), ++position, c.length, c.dataType});
        layouts.append(layout);
    }
    return layouts;
}

// Joins the parts with dots: the length of cdom in qxlmd400 is kept under "qxlmd400.cdom.flen".
QString infoKey(const QString& table, const QString& column, const char* attribute) {
    return table + QLatin1Char('.') + column + QLatin1Char('.') + QLatin1String(attribute);
}

// QHash::insert would silently replace an existing value, so a column listed twice in one layout
// is stopped here. The same column name in another table gives a different key and is accepted.
void insertUnique(const QString& key, int32_t value) {
    if (gcolColumnInfo.contains(key)) throw std::logic_error("column registered twice: " + key.toStdString());
    gcolColumnInfo.insert(key, value);
}

// One plan per layout index, filled as the columns are registered.
std::array<DecodePlan, kMaxLayoutIndex + 1> gaPlans;

}  // namespace

// The message carries the bare table name when the layout is unknown, and a "table.column.spos"
// key when only the column is.
LayoutLookupError::LayoutLookupError(const QString& key)
    : std::out_of_range("no registered layout entry: " + key.toStdString()) {}

int DecodePlan::columnIndex(std::string_view column) const {
    const auto it = byName_.find(column);
    return it == byName_.end() ? -1 : it->second;
}

// The name index is keyed by narrow views, so the wide name is first copied into a temporary
// narrow key.
int DecodePlan::columnIndex(QStringView column) const {
    std::string key;
    key.reserve(size_t(column.size()));
    for (const QChar c : column) {
        if (c.unicode() > 0x7f) return -1;  // every registered name is plain ASCII
        key.push_back(char(c.unicode()));
    }
    return columnIndex(std::string_view(key));
}

int DecodePlan::requireColumn(std::string_view column) const {
    const int index = columnIndex(column);
    if (index < 0)
        throw LayoutLookupError(
            infoKey(table, QString::fromLatin1(column.data(), qsizetype(column.size())), "spos"));
    return index;
}

int DecodePlan::requireColumn(QStringView column) const {
    const int index = columnIndex(column);
    if (index < 0) throw LayoutLookupError(infoKey(table, column.toString(), "spos"));
    return index;
}

// Must run after every change to columns: the keys of byName_ are views into the strings held
// there, and a resize can move those strings. Clearing first drops the old views.
void DecodePlan::complete() {
    byName_.clear();
    fixedWidth = true;
    int32_t start = 1;
    for (size_t i = 0; i < columns.size(); ++i) {
        PlanColumn& c = columns[i];
        // Example: qxlmd400 begins with plain columns of 2, 12, 4, 2 and 4 characters, so desc
        // starts at 25. With a length factor of 1 it takes 60 characters and a terminator, and
        // leng starts at 86.
        c.start = start;
        start += c.length + (c.multibyte ? 1 : 0);
        if (c.multibyte) fixedWidth = false;
        // A position not registered yet holds a placeholder with an empty key and length 0: it
        // adds nothing to the starts and gets no name entry.
        if (!c.key.empty()) byName_.emplace(std::string_view(c.key), int(i));
    }
    // start now stands one past the last column: columns of 2 and 12 leave it at 15, which gives a
    // record length of 14.
    recordLength = start - 1;
}

// Built on the first call and unchanged afterwards. Its lengths carry no length factor, so the
// register can be filled again with another one.
const QList<TableLayout>& gZGLOB_LayoutCatalogue() {
    static const QList<TableLayout> catalogue = buildCatalogue();
    return catalogue;
}

int16_t mZGLOB_LayoutIndex(const QString& table) {
    const auto it = gcolTableIndex.constFind(table);
    if (it == gcolTableIndex.constEnd()) throw LayoutLookupError(table);
    return it.value();
}

// A plan stays in its slot of gaPlans, so the reference remains valid when the register is filled
// again, but the columns behind it are emptied and rebuilt.
const DecodePlan& gZGLOB_DecodePlan(const QString& table) {
    return gaPlans.at(size_t(mZGLOB_LayoutIndex(table)));
}

int gZGLOB_ColumnWidth(const char* table, const char* column, int length, bool multibyte) {
    // Worked out first because both fallbacks, no such layout and no such column, return it.
    const int declared = int(fixedtext::columnWidth(length, multibyte, giLengthFactor));
    try {
        const DecodePlan& plan = gZGLOB_DecodePlan(QLatin1String(table));
        const int index = plan.columnIndex(std::string_view(column));
        return index < 0 ? declared : plan.at(index).length;
    } catch (const LayoutLookupError&) {
        return declared;
    }
}

// The reference points into the plan's column vector. Registering a further column of the same
// layout can move the contents, so it must not be kept across that.
const PlanColumn& mZGLOB_PlanColumn(const QString& table, const QString& column) {
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    return plan.at(plan.requireColumn(column));
}

// The table's name must already be in gcolTableIndex, or the index lookup throws. The multiplied
// length is written back to the caller, so passing the same variable in again for a multibyte
// column would multiply it twice.
void mZGLOB_AddColumn(const QString& table, const QString& column, int32_t position, int32_t& length,
                      int16_t dataType) {
    length = int32_t(fixedtext::columnWidth(length, dataType == kDataTypeMultibyte, giLengthFactor));
    const int16_t index = mZGLOB_LayoutIndex(table);
    // Position 0 has to be refused too: the column goes to columns[position - 1], which would lie
    // before the vector.
    if (position < 1 || position > kMaxLayoutPosition)
        throw std::logic_error("column position out of range: " + column.toStdString());
    insertUnique(infoKey(table, column, "spos"), position);
    insertUnique(infoKey(table, column, "flen"), length);
    insertUnique(infoKey(table, column, "dtyp"), dataType);
    gasLayoutColumns.at(index).at(position) = column;
    DecodePlan& plan = gaPlans.at(size_t(index));
    plan.table = table;
    plan.index = index;
    // The vector only grows, so columns may be registered in any order; positions skipped so far
    // hold placeholders.
    if (plan.columns.size() < size_t(position)) plan.columns.resize(size_t(position));
    // The start is left at 0 here, and complete() then sets the starts of the whole plan.
    plan.columns[size_t(position - 1)] =
        PlanColumn{column, column.toStdString(), 0, length, dataType == kDataTypeMultibyte};
    plan.complete();
}

void gZGLOB_InitTableLayouts() {
    gcolTableIndex.clear();
    // Without this a second run would fail in insertUnique at its first column.
    gcolColumnInfo.clear();
    for (auto& row : gasLayoutColumns) row.fill(QString());
    for (DecodePlan& plan : gaPlans) plan = DecodePlan{};

    const QList<TableLayout>& catalogue = gZGLOB_LayoutCatalogue();
    // All names go in before the first column, because mZGLOB_AddColumn finds the layout's slot by
    // name.
    for (const TableLayout& layout : catalogue) gcolTableIndex.insert(layout.name, layout.index);
    for (const TableLayout& layout : catalogue) {
        for (const LayoutColumn& c : layout.columns) {
            // A copy, because mZGLOB_AddColumn overwrites the length it is given and the catalogue
            // must keep the unmultiplied one.
            int32_t length = c.length;
            mZGLOB_AddColumn(layout.name, c.name, c.position, length, c.dataType);
        }
    }
    gGLOB_WriteLog(QStringLiteral("Field Data Loaded"));
}

// For qxlmd400_2, with columns of 2 and 12, this gives 14. Multibyte columns count with their full
// multiplied width, so a record with shorter texts ends earlier than this length says.
void mZGLOB_RecordLength(const QString& table, int16_t& length) {
    length = static_cast<int16_t>(gZGLOB_DecodePlan(table).recordLength);
}
