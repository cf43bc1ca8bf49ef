#pragma once
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

// Fixed-width texts: record fields, identity texts and buffer columns hold exactly their width.
// Widths count UTF-16 units, as the server's texts did on the original platform.
namespace fixedtext {

// Cut to width, or pad with blanks to it.
inline QString fit(const QString& s, qsizetype width) {
    if (width <= 0) return {};
    if (s.size() >= width) return s.left(width);
    return s + QString(width - s.size(), QLatin1Char(' '));
}

// The same for a text the caller gives up: cut or padded in its own room, without a copy.
inline QString fit(QString&& s, qsizetype width) {
    if (width <= 0) return {};
    s.resize(width, QLatin1Char(' '));
    return std::move(s);
}

// Padded with blanks to width; a longer text stays whole.
inline QString padded(const QString& s, qsizetype width) {
    return s.leftJustified(width, QLatin1Char(' '));
}

// Blanks of the given width (an empty fixed-width value).
inline QString blanks(qsizetype width) {
    return width > 0 ? QString(width, QLatin1Char(' ')) : QString();
}

// Up to the first NUL character.
inline QString cutAtNul(const QString& s) {
    const qsizetype i = s.indexOf(QChar(u'\0'));
    return i < 0 ? s : s.left(i);
}

// The characters from a 1-based column, of a given length, safe past the end.
inline QString columns(const QString& s, qsizetype firstColumn, qsizetype length) {
    if (firstColumn < 1 || length <= 0 || firstColumn > s.size()) return {};
    return s.mid(firstColumn - 1, length);
}

// A column's width in characters: the width its layout gives it, times the server's length factor for
// a multibyte text.
constexpr qsizetype columnWidth(qsizetype width, bool multibyte, qsizetype lengthFactor) {
    return multibyte ? width * lengthFactor : width;
}

// The length factor the server answered, as the editor keeps it: below 1 it is taken as 1, since a
// factor of 0 would make every multibyte column a column of no width, which limits nothing; above what
// the editor holds it is taken as the most it holds.
constexpr std::int16_t lengthFactorAtLeastOne(std::int64_t answered) {
    return std::int16_t(std::clamp<std::int64_t>(answered, 1, std::numeric_limits<std::int16_t>::max()));
}

// A column's width of 0 is a width nobody catalogued: the dictionary gives every column it lists a
// width above 0, and the length factor is at least 1. Nothing limits a value in such a column, so
// nothing is cut to it and no blanks pad it. (fit and blanks take a room in a record instead, where 0
// holds nothing.)
constexpr qsizetype kUncatalogued = 0;

// Whether a value of the given length (trailing blanks not counted) may be written to a column of the
// given width.
constexpr bool fitsWidth(qsizetype length, qsizetype width) {
    return width <= kUncatalogued || length <= width;
}

// The blanks that follow a value of the given length up to its column's width; none in a column of
// no catalogued width or for a value as wide as its column or wider.
constexpr qsizetype blanksAfter(qsizetype length, qsizetype width) {
    return width > length ? width - length : 0;
}

// Appends a value and the blanks up to its column's width; a value as wide or wider stays whole.
inline void appendPadded(QString& out, QStringView value, qsizetype width) {
    out += value;
    out.resize(out.size() + blanksAfter(value.size(), width), QLatin1Char(' '));
}

// At most a column's width of a text: what a key made from a longer text keeps; the whole text in a
// column of no catalogued width.
inline QString upToWidth(const QString& s, qsizetype width) {
    return fitsWidth(s.size(), width) ? s : s.left(width);
}

// The characters of a whole number written in decimals, a minus sign counted: a number's length in
// its column.
constexpr qsizetype decimalWidth(qint64 value) {
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    qsizetype width = value < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++width;
    }
    return width;
}

// Trailing blanks removed: a fixed-width value as it is stored and looked up. Only blanks of code 32
// go; other white space is part of the value.
inline QStringView trimRight(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.first(n);
}
inline QString trimRight(const QString& s) {
    return s.left(trimRight(QStringView(s)).size());
}

}  // namespace fixedtext

// Blanks of code 32 removed at both ends (other white space stays); never null, so that a text stays
// apart from Empty.
inline QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    QString out = text.mid(first, last - first);
    if (out.isNull()) out = QLatin1String("");
    return out;
}
