#pragma once
#include <QString>
#include <QStringList>

// Lists of names: as a sentence says them, and as an answer of the server carries file names, which
// may hold any character that a sentence's words hold too.
namespace textlist {

// The parts as a sentence names them: "A", "A and B", "A, B and C"; empty for none.
QString inWords(const QStringList& parts);

// The files at fault that a failure's answer names. One file goes as its name; several go each between
// double quotes, a quote within a name written twice, joined by " and ", so that the reader tells how
// many there are from the quotes, whatever the names hold (a folder named "a and b" too).
QString ofFiles(const QStringList& files);
// The files of a text of ofFiles. A text that is not a list in quotes is one name as it stands: an
// absolute path never begins with a quote.
QStringList filesOf(const QString& text);

}  // namespace textlist
