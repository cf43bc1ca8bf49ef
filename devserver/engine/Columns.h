#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>

#include "core/FixedText.h"

// The columns of the server's dictionary (zz_dict_column): their widths at the length factor, and a
// value in its column of a record. Every record the server renders follows the one rule here: a plain
// column is padded with blanks to its width, a multibyte text is followed by Chr(1), and a value wider
// than its column fails the record, never cut.
namespace devserver {

class Store;

// One column of a layout as the server's dictionary gives it.
struct DictionaryColumn {
    QString name;
    // Characters, a multibyte text's at the length factor (fixedtext::columnWidth); of no catalogued
    // width until the dictionary gives one.
    int width = int(fixedtext::kUncatalogued);
    bool multibyte = false;
    bool number = false;  // a decimal number; else a text
};

enum class ColumnChoice {
    InRecord,  // the columns a record of the layout carries, in record order
    All,       // every column listed, the key and fixed-value columns that no record carries too
};

// The columns of a layout; none for a layout the dictionary does not have.
QList<DictionaryColumn> dictionaryColumns(Store& store, const QString& layout, int lengthFactor,
                                          ColumnChoice choice);

// The terminator that follows a multibyte text in a record.
constexpr QChar kColumnTerminator(1);

// The characters a column takes in a record at its most.
constexpr qsizetype columnSpan(qsizetype width, bool multibyte) {
    return width + (multibyte ? 1 : 0);
}

// Writes at `at` what follows a value that takes `used` characters of its column: the blanks up to a
// plain column's width, or the terminator of a multibyte text. Answers how many characters it wrote,
// or -1, having written nothing, when the value is wider than its column (fixedtext::fitsWidth).
template <typename Char>
inline qsizetype endColumn(Char* at, qsizetype used, qsizetype width, bool multibyte) {
    if (!fixedtext::fitsWidth(used, width)) return -1;
    if (multibyte) {
        *at = Char(1);
        return 1;
    }
    // Most blanks are a few; a call of memset for each would cost more than they do.
    const qsizetype blanks = fixedtext::blanksAfter(used, width);
    for (qsizetype i = 0; i < blanks; ++i) at[i] = Char(' ');
    return blanks;
}

// Appends a value at its column of a record; false, and nothing appended, when it is wider than its
// column.
inline bool renderColumn(QString& record, QStringView value, qsizetype width, bool multibyte) {
    const qsizetype at = record.size();
    record.resize(at + columnSpan(std::max(width, value.size()), multibyte));
    char16_t* const out = reinterpret_cast<char16_t*>(record.data()) + at;
    std::copy(value.utf16(), value.utf16() + value.size(), out);
    const qsizetype tail = endColumn(out + value.size(), value.size(), width, multibyte);
    record.resize(tail < 0 ? at : at + value.size() + tail);
    return tail >= 0;
}

// Fails the call for a value too wide for its column of a reply record: a fault of the data, which
// the server reports.
[[noreturn]] void valueTooWide(const QString& layout, const QString& column);

// What the server reports for a value too wide for its column.
QString tooWideCause(const QString& layout, const QString& column);

// A value alone at its column of a layout, as a call hands it back in an argument of its own; a value
// wider than its column fails the call.
QString valueInColumn(QStringView value, const QString& layout, const DictionaryColumn& column);

// The column of the given name; none when the layout does not list it.
std::optional<DictionaryColumn> findColumn(const QList<DictionaryColumn>& columns, QStringView name);

}  // namespace devserver
