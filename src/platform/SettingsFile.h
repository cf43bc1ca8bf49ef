#pragma once
// The on-disk form of the settings stores (machine.ini, user.ini): a small INI dialect that a
// person can read and edit, and that keeps the type of every value and any text exactly.
//
//   ; comment
//   [Software\Zarn\Calvoro]              a section: one part (a key path) ...
//   [Calvoro\Enums\Language.2][lmd.adju] ... or several (application, section)
//   LOGGING=1                            a number: optional "-" and decimal digits
//   Mode="Quartz"                        a text: written in double quotes
//   Note=kept by hand                    a text typed without quotes, taken as it stands
//   "name = odd"="  a \"quoted\" text\n" names and parts that need it are quoted too
//
// Inside quotes: \\ \" \n \r \t and \uXXXX (any other control character and a lone surrogate,
// so that every QString survives). Everything else, non-Latin text included, is plain UTF-8.
// A value without quotes is a number when it is written as one, else a text with no escapes, as
// any INI reader takes it; the writer always quotes a text, so its digits stay a text. Which kind a
// setting needs is its reader's business (readNumberSetting, readTextSetting in Settings.h).
// Blanks around "=" and at the ends of a line are ignored. A line that cannot be read (a broken
// header, the lines under it, a line outside any section, a quote never closed, a number beyond
// 64 bits, bytes that are no UTF-8) is never fatal: it is left unread, the user is told of it, and it
// is written back byte for byte, after the entries of the section it stood in, so that a hand edit is
// never lost. A comment written by hand ("; my notes", "# ...") is kept too, byte for byte, where it
// stood: above its section's header, or among its section's entries before the entry it preceded.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/Settings.h"

namespace platform::ini {

struct Entry {
    QString name;
    SettingValue value;
    int line = 0;  // where it stands in the file as last read or written (from 1); 0 when not yet written
};

// A comment among a section's entries: written before the entry at index before (after the last
// entry when there are no longer so many).
struct Comment {
    qsizetype before = 0;
    QByteArray text;
};

struct Section {
    Section() = default;
    explicit Section(QStringList named) : parts(std::move(named)) {}
    QStringList parts;                // spelled as first written
    QList<Entry> entries;             // in the order first written
    QList<QByteArray> unread;         // lines under it that cannot be read, as they stood in the file
    QList<QByteArray> commentsAbove;  // the comments just above its header
    QList<Comment> comments;          // the comments among its entries
};

// A line of the file that cannot be read: its number (from 1) and its bytes, up to its "\n".
struct UnreadLine {
    int number = 0;
    QByteArray text;
    bool notUtf8 = false;  // it might read, but holds bytes that are no UTF-8
};

struct Document {
    QList<Section> sections;
    QList<QByteArray> unreadBeforeSections;    // as Section::unread, for lines above the first header
    QList<QByteArray> commentsBeforeSections;  // comments of a file without a section after them
    QList<UnreadLine> unreadLines;             // every line the parse left unread, in file order
};

// ownComment: the comment the writer puts at the top of the file (serialize's); found there, it is
// not kept as a comment of the file's, for the writer writes it anew.
Document parse(const QByteArray& utf8, const QStringList& ownComment = {});
// comment: the lines at the top of the file, without their "; ".
QByteArray serialize(const Document& doc, const QStringList& comment);
// As serialize, and sets the line of each entry of doc to where it stands in what is written.
QByteArray serializeNumbering(Document& doc, const QStringList& comment);

// Section and entry look-up; names and parts compare case-insensitively.
bool sameName(const QString& a, const QString& b);
Section* findSection(Document& doc, const QStringList& parts);
const Section* findSection(const Document& doc, const QStringList& parts);
Entry* findEntry(Section& section, const QString& name);
const Entry* findEntry(const Section& section, const QString& name);
// Sets the value, keeping the spelling and place of an entry that exists.
void putEntry(Section& section, const QString& name, const SettingValue& value);

// A user's action (a key, a click) may follow a change of the files by another program; between
// two actions nothing but this program changes them as far as it cares. A store looks at the disk
// again only once after each action, so that the reads of one action (a load reads settings at
// every status update) come from memory.
void noteUserAction();

// No settings file of the editor comes near this size; a larger one is not read.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// One settings file: read when first used and, at its first use after a user action, again when it
// changed on disk; written whole and atomically on every change, so a crash never leaves half a
// file or loses a value set. A path that holds a link, a pipe, a device or a folder, or a file over
// kMaxSettingsFileBytes, is refused at its first use: the user is told once (naming the file), the
// run goes on with the defaults, every write fails and the file is never touched again in the run. So
// is a file under a folder that may not be searched, told once by that folder's name. Lines that
// cannot be read are told once, by the file and their numbers, and kept by every write. A write that
// fails (the file or its folder may not be written, the disk is full) is told once, by the file and
// why, and leaves the file and the document as they were.
class File {
  public:
    File(QString path, QStringList comment);
    const Document& document() const;
    // The document as it stands on disk now, to be changed and committed: a write never drops what
    // another program wrote since the last action.
    const Document& documentToChange();
    // Writes next and keeps it; false (and the document as it was) when the file or its folder
    // cannot be written, when the file is refused, or when next would make it too large.
    bool commit(const Document& next);
    const QString& path() const { return path_; }
    bool refused() const { return refused_; }

  private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOnDisk() const;
    void refuse(const QString& reason) const;
    void refuseUnder(const QString& unsearchable) const;
    void refuseWithMessage(const QString& message) const;
    // Tells the user of the lines of doc_ that cannot be read, each line once in this file's life.
    void tellUnreadLines() const;
    void tellUnwritable(const QString& why);

    QString path_;
    QStringList comment_;
    mutable Document doc_;
    mutable Stamp stamp_;
    mutable bool loaded_ = false;
    mutable quint64 checkedAtAction_ = 0;
    mutable bool refused_ = false;
    // What was told of this file: a line that cannot be read is told once by its text (a write moves it
    // to the end of its section, where it is no new line), a write that fails once.
    mutable QSet<QByteArray> toldLines_;
    bool toldUnwritable_ = false;
};

}  // namespace platform::ini
