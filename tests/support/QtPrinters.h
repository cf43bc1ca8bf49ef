#pragma once
// Test failures show Qt texts as text.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << (texts.isEmpty() ? std::string("{}") : "{ \"" + texts.join("\", \"").toStdString() + "\" }");
}
