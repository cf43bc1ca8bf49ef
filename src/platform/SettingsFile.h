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
// 64 bits, bytes that are no UTF-8) is never fatal: it is left unread and the user is told of it. So
// is a line that sets a name its section sets again further down: the last of them is read.
//
// A file is kept as the person left it. A write changes what it sets and nothing else: the value of a
// line whose value changed (the rest of that line as it stood), the lines of a value removed (every
// line that sets that name in its section), a new value in a line of its own after the last line
// that sets a value in its section (after the section's header when there is none; replaceEntries
// puts one after the value before it), a new section at the end of the file. Every other line
// (comments, blank lines, lines that cannot be read, a header as it was spelt) stays byte for byte
// where it stood, and so do the file's line ending, which the new lines take, and a byte-order mark,
// which stays first. The writer's own comment (the lines it puts at the top of a file it makes) is
// found wherever it stands above the first header, and written anew there.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/Settings.h"

namespace platform::ini {

struct Entry {
    QString name;
    SettingValue value;
    // The line that sets it (from 1) in the file as last read or written; 0 when not yet written.
    int line = 0;
    // Of an entry read from the file: its value as it stood there, and where the value's bytes stand
    // in the line, so that a write touches the line only when the value changed, and then only them.
    SettingValue stored;
    qsizetype valueFrom = 0;
    qsizetype valueTo = 0;
    // Of an entry not yet written: the line of the file it is written after; 0 for after the last line
    // that sets a value in its section.
    int after = 0;
};

// A line of a section that sets a value: the one read or one set again below it.
struct ValueLine {
    QString name;
    int line = 0;
};

struct Section {
    Section() = default;
    explicit Section(QStringList named) : parts(std::move(named)) {}
    QStringList parts;     // spelled as first written
    QList<Entry> entries;  // in the order first written
    // As read from the file: the line of its last header (0 for a section not yet written), and every
    // line under its headers that sets a value, in file order.
    int header = 0;
    QList<ValueLine> valueLines;
};

// A line of the file that is not read: its number (from 1) and its bytes, up to its "\n".
struct UnreadLine {
    int number = 0;
    QByteArray text;
    bool notUtf8 = false;  // it might read, but holds bytes that are no UTF-8
    // A line that reads, but whose name is set again further down its section: the line read instead.
    int readInstead = 0;
};

struct Document {
    QList<Section> sections;
    QList<UnreadLine> unreadLines;  // every line the parse left unread, in file order
    // The file as it stood, which a write keeps: its lines without their "\n" (a carriage return kept),
    // whether the last has no line end, the line end new lines take, and a byte-order mark.
    QList<QByteArray> lines;
    bool lastLineOpen = false;
    bool crlf = false;
    bool byteOrderMark = false;
    // Where the writer's own comment stands above the first header (index of its first line, count);
    // an earlier version may have left it twice.
    QList<QPair<qsizetype, qsizetype>> ownComments;
};

// ownComment: the comment the writer puts at the top of a file it makes; formerOwnLines: lines that
// earlier versions wrote in it. Found above the first header, starting with its first line, it is
// the writer's and written anew where it stands.
Document parse(const QByteArray& bytes, const QStringList& ownComment = {},
               const QStringList& formerOwnLines = {});
// comment: the lines of the writer's own comment, without their "; ".
QByteArray serialize(const Document& doc, const QStringList& comment);

// Section and entry look-up; names and parts compare case-insensitively.
bool sameName(const QString& a, const QString& b);
Section* findSection(Document& doc, const QStringList& parts);
const Section* findSection(const Document& doc, const QStringList& parts);
Entry* findEntry(Section& section, const QString& name);
const Entry* findEntry(const Section& section, const QString& name);
// Sets the value, keeping the spelling and line of an entry that exists.
void putEntry(Section& section, const QString& name, const SettingValue& value);
// Makes the section hold exactly these values, read back in this order (of a name given twice, the last
// value). A value whose name the section sets keeps its line, changed within it, and every other line
// that sets that name, where they stand, as long as they come in the order of the values: one that
// stands before a value it must follow is written anew, on a line of its own. A new value goes on a line
// of its own after the line of the value before it (before the first value kept, or after the header,
// when it comes first). The lines of names the values do not hold go; every other line stays.
void replaceEntries(Section& section, const QList<QPair<QString, SettingValue>>& values);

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
// are not read are told once, by the file and their numbers, and kept by every write. A write that
// fails (the file or its folder may not be written, the disk is full) is told once, by the file and
// why, and leaves the file and the document as they were; a settings folder that cannot be made is
// told once for all the files of the run that it holds, by the folder and their names.
class File {
  public:
    File(QString path, QStringList comment, QStringList formerCommentLines = {});
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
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
    // Tells the user of the lines of doc_ that are not read, each line once in this file's life.
    void tellUnreadLines() const;
    void tellUnwritable(const QString& why);
    void tellNoFolder(const QString& why);

    QString path_;
    QStringList comment_;
    QStringList formerCommentLines_;
    mutable Document doc_;
    mutable Stamp stamp_;
    mutable bool loaded_ = false;
    mutable quint64 checkedAtAction_ = 0;
    mutable bool refused_ = false;
    // What was told of this file: a line that is not read is told once by its text (a write above it
    // moves it to another number, where it is no new line), a write that fails once.
    mutable QSet<QByteArray> toldLines_;
    bool toldUnwritable_ = false;
};

}  // namespace platform::ini
