/*
 * Wraps texts in double quotes at one or two levels, counts and cuts such texts, and packs flags
 * into nine-bit numbers and tests them. The two appending overloads share one template and the
 * returning variant calls one of them, so the second-level form is built in a single place. The
 * functions work from their arguments alone.
 */
#include "core/mod_ZarnInterface_Quoting.h"

#include "core/FixedText.h"

namespace {

const QChar kQuote = QLatin1Char('"');

QString replaceQuotes(const QString& text, const QString& replacement) {
    QString out = text;
    out.replace(kQuote, replacement);
    return out;
}

}  // namespace

QString gZINT_QuoteString(const QString& text) {
    return gZINT_WrapInQuotes(replaceQuotes(text, QStringLiteral("\"\"")));
}

QString gZINT_WrapInQuotes(const QString& text) {
    return kQuote + text + kQuote;
}

namespace {

// The pieces between quotes go in whole; each quote goes in as four.
template <class View>
void appendQuotedTwice(QString& out, View text) {
    out += QLatin1String("\"\"");
    qsizetype from = 0;
    for (qsizetype quote = text.indexOf(kQuote); quote >= 0; quote = text.indexOf(kQuote, from)) {
        // For a"b the loop adds a and then four quotes, and the step behind the loop adds b:
        // ""a""""b"".
        out += text.sliced(from, quote - from);
        out += QLatin1String("\"\"\"\"");
        from = quote + 1;
    }
    out += text.sliced(from);
    out += QLatin1String("\"\"");
}

}  // namespace

QString gZINT_QuoteTwice(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    gZINT_AppendQuotedTwice(out, text);
    return out;
}

void gZINT_AppendQuotedTwice(QString& out, QStringView text) {
    appendQuotedTwice(out, text);
}

void gZINT_AppendQuotedTwice(QString& out, QLatin1String text) {
    appendQuotedTwice(out, text);
}

int32_t gZINT_CountDoubledQuotes(const QString& text) {
    int32_t pairs = 0;
    // Three quotes in a row count as one pair, four as two.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == kQuote && text.at(i + 1) == kQuote) {
            ++pairs;
            ++i;  // the search goes on behind the pair
        }
    }
    return pairs;
}

QString gZINT_CutAtNul(const QString& text) {
    return fixedtext::cutAtNul(text);
}

bool gZINT_IsBitSet(int32_t value, int16_t bit) {
    if (bit < 0 || bit > 8) return false;
    if (value < 0 || value > 511) return false;
    return (value >> bit) & 1;
}

int32_t gZINT_BitsToLong(const QList<bool>& flags) {
    // Nine true flags sum to 511, the highest value gZINT_IsBitSet accepts; true, false, true
    // gives 1 + 4 = 5.
    if (flags.size() > 9) return 0;
    int32_t sum = 0;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        if (flags.at(i)) sum += int32_t{1} << i;
    }
    return sum;
}
