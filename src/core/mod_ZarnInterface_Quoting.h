#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>

// Literals of server call texts. The server reads a text between double quotes with every double
// quote inside written twice; record texts of the mutation batch are literals inside a literal and so
// carry a second level.

// The literal of one text argument: quotes doubled, the whole between two double quotes.
QString gZINT_QuoteString(const QString& text);
// The text between two double quotes, nothing doubled: for a batch whose records are already quoted.
QString gZINT_WrapInQuotes(const QString& text);
// A name or value inside a record text: every quote becomes four, the whole between two doubled quotes.
QString gZINT_QuoteTwice(const QString& text);
// The same, added to the end of out: record texts are built in one text without a copy per value.
void gZINT_AppendQuotedTwice(QString& out, QStringView text);
void gZINT_AppendQuotedTwice(QString& out, QLatin1String text);
// Pairs of adjacent double quotes, taken from the left without overlap: the characters that the
// server's unquoting removes.
int32_t gZINT_CountDoubledQuotes(const QString& text);
// The text before its first NUL character.
QString gZINT_CutAtNul(const QString& text);

// Nine-bit flag sets of the design tables. A bit above 8 (or below 0) is never set; so is every bit of
// a value outside 0 to 511, which is no nine-bit set at all.
bool gZINT_IsBitSet(int32_t value, int16_t bit);
// The sum of 2^i over the true flags; 0 when there are ten flags or more.
int32_t gZINT_BitsToLong(const QList<bool>& flags);
