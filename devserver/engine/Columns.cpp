/*
 * Reads the column descriptions of a layout from zz_dict_column and renders single values by them.
 * The DictionaryColumn list that dictionaryColumns returns is what findColumn searches and
 * valueInColumn takes its width from. A value that does not fit ends as a StoreError naming layout
 * and column.
 */
#include "engine/Columns.h"

#include "core/FixedText.h"
#include "engine/Store.h"

namespace devserver {

QList<DictionaryColumn> dictionaryColumns(Store& store, const QString& layout, int lengthFactor,
                                          ColumnChoice choice) {
    // Only the InRecord query has an ORDER BY; with All, callers must not rely on the order of the
    // rows.
    Statement select(store, choice == ColumnChoice::InRecord
                                ? "SELECT column_name, width, multibyte, value_kind FROM zz_dict_column "
                                  "WHERE layout = ?1 AND position IS NOT NULL ORDER BY position"
                                : "SELECT column_name, width, multibyte, value_kind FROM zz_dict_column "
                                  "WHERE layout = ?1");
    select.bindText(1, layout);
    QList<DictionaryColumn> columns;
    while (select.step()) {
        DictionaryColumn& column = columns.emplace_back();
        select.readText(0, column.name);
        // Read before the width, because columnWidth depends on it.
        column.multibyte = select.integer(2) == 1;
        column.width = int(fixedtext::columnWidth(select.integer(1), column.multibyte, lengthFactor));
        column.number = select.text(3) == QLatin1String("N");
    }
    return columns;
}

QString tooWideCause(const QString& layout, const QString& column) {
    return QStringLiteral("value too long for ") + layout + QLatin1Char('.') + column;
}

void valueTooWide(const QString& layout, const QString& column) {
    throw StoreError(tooWideCause(layout, column));
}

// With width 5, "ab" comes back with three blanks behind it in a plain column, and with only the
// terminator in a multibyte one.
QString valueInColumn(QStringView value, const QString& layout, const DictionaryColumn& column) {
    QString out;
    if (!renderColumn(out, value, column.width, column.multibyte)) valueTooWide(layout, column.name);
    return out;
}

std::optional<DictionaryColumn> findColumn(const QList<DictionaryColumn>& columns, QStringView name) {
    for (const DictionaryColumn& c : columns)
        if (c.name == name) return c;
    return std::nullopt;
}

}  // namespace devserver
