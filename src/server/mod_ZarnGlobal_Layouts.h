#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The register of record layouts: for every server table or record set that the editor exchanges as
// fixed-width text, its columns in order with their lengths and data types. The editor carries this
// register itself rather than reading the server's dictionary. It is filled once at start-up, after
// the server has told the length factor of multibyte columns. The layouts of the design tables are
// those of the member rows (core/mod_Calvoro_Records_Members.h).

constexpr int16_t kDataTypeString = 6;
constexpr int16_t kDataTypeMultibyte = 11;  // its text is followed by a terminator, the character of code 1
constexpr int kMaxLayoutIndex = 33;
constexpr int kMaxLayoutPosition = 60;

struct LayoutColumn {
    QString name;          // the server's column name
    int32_t position = 0;  // from 1
    int32_t length = 0;    // as catalogued, before the length factor
    int16_t dataType = kDataTypeString;
};

struct TableLayout {
    QString name;  // a table ("qxlmd301"), a second layout of one ("qxlmd400_2", "qxlmd422fields") or a
                   // record set
    int16_t index = 0;
    QList<LayoutColumn> columns;  // positions 1, 2, 3 ... without gaps
};

// The catalogue of every layout, in registration order.
const QList<TableLayout>& gZGLOB_LayoutCatalogue();

// How a layout's records are read, computed once when its columns are registered: for each column in
// position order its nominal start, its length (multiplied for a multibyte column) and whether a
// terminator follows its text. Readers address the columns by index (position - 1); a name is turned
// into its index once, never per value.
struct PlanColumn {
    QString name;
    std::string key;    // the name in Latin-1, for look-ups by a literal
    int32_t start = 0;  // in a record whose multibyte texts all have their full length (from 1)
    int32_t length = 0;
    bool multibyte = false;
};

struct DecodePlan {
    DecodePlan() = default;
    DecodePlan(DecodePlan&&) = default;
    DecodePlan& operator=(DecodePlan&&) = default;
    DecodePlan(const DecodePlan&) = delete;  // the name index points into this plan's own columns
    DecodePlan& operator=(const DecodePlan&) = delete;

    QString table;
    int16_t index = 0;
    std::vector<PlanColumn> columns;  // position p at columns[p - 1]
    int32_t recordLength = 0;         // the end of the last column, terminators counted
    bool fixedWidth = true;           // no multibyte column: every column stands at its nominal start

    // The column's index; -1 when the layout has no such column.
    int columnIndex(std::string_view column) const;
    int columnIndex(QStringView column) const;
    // The same, raising LayoutLookupError for a column the layout lacks.
    int requireColumn(std::string_view column) const;
    int requireColumn(QStringView column) const;
    const PlanColumn& at(int columnIndex) const { return columns.at(size_t(columnIndex)); }

    // Computes the starts, the record length and the name index after the columns were set.
    void complete();

  private:
    std::unordered_map<std::string_view, int> byName_;  // views of the keys in columns
};

// The plan of a registered layout; raises LayoutLookupError for a name that is not registered.
const DecodePlan& gZGLOB_DecodePlan(const QString& table);

// A column's width as the registered layout holds it, with the length factor the server told; where
// no layout is registered yet (a design made before the start-up registered them) or the layout does
// not carry the column, the width declared for it: length, times the length factor when multibyte.
int gZGLOB_ColumnWidth(const char* table, const char* column, int length, bool multibyte);

// A table or column that is not registered. Names always come from the program itself, so this is a
// fault of the caller, raised to it as the keyed store's not-found error was.
class LayoutLookupError : public std::out_of_range {
  public:
    explicit LayoutLookupError(const QString& key);
};

// Layout name -> layout index.
extern QHash<QString, int16_t> gcolTableIndex;
// "table.column.spos" (position), ".flen" (length, multiplied for multibyte columns), ".dtyp" (data type):
// the register as the server's tools know it. The program itself reads the plans above.
extern QHash<QString, int32_t> gcolColumnInfo;
// Column name at (layout index, position); empty where there is none. Row 0 and column 0 stay empty.
extern std::array<std::array<QString, kMaxLayoutPosition + 1>, kMaxLayoutIndex + 1> gasLayoutColumns;

// Fills the register with the lengths of multibyte columns multiplied by giLengthFactor as it is now.
// Runs once at start-up; running it again (tests) starts the register afresh.
void gZGLOB_InitTableLayouts();
// Registers one column; for a multibyte column the caller's length is replaced by the multiplied one.
void mZGLOB_AddColumn(const QString& table, const QString& column, int32_t position, int32_t& length,
                      int16_t dataType);
// The record length of a layout: the end of its last column (terminators of multibyte columns counted).
void mZGLOB_RecordLength(const QString& table, int16_t& length);

// Register reads shared by the lookups; both raise LayoutLookupError for an unregistered name.
int16_t mZGLOB_LayoutIndex(const QString& table);
const PlanColumn& mZGLOB_PlanColumn(const QString& table, const QString& column);
