/*
 * Copies the text in one pass, dropping the second quote of each pair.
 */
#include "core/mod_DesignDefinitions_Quotes.h"

QString gDD_CollapseDoubledQuotes(const QString& text) {
    const QChar quote = QLatin1Char('"');
    if (!text.contains(QStringLiteral("\"\""))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        // Skipping the partner keeps it from pairing again: four quotes give two.
        if (text.at(i) == quote && i + 1 < text.size() && text.at(i + 1) == quote) ++i;
    }
    return out;
}
