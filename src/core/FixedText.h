#pragma once
#include <QString>
#include <QStringView>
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

// Whether a value of the given length (trailing blanks not counted) may be written to a column of the
// given width. A width of 0 is a column whose width nobody catalogued (the dictionary gives every
// column it lists a width above 0): nothing limits it.
constexpr bool fitsWidth(qsizetype length, qsizetype width) {
    return width <= 0 || length <= width;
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
