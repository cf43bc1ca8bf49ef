#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

// The register of record layouts: for every server table or record set that the editor exchanges as
// fixed-width text, its columns in order with their lengths and data types. The editor carries this
// register itself rather than reading the server's dictionary. It is filled once at start-up, after
// the server has told the length factor of multibyte columns.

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

// A table or column that is not registered. Names always come from the program itself, so this is a
// fault of the caller, raised to it as the keyed store's not-found error was.
class LayoutLookupError : public std::out_of_range {
  public:
    explicit LayoutLookupError(const QString& key);
};

// Layout name -> layout index.
extern QHash<QString, int16_t> gcolTableIndex;
// "table.column.spos" (position), ".flen" (length, multiplied for multibyte columns), ".dtyp" (data type).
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

// Keyed-store reads shared by the lookups; both raise LayoutLookupError for an unregistered key.
int16_t mZGLOB_LayoutIndex(const QString& table);
int32_t mZGLOB_ColumnInfo(const QString& table, const QString& column, const char* attribute);
