/*
 * Joins names into text and splits the quoted form back; ofFiles and filesOf must agree on the
 * doubled quotes and the " and " between names.
 */
#include "core/TextList.h"

#include "core/mod_ZarnInterface_Quoting.h"

namespace textlist {

QString inWords(const QStringList& parts) {
    // value(0) gives an empty string for an empty list, where last() would not be allowed.
    if (parts.size() < 2) return parts.value(0);
    return parts.first(parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

QString ofFiles(const QStringList& files) {
    if (files.size() < 2) return files.value(0);
    QStringList quoted;
    for (const QString& file : files) quoted << gZINT_QuoteString(file);
    return quoted.join(QStringLiteral(" and "));
}

QStringList filesOf(const QString& text) {
    if (text.isEmpty()) return {};
    const QChar quote = QLatin1Char('"');
    const QLatin1String between(" and ");
    QStringList files;
    qsizetype at = 0;
    while (at < text.size() && text[at] == quote) {
        QString name;
        qsizetype next = at + 1;
        for (;;) {
            const qsizetype closing = text.indexOf(quote, next);
            if (closing < 0) return {text};
            name += QStringView(text).sliced(next, closing - next);
            // Two quotes in a row stand for one within the name, so "a""b" reads as a"b and the
            // scan goes on behind the pair.
            if (closing + 1 < text.size() && text[closing + 1] == quote) {
                name += quote;
                next = closing + 2;
                continue;
            }
            at = closing + 1;
            break;
        }
        files << name;
        // A single quoted name keeps its quotes, since ofFiles quotes only two or more.
        if (at == text.size()) return files.size() > 1 ? files : QStringList{text};
        if (!QStringView(text).sliced(at).startsWith(between)) return {text};
        at += between.size();
    }
    // Reached when a name does not open with a quote, or nothing follows the last " and ".
    return {text};
}

}  // namespace textlist
