#pragma once
#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/mod_Global.h"

// The member tables: one row for every member of the design records (GroupDefinition,
// FieldDefinition, SpecificCommandDefinition). A row names the member, holds a pointer to it and says
// where the member lives outside memory: the design table and column it is stored in with the
// conversion between the two, its line in the definition dump, the label under which the property
// window logs a change of it, and the copy that keeps its value as last stored.
//
// The load, the record texts, the stored copies, the structure update's change comparison and the dump
// walk these rows; so do the read layouts of the design tables (a column's place in the fetched record
// and its width), the new-record defaults, the clipboard's lines and the ids a paste shifts. Windows
// that copy members in and out (property window) look rows up by name or by table and column. A new
// member is added to its struct and to its table, nowhere else: the build refuses a table whose row
// count differs from the struct's member count.
//
// The table-field default record (qxlmd302: input reference, default value, synchronisation) is held in
// FieldDefinition; its member table is the field table's rows stored in qxlmd302.

// What a member holds in memory.
enum class MemberType : uint8_t { Bool, Byte, Int16, Int32, Text };

template <class Record>
using MemberPointer =
    std::variant<bool Record::*, uint8_t Record::*, int16_t Record::*, int32_t Record::*, QString Record::*>;

// How a member's value travels in its column. Numbers and texts are written as they are held unless
// said otherwise.
enum class ColumnCodec : uint8_t {
    Text,
    Number,
    YesNo,           // 1 for yes, 2 for no; only 1 reads as yes
    Bit,             // one flag of a flag-set column: the column holds the sum of 2^bit of the true flags
    AlignmentGroup,  // moved one away from 0 (n + 1 when n >= 0, else n - 1), so 0 is never stored
    Element,         // iElement: a multi-currency field writes -1; 0 and -1 read as 1
    MultiCurrency,   // bMultiCurrency: shares the element column, true when it holds -1
    ZoomKind,        // 0 and 32 read as 1
    OwnDomain,       // empty for a table field, whose domain comes from the table's definition
    ParallelMenu,    // always written as "1"; read as it stands
    DefaultText,     // read only for a field that has a default (bDefault)
};

// The range a number column is read in, whatever the width of the member that receives it.
enum class ReadWidth : uint8_t { Bits8, Bits16, Bits32 };

// The value a new record holds in a member: a number (a Boolean is 1 or 0) or a text. Written through
// the member's column it gives the column's default in the server's schema.
struct MemberDefault {
    enum class Kind : uint8_t { None, Number, Text };
    Kind kind = Kind::None;  // None: a new record's value is a rule of its own (ids, order numbers)
    qint64 number = 0;
    const char* text = nullptr;
    // A new record keeps what its slot holds: the one who makes the record sets it (name, place,
    // group, level), or the record's own rules compute it.
    bool slotKeeps = false;
    bool given() const { return kind != Kind::None; }
};

struct MemberColumn {
    const char* table = nullptr;  // nullptr: the member is not stored
    const char* column = nullptr;
    int position = 0;  // place of the pair in the record text behind the key prefix, from 1
    ColumnCodec codec = ColumnCodec::Number;
    ReadWidth width = ReadWidth::Bits16;
    int bit = 0;          // for ColumnCodec::Bit
    bool key = false;     // names the record (grpi, sequ, sern): never changed by an update
    bool written = true;  // the record text carries it
    bool read = true;     // the load reads it back
    int fetched = 0;      // place in the record the load fetches (the table's read layout), from 1; 0: none
    int length = 0;       // the width the server's dictionary gives the column: characters or digits
    bool multibyte = false;  // a text of the wide character sets: length times the length factor
    MemberDefault byDefault{};
    // The schema's default where a new record's value is a rule of its own (nullptr: none).
    const char* columnDefault = nullptr;
    bool stored() const { return table != nullptr; }
};

// Where a member travels in the clipboard's structure text. A member that says nothing travels after
// the lines that older texts hold, and a paste does without it when a text lacks it.
enum class ClipPlace : uint8_t {
    After,     // after the lines, in the member table's order
    Line,      // one of the lines, at its order
    Position,  // a position the alignment computes: only the debug view writes it, at its order
    Never,     // bookkeeping, this form's own places, texts fetched again, values a new record gets anyway
};

// What a member's number names: nothing, a group (its Grpi) or a field (its order number). A copy
// renumbers these and a paste shifts them into the form's free numbers.
enum class MemberLink : uint8_t { None, Group, Field };

// The copy of a member that holds its value as last loaded or stored. The structure update compares
// the two before a save and logs a difference under label; order is the order of those lines.
template <class Record>
struct StoredCopy {
    MemberPointer<Record> copy{};
    const char* label = nullptr;
    int order = 0;  // 0: no stored copy
};

template <class Record>
struct RecordMember {
    const char* name;  // the member's name; also its name in the definition dump
    MemberPointer<Record> pointer;
    // Where it is stored. Only the field id lives in more than one table (qxlmd301, qxlmd308, qxlmd302).
    MemberColumn columns[3] = {};
    int dump = 0;                 // its line in the definition dump, from 1; 0: not dumped
    const char* label = nullptr;  // the property window's change-log label; nullptr: none
    StoredCopy<Record> stored = {};
    // A text the property window takes in plain ASCII only (names, formats, expressions): no other
    // character may reach the record by any other way either.
    bool asciiOnly = false;
    ClipPlace clip = ClipPlace::After;
    int clipOrder = 0;              // for ClipPlace::Line and ClipPlace::Position, from 1
    const char* clipTag = nullptr;  // the tag when it is not the name in lower case
    MemberLink link = MemberLink::None;

    MemberType type() const { return static_cast<MemberType>(pointer.index()); }
    const MemberColumn* column(QAnyStringView table) const;
    bool isStored() const { return columns[0].stored(); }
    // The value a new record holds; none for a member that is not stored or whose value is a rule.
    const MemberDefault& byDefault() const { return columns[0].byDefault; }
};

// A column of a design table's record text: a member column, several members sharing one (a flag set,
// the element), or a constant the server expects whatever the record holds.
template <class Record>
struct DesignColumn {
    const char* table = nullptr;
    const char* name = nullptr;
    int position = 0;
    std::span<const RecordMember<Record>* const> members{};  // empty for a constant
    ColumnCodec codec = ColumnCodec::Number;
    bool constantIsText = false;
    qint64 constantNumber = 0;
    const char* constantText = nullptr;
    bool isConstant() const { return members.empty(); }
};

// A value as a record text writes it: a number or a text (before the record text's quoting).
struct ColumnValue {
    bool isText = false;
    qint64 number = 0;
    QString text{};
};

// ---- The tables ------------------------------------------------------------------------------------

// Every member of the record type, in the struct's order. Record is GroupDefinition, FieldDefinition or
// SpecificCommandDefinition (the functions below are instantiated for these three).
template <class Record>
std::span<const RecordMember<Record>> gCALV_Members();

// The table-field default record's members: the field rows stored in qxlmd302, in column order.
std::span<const RecordMember<FieldDefinition>* const> gCALV_TableFieldDefaultMembers();

// The revision of the definitions that this program writes into every group record.
constexpr int kDefinitionsRevision = 8;

// The rows in dump order, and the rows with a stored copy in the order of the structure update.
template <class Record>
std::span<const RecordMember<Record>* const> gCALV_DumpedMembers();
template <class Record>
std::span<const RecordMember<Record>* const> gCALV_StoredCopyMembers();

// The written columns of a design table in record-text order (empty for a table of another record).
template <class Record>
std::span<const DesignColumn<Record>> gCALV_DesignColumns(QAnyStringView table);

// ---- The design tables as the server's schema and dictionary know them ----------------------------

// The design tables: qxlmd315, qxlmd301, qxlmd308, qxlmd302, qxlmd316.
std::span<const char* const> gCALV_DesignTables();

// One column of a design table.
struct StoredColumn {
    const char* name = nullptr;
    int fetched = 0;  // place in the record the load fetches, from 1; 0: not fetched
    int length = 0;   // characters or digits
    bool multibyte = false;
    bool isText = false;
    bool hasDefault = false;
    QString defaultValue;  // as the schema writes it: a number's digits or a text
};
// Every column of a design table: the form's key, the member columns (a column that several members
// share once) and the constant columns. A member column's default is what the record text writes for
// a record that holds every member's default; it has none when a member of it has none. Empty for a
// table that is no design table.
std::vector<StoredColumn> gCALV_StoredColumns(QAnyStringView table);

// The columns the load fetches of a design table, in the order of the fetched record.
std::vector<StoredColumn> gCALV_FetchedColumns(QAnyStringView table);

// Every member that has a default takes it; the others keep what they hold.
template <class Record>
void gCALV_SetDefaults(Record& record);
// A new record in a slot: the same, but for the members whose slot keeps them.
template <class Record>
void gCALV_SetNewRecordDefaults(Record& record);

// ---- Look-ups --------------------------------------------------------------------------------------

// nullptr when no member has the name (exact, case-sensitive) or is stored in that table and column.
template <class Record>
const RecordMember<Record>* gCALV_FindMember(QAnyStringView name);
template <class Record>
const RecordMember<Record>* gCALV_FindMemberByColumn(QAnyStringView table, QAnyStringView column);

// ---- Values ------------------------------------------------------------------------------------------

// The value as the dump and the change logs write it: "True"/"False", a decimal number, a text as held.
template <class Record>
QString gCALV_MemberText(const RecordMember<Record>& member, const Record& record);
// A number (a Boolean is 1 or 0); 0 for a text member.
template <class Record>
qint64 gCALV_MemberNumber(const RecordMember<Record>& member, const Record& record);
// False, with the record unchanged, when the value does not fit the member (out of its range, or a text
// member); a Boolean takes any value that is not 0 as true.
template <class Record>
bool gCALV_SetMemberNumber(const RecordMember<Record>& member, Record& record, qint64 value);
// A text member takes the text as it is; another member its decimal number ("True"/"False" for a
// Boolean). False, with the record unchanged, when the text is no such value or does not fit.
template <class Record>
bool gCALV_SetMemberText(const RecordMember<Record>& member, Record& record, const QString& text);
// Copies the member's value from one record to another.
template <class Record>
void gCALV_CopyMember(const RecordMember<Record>& member, const Record& from, Record& to);
// Both records hold the same value in the member.
template <class Record>
bool gCALV_SameMember(const RecordMember<Record>& member, const Record& a, const Record& b);

// ---- Columns -----------------------------------------------------------------------------------------

// The value the record text writes into the column.
template <class Record>
ColumnValue gCALV_WriteColumn(const DesignColumn<Record>& column, const Record& record);
// Takes a column's value, as decoded from a fetched record, into the member. False, with the record
// unchanged, when the value is no number or does not fit the column's read range or the member.
template <class Record>
bool gCALV_ReadColumn(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                      const QString& value);
// Whether a column's value reaches its member as a text (else as a number).
bool gCALV_IsTextCodec(ColumnCodec codec);
// As gCALV_ReadColumn for a column that is no text column, its value read in place from its characters
// (doubled quotes and all: a number holds none).
template <class Record>
bool gCALV_ReadNumberColumn(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                            QStringView value);
// The whole number that the characters spell in decimal, with an optional sign, as QString::toLongLong
// reads it after the white space at both ends is removed; nothing for any other character or a number
// beyond 64 bits.
std::optional<qint64> gCALV_DecimalNumber(QStringView digits);
// Where the first character beyond ASCII stands in the text; -1 when it holds none. A member that takes
// ASCII only (asciiOnly) accepts a text where this is -1, whichever way the text comes: typed in the
// property window, read from the dictionary, or checked before the store.
qsizetype gCALV_FirstNonAscii(QStringView text);
// As gCALV_ReadColumn with the value's decimal digits, without writing them out: what the load makes
// of a number the record text wrote.
template <class Record>
bool gCALV_ReadColumnNumber(const RecordMember<Record>& member, const MemberColumn& column, Record& record,
                            qint64 value);

// The row of the member that keeps this member's stored copy; nullptr when it has none.
template <class Record>
const RecordMember<Record>* gCALV_StoredCopy(const RecordMember<Record>& member);

// Every stored copy takes its member's current value: what the last load read or the last store wrote.
template <class Record>
void gCALV_KeepStoredCopies(Record& record);

// The values the load would read back where it reads an old spelling as its present one (an element of
// 0 or -1, a zoom kind of 0 or 32): a record made from outside holds what storing and loading it gives.
template <class Record>
void gCALV_TakeValuesAsLoaded(Record& record);

// ---- Counting a struct's members -------------------------------------------------------------------
// The number of members of an aggregate (without arrays), found by how many initialisers it accepts.
// The member tables are checked against it, so a member added to a struct without a row fails to build.

namespace member_count {
struct Any {
    template <class T>
    operator T() const;
};
template <class T, class... Fields>
consteval std::size_t count() {
    if constexpr (requires { T{Fields{}..., Any{}}; })
        return count<T, Fields..., Any>();
    else
        return sizeof...(Fields);
}
}  // namespace member_count

template <class T>
constexpr std::size_t gCALV_MemberCount = member_count::count<T>();
