#pragma once
// The structure XML text shared by the copy, the paste and the debug view: its lines, values,
// escaping, the form key and the check value, and which record member each property line carries.
//
// The text is written and read by plain text operations: one TAB of indentation per depth, CR LF
// at every line end, no attributes, no self-closing elements, each value between an opening and a
// closing tag of its own.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"

inline const QString kClipCrLf = QStringLiteral("\r\n");
inline const QString kClipProlog = QStringLiteral("<?xml version=\"1.0\"?>");

// ---- Which member each property line carries -------------------------------------------------------

// The ids that a copy renumbers and a paste shifts: group numbers and field order numbers.
enum class ClipId { None, Group, Field };

template <class Record>
struct ClipRow {
    QString tag;
    MemberPointer<Record> member;
    ClipId id = ClipId::None;
    // A member that texts written before it was added do not hold: a paste does without it.
    bool optional = false;
};

// The lines of groupprops and fieldprops in writing order, taken from the member tables. The debug
// form adds the positions that the alignment computes after the field lines.
const std::vector<ClipRow<GroupDefinition>>& gCLIP_GroupRows();
const std::vector<ClipRow<FieldDefinition>>& gCLIP_FieldRows();
const std::vector<ClipRow<FieldDefinition>>& gCLIP_FieldPositionRows();

// ---- Writer ------------------------------------------------------------------------------------------

// The text being built and its depth; shared by the copy and the debug view, which never overlap.
extern QString msXmlText;
extern int miIndentLevel;
extern QString msIndent;

QString mCLIP_OpenTag(QStringView name);
QString mCLIP_CloseTag(QStringView name);
void mCLIP_ChangeIndent(bool bDeeper);

// A value of a property line: none, a Boolean, a whole number or a text.
using ClipValue = std::variant<std::monostate, bool, int64_t, QString>;
// One property line at the current depth, CR LF included.
QString mCLIP_PropertyElement(QStringView tag, const ClipValue& value);
// A value as a property line spells it, escaped.
QString mCLIP_ValueText(const ClipValue& value);
// One property line after the given indentation, CR LF included.
QString mCLIP_PropertyLine(QStringView indent, QStringView tag, const ClipValue& value);
// The value a row carries of a record, its ids as the record holds them.
template <class Record>
ClipValue mCLIP_RowValue(const ClipRow<Record>& row, const Record& record) {
    return std::visit(
        [&](auto member) -> ClipValue {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, QString>)
                return record.*member;
            else
                return int64_t(record.*member);
        },
        row.member);
}
// A whole number as the text writes it: one blank before a number that is not negative.
QString mCLIP_NumberText(int64_t value);

// The edited form's key: package, version, release and customization at their widths (blank
// padded), module, and the trimmed form code.
QString mCLIP_FormKey();
// The header element, written at depth 1 with the check value 0.
QString mCLIP_HeaderXml();

// Replaces every occurrence of find, never inside text already inserted.
void mCLIP_ReplaceText(QString& text, QStringView find, QStringView replacement);
void mCLIP_EscapeXml(QString& text);
void mCLIP_UnescapeXml(QString& text);

// ---- Reader --------------------------------------------------------------------------------------------

// The unescaped text between the first opening and the first closing tag of the name found in
// [from, to) of the text (to -1: the end). Absent (nullopt) when either tag is missing or the
// closing tag comes first.
std::optional<QString> mCLIP_GetElementText(const QString& text, QStringView tag, qsizetype from = 0,
                                            qsizetype to = -1);
// A whole number with optional surrounding blanks and sign, read in 64 bits; nullopt otherwise.
std::optional<int64_t> mCLIP_ReadNumber(QStringView text);

// ---- Limits ---------------------------------------------------------------------------------------------

// The longest value a copy writes on a row's line, in characters once its entities are read: a
// Boolean's word, a whole number's sign and digits, a text's column where the server keeps it or
// where the editor fetches it from (where names that column). No value of a copy is longer.
struct ClipLimit {
    qsizetype characters = 0;
    QString where;  // "qxlmd301.fldn"; empty for a Boolean or a number
};
template <class Record>
ClipLimit mCLIP_RowLimit(const ClipRow<Record>& row);
// The longest form key a copy writes: package, version, release, customization, module and form code.
qsizetype mCLIP_FormKeyLimit();
// The length of an escaped value once read, counted without reading it: each entity is one character.
qsizetype mCLIP_UnescapedLength(QStringView escaped);

// ---- Check value ---------------------------------------------------------------------------------------

// The check value a text must carry: the length of its unescaped definition content times the
// multiplier, worked out in 64 bits. nullopt when the text has no definition content.
std::optional<int64_t> mCLIP_ExpectedCheckValue(const QString& text);
// The text's check value matches its definition and lies in the 32-bit range.
bool mCLIP_CheckValueMatches(const QString& text);
// Puts the check value into msXmlText.
void mCLIP_StampCheckValue();
