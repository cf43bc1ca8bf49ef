#include "platform/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/SafeFile.h"

namespace platform::ini {
namespace {

bool isPlain(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x20 && u != 0x7f && !c.isSurrogate() && u != u'"' && u != u'=' && u != u'[' && u != u']';
}

// A name or part is written bare when it reads back as itself; anything else is quoted.
bool needsQuotes(const QString& s) {
    if (s.isEmpty() || s.front().isSpace() || s.back().isSpace()) return true;
    if (s.front() == u';' || s.front() == u'#') return true;
    return !std::all_of(s.begin(), s.end(), isPlain);
}

void appendEscaped(QString& out, QChar c) {
    switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            return;
        case u'"':
            out += QLatin1String("\\\"");
            return;
        case u'\n':
            out += QLatin1String("\\n");
            return;
        case u'\r':
            out += QLatin1String("\\r");
            return;
        case u'\t':
            out += QLatin1String("\\t");
            return;
        default:
            break;
    }
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate()) {
        out += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        return;
    }
    out += c;
}

QString quoted(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A whole surrogate pair is an ordinary character; only a lone half needs an escape.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        appendEscaped(out, c);
    }
    out += u'"';
    return out;
}

QString token(const QString& s) {
    return needsQuotes(s) ? quoted(s) : s;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing one.
std::optional<QString> unquote(QStringView line, qsizetype& pos) {
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            pos = i + 1;
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= line.size()) return std::nullopt;
        switch (line[i].unicode()) {
            case u'\\':
                out += u'\\';
                break;
            case u'"':
                out += u'"';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                if (i + 4 >= line.size()) return std::nullopt;
                bool ok = false;
                const uint code = line.mid(i + 1, 4).toUInt(&ok, 16);
                if (!ok) return std::nullopt;
                out += QChar(static_cast<char16_t>(code));
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

void skipBlanks(QStringView line, qsizetype& pos) {
    while (pos < line.size() && line[pos].isSpace()) ++pos;
}

// A name or part: quoted, or bare up to one of the stop characters (blanks at its ends dropped).
std::optional<QString> readToken(QStringView line, qsizetype& pos, QChar stop) {
    skipBlanks(line, pos);
    if (pos < line.size() && line[pos] == u'"') return unquote(line, pos);
    const qsizetype end = line.indexOf(stop, pos);
    if (end < 0) return std::nullopt;
    const QString bare = line.mid(pos, end - pos).trimmed().toString();
    pos = end;
    if (bare.isEmpty()) return std::nullopt;
    return bare;
}

bool expect(QStringView line, qsizetype& pos, QChar c) {
    skipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<QStringList> parseHeader(QStringView line) {
    QStringList parts;
    qsizetype pos = 0;
    while (true) {
        skipBlanks(line, pos);
        if (pos >= line.size()) break;
        if (!expect(line, pos, u'[')) return std::nullopt;
        auto part = readToken(line, pos, u']');
        if (!part || !expect(line, pos, u']')) return std::nullopt;
        parts << *part;
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// How the writer spells a number: an optional "-" and decimal digits.
bool writtenAsNumber(QStringView text) {
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
}

// A value in quotes is a text with escapes; one without is a number when it is spelt as one, and
// otherwise the text as it stands. Digits beyond 64 bits are no number and, read as a text, would be
// written back in quotes as another kind of value: such a line is left unread.
std::optional<SettingValue> parseValue(QStringView text) {
    if (text.startsWith(u'"')) {
        qsizetype pos = 0;
        auto value = unquote(text, pos);
        skipBlanks(text, pos);
        if (!value || pos != text.size()) return std::nullopt;
        return SettingValue::fromText(*value);
    }
    if (!writtenAsNumber(text)) return SettingValue::fromText(text.toString());
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    SettingValue number = SettingValue::fromNumber(n);
    number.digits = text.toString();
    return number;
}

// line: trimmed. The entry's valueFrom and valueTo are the value's place in line.
std::optional<Entry> parseEntry(QStringView line) {
    qsizetype pos = 0;
    auto name = readToken(line, pos, u'=');
    if (!name || !expect(line, pos, u'=')) return std::nullopt;
    skipBlanks(line, pos);
    auto value = parseValue(line.mid(pos));
    if (!value) return std::nullopt;
    Entry entry;
    entry.name = *name;
    entry.value = *value;
    entry.valueFrom = pos;
    entry.valueTo = line.size();
    return entry;
}

QString valueText(const SettingValue& v) {
    return v.kind == SettingValue::Kind::Number ? v.numberText() : quoted(v.text);
}

template <typename Doc>
auto findSectionIn(Doc& doc, const QStringList& parts) -> decltype(&doc.sections[0]) {
    for (auto& s : doc.sections) {
        if (s.parts.size() != parts.size()) continue;
        if (std::equal(parts.begin(), parts.end(), s.parts.begin(), sameName)) return &s;
    }
    return nullptr;
}

template <typename Sec>
auto findEntryIn(Sec& section, const QString& name) -> decltype(&section.entries[0]) {
    for (auto& e : section.entries)
        if (sameName(e.name, name)) return &e;
    return nullptr;
}

}  // namespace

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Section* findSection(Document& doc, const QStringList& parts) {
    return findSectionIn(doc, parts);
}
const Section* findSection(const Document& doc, const QStringList& parts) {
    return findSectionIn(doc, parts);
}
Entry* findEntry(Section& section, const QString& name) {
    return findEntryIn(section, name);
}
const Entry* findEntry(const Section& section, const QString& name) {
    return findEntryIn(section, name);
}

void putEntry(Section& section, const QString& name, const SettingValue& value) {
    if (Entry* e = findEntry(section, name)) {
        e->value = value;
        return;
    }
    Entry added;
    added.name = name;
    added.value = value;
    section.entries.append(added);
}

namespace {
// The first line of the file that sets name in the section: where the name stands in the order of the
// names read.
int firstLineOf(const Section& section, const Entry& entry) {
    int first = entry.line;
    for (const ValueLine& v : section.valueLines)
        if (v.line < first && sameName(v.name, entry.name)) first = v.line;
    return first;
}
}  // namespace

void replaceEntries(Section& section, const QList<QPair<QString, SettingValue>>& values) {
    QList<Entry> entries;
    // The entries kept on their lines, by their place in the list, and the first line of the last one:
    // a value read back comes in the order of the first lines that set the names.
    QList<qsizetype> kept;
    int lastKeptFirstLine = 0;
    for (const auto& [name, value] : values) {
        // By a reference of its own: clang before 16 captures no structured binding.
        const QString& wanted = name;
        const auto given = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return sameName(e.name, wanted); });
        if (given != entries.end()) {
            given->value = value;
            continue;
        }
        const Entry* old = findEntry(section, name);
        Entry entry;
        entry.name = old ? old->name : name;
        entry.value = value;
        if (old && old->line > 0 && firstLineOf(section, *old) > lastKeptFirstLine) {
            entry = *old;
            entry.value = value;
            lastKeptFirstLine = firstLineOf(section, *old);
            kept << entries.size();
        }
        entries << entry;
    }
    // A new value before the last one kept goes right after the one kept before it, or before the first
    // one kept; after the last one kept, it goes after the section's last value, as any new value.
    qsizetype nextKept = 0;
    int anchor = 0;
    for (qsizetype i = 0; i < entries.size() && nextKept < kept.size(); ++i) {
        Entry& entry = entries[i];
        if (i == kept[nextKept]) {
            anchor = firstLineOf(section, entry);
            ++nextKept;
            continue;
        }
        if (anchor > 0) {
            entry.after = anchor;
            continue;
        }
        const int firstKept = firstLineOf(section, entries[kept.front()]);
        entry.after = section.header > 0 && section.header < firstKept ? section.header : firstKept - 1;
    }
    section.entries = std::move(entries);
}

namespace {
bool isComment(QStringView line) {
    return line.startsWith(u';') || line.startsWith(u'#');
}

// The decoded line, or nothing when its bytes are no UTF-8: read with the bytes replaced, such a line
// would be written back as another text.
std::optional<QString> decodedLine(const QByteArray& raw) {
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(raw);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(raw);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QByteArray withoutCarriageReturn(const QByteArray& raw) {
    return raw.endsWith('\r') ? raw.chopped(1) : raw;
}

QByteArray commentLine(const QString& text) {
    return (QStringLiteral("; ") + text).toUtf8();
}

// How many lines from first are the writer's own comment: its first line, then lines of it (or of an
// earlier version's) in any order, each at most once.
qsizetype ownCommentAt(const QList<QByteArray>& lines, qsizetype first, const QStringList& ownComment,
                       const QStringList& formerOwnLines) {
    if (ownComment.isEmpty() || withoutCarriageReturn(lines[first]) != commentLine(ownComment.front()))
        return 0;
    QList<QByteArray> rest;
    for (const QString& text : ownComment.mid(1) + formerOwnLines) rest << commentLine(text);
    qsizetype n = 1;
    while (first + n < lines.size()) {
        const qsizetype k = rest.indexOf(withoutCarriageReturn(lines[first + n]));
        if (k < 0) break;
        rest.removeAt(k);
        ++n;
    }
    return n;
}

// Where a value's bytes stand in the line as it stood in the file: line holds it trimmed, from
// trimmedFrom in the decoded text.
void placeValueBytes(Entry& entry, const QString& decoded, qsizetype trimmedFrom) {
    entry.valueFrom = decoded.left(trimmedFrom + entry.valueFrom).toUtf8().size();
    entry.valueTo = decoded.left(trimmedFrom + entry.valueTo).toUtf8().size();
    entry.stored = entry.value;
}
}  // namespace

Document parse(const QByteArray& bytes, const QStringList& ownComment, const QStringList& formerOwnLines) {
    Document doc;
    doc.byteOrderMark = bytes.startsWith(kByteOrderMark);
    const QByteArray body = doc.byteOrderMark ? bytes.mid(kByteOrderMark.size()) : bytes;
    if (!body.isEmpty()) {
        doc.lines = body.split('\n');
        if (doc.lines.last().isEmpty())
            doc.lines.removeLast();
        else
            doc.lastLineOpen = true;
    }
    // The line end of the file: that of its first line that has one.
    if (doc.lines.size() > (doc.lastLineOpen ? 1 : 0)) doc.crlf = doc.lines.front().endsWith('\r');

    qsizetype current = -1;  // the section the entries read go to; none under a broken header
    bool aboveHeaders = true;
    // The lines that set a name again: the line read in their place is known at the end.
    struct SetAgain {
        qsizetype unread;  // in doc.unreadLines
        qsizetype section;
        QString name;
    };
    QList<SetAgain> setAgain;
    // Each section's entries by their names, as sameName compares them: a file of many values reads in
    // one pass.
    QList<QHash<QString, qsizetype>> named;
    for (qsizetype n = 0; n < doc.lines.size(); ++n) {
        const QByteArray& raw = doc.lines[n];
        const std::optional<QString> decoded = decodedLine(raw);
        const QString shown = decoded ? *decoded : QString::fromUtf8(raw);
        const QStringView line = QStringView(shown).trimmed();
        const int number = int(n + 1);
        const auto tell = [&]() { doc.unreadLines << UnreadLine{number, raw, !decoded, 0}; };
        if (line.isEmpty()) continue;
        if (isComment(line)) {
            if (!aboveHeaders) continue;
            if (const qsizetype own = ownCommentAt(doc.lines, n, ownComment, formerOwnLines); own > 0) {
                doc.ownComments << QPair<qsizetype, qsizetype>{n, own};
                n += own - 1;
            }
            continue;
        }
        if (line.startsWith(u'[')) {
            aboveHeaders = false;
            const auto parts = decoded ? parseHeader(line) : std::nullopt;
            current = -1;  // under a broken header, entries would land in the wrong section
            if (!parts) {
                tell();
                continue;
            }
            if (const Section* found = findSection(doc, *parts)) {
                current = found - doc.sections.data();
            } else {
                current = doc.sections.size();
                doc.sections.emplace_back(*parts);
                named.emplace_back();
            }
            doc.sections[current].header = number;
            continue;
        }
        auto entry = current >= 0 && decoded ? parseEntry(line) : std::nullopt;
        if (!entry) {
            tell();
            continue;
        }
        placeValueBytes(*entry, shown, line.data() - shown.constData());
        entry->line = number;
        Section& section = doc.sections[current];
        section.valueLines << ValueLine{entry->name, number};
        const QString key = entry->name.toCaseFolded();
        if (const auto found = named[current].constFind(key); found != named[current].cend()) {
            Entry* earlier = &section.entries[*found];
            // The earlier line is left unread; the entry keeps its place in the order of the names.
            const qsizetype at = std::find_if(doc.unreadLines.begin(), doc.unreadLines.end(),
                                              [&](const UnreadLine& u) { return u.number > earlier->line; }) -
                                 doc.unreadLines.begin();
            doc.unreadLines.insert(at, UnreadLine{earlier->line, doc.lines[earlier->line - 1], false, 0});
            for (SetAgain& s : setAgain)
                if (s.unread >= at) ++s.unread;
            setAgain << SetAgain{at, current, entry->name};
            *earlier = *entry;
            continue;
        }
        named[current].insert(key, section.entries.size());
        section.entries << *entry;
    }
    for (const SetAgain& s : setAgain)
        doc.unreadLines[s.unread].readInstead = findEntry(doc.sections[s.section], s.name)->line;
    return doc;
}

namespace {
QByteArray headerLine(const Section& s) {
    QString header;
    for (const QString& part : s.parts) header += u'[' + token(part) + u']';
    return header.toUtf8();
}

QByteArray entryLine(const Entry& e) {
    return (token(e.name) + u'=' + valueText(e.value)).toUtf8();
}

// A line of a section as it stood is kept when its entry is: the entry read from it, or, for a line
// whose name is set again below, an entry of that name read from the file.
struct KeptLines {
    explicit KeptLines(const Section& s) {
        for (const Entry& e : s.entries) {
            if (e.line == 0) continue;
            lines.insert(e.line);
            names.insert(e.name.toCaseFolded());
        }
    }
    bool operator()(const ValueLine& v) const {
        return lines.contains(v.line) || names.contains(v.name.toCaseFolded());
    }
    QSet<int> lines;
    QSet<QString> names;
};
}  // namespace

QByteArray serialize(const Document& doc, const QStringList& comment) {
    const qsizetype count = doc.lines.size();
    // What becomes of each line of the file: kept, replaced by other lines (none: removed), and
    // which new lines follow it.
    QList<std::optional<QList<QByteArray>>> replaced(count);
    QList<QList<QByteArray>> following(count);
    QList<QList<QByteArray>> newSections;
    const QByteArray lineEnd = doc.crlf ? QByteArray("\r") : QByteArray();
    const auto newLine = [&](const QByteArray& text) { return text + lineEnd; };

    QList<QByteArray> ownLines;
    for (const QString& text : comment) ownLines << newLine(commentLine(text));
    for (qsizetype k = 0; k < doc.ownComments.size(); ++k) {
        const auto [first, lines] = doc.ownComments[k];
        for (qsizetype n = first; n < first + lines; ++n) replaced[n] = QList<QByteArray>{};
        // Written anew where it first stands; an earlier version's second copy goes.
        if (k == 0) replaced[first] = ownLines;
    }

    for (const Section& s : doc.sections) {
        QList<QByteArray> added;
        for (const Entry& e : s.entries) {
            if (e.line != 0) continue;
            if (s.header != 0 && e.after > 0)
                following[e.after - 1] << newLine(entryLine(e));
            else
                added << newLine(entryLine(e));
        }
        if (s.header == 0) {
            newSections << (QList<QByteArray>{newLine(headerLine(s))} + added);
            continue;
        }
        int last = s.header;  // the line the new entries follow
        const KeptLines kept(s);
        for (const ValueLine& v : s.valueLines) {
            if (kept(v))
                last = std::max(last, v.line);
            else
                replaced[v.line - 1] = QList<QByteArray>{};
        }
        for (const Entry& e : s.entries) {
            if (e.line == 0 || e.value == e.stored) continue;
            const QByteArray& raw = doc.lines[e.line - 1];
            replaced[e.line - 1] =
                QList<QByteArray>{raw.left(e.valueFrom) + valueText(e.value).toUtf8() + raw.mid(e.valueTo)};
        }
        following[last - 1] << added;
    }

    // A file made anew starts with it.
    if (count == 0 && !newSections.isEmpty() && !ownLines.isEmpty()) newSections.prepend(ownLines);
    QList<QByteArray> lines;
    qsizetype open = -1;  // where the file's last line stands, when it had no line end
    for (qsizetype n = 0; n < count; ++n) {
        const QList<QByteArray> these = replaced[n] ? *replaced[n] : QList<QByteArray>{doc.lines[n]};
        lines << these;
        if (n + 1 == count && doc.lastLineOpen && these.size() == 1) open = lines.size() - 1;
        lines << following[n];
    }
    // A blank line parts a new section from what stands above it.
    for (const QList<QByteArray>& block : newSections) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << lineEnd;
        lines << block;
    }
    QByteArray out = doc.byteOrderMark ? kByteOrderMark : QByteArray();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        out += lines[n];
        // The last line keeps the line end it had, none; one that a line follows now takes the file's.
        if (n == open) {
            if (n + 1 == lines.size()) break;
            if (doc.crlf && !lines[n].endsWith('\r')) out += '\r';
        }
        out += '\n';
    }
    return out;
}

namespace {
std::atomic<quint64> userActions{1};
}  // namespace

void noteUserAction() {
    userActions.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// The settings files of the run by their folders, so that a folder that cannot be made is told once
// for all of them, by their names.
struct FilesByFolder {
    std::mutex lock;
    QHash<QString, QStringList> names;
};

// Never destroyed: a store held in a static of its own may end after any other static.
FilesByFolder& filesByFolder() {
    static auto* files = new FilesByFolder;
    return *files;
}

QString folderOf(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// What keeps folder from being made: what stands at the nearest place on its way that exists.
QString whyNoFolder(const QString& folder) {
    QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (pathKind(at) == PathKind::Missing) {
        const QString up = QFileInfo(at).path();
        if (up == at) return {};
        at = up;
    }
    if (QFileInfo(at).isDir()) return QStringLiteral("the folder %1 may not be written").arg(shownPath(at));
    const PathKind kind = pathKind(at);
    const QString what = kind == PathKind::Regular ? QStringLiteral("is a file") : pathKindRefusal(kind);
    return QStringLiteral("%1 %2, not a folder").arg(shownPath(at), what);
}
}  // namespace

File::File(QString path, QStringList comment, QStringList formerCommentLines)
    : path_(std::move(path)),
      comment_(std::move(comment)),
      formerCommentLines_(std::move(formerCommentLines)) {
    FilesByFolder& files = filesByFolder();
    const std::lock_guard hold(files.lock);
    files.names[folderOf(path_)] << QFileInfo(path_).fileName();
}

File::~File() {
    FilesByFolder& files = filesByFolder();
    const std::lock_guard hold(files.lock);
    QStringList& names = files.names[folderOf(path_)];
    names.removeOne(QFileInfo(path_).fileName());
    if (names.isEmpty()) files.names.remove(folderOf(path_));
}

File::Stamp File::stampOnDisk() const {
    // The entry itself, never what a link there leads to.
    const QFileInfo fi(path_);
    if (!fi.exists() && !fi.isSymLink()) return {};
    return {true, fi.isSymLink() ? -1 : fi.size(), fi.lastModified()};
}

void File::refuse(const QString& reason) const {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    refuseWithMessage(
        QStringLiteral("The settings file %1 %2, so it is neither read nor written: this run goes on with "
                       "the default settings and keeps none of its changes. Remove it, or put a regular "
                       "file in its place, for the settings to be kept.")
            .arg(shown, reason));
}

// Said of the folder, not of each file: the files under it are told in one message.
void File::refuseUnder(const QString& unsearchable) const {
    refuseWithMessage(
        QStringLiteral("The folder %1 may not be searched, so the settings files under it cannot be looked "
                       "at: they are neither read nor written, and this run goes on with the default "
                       "settings and keeps none of its changes. Give the folder search (x) permission, or "
                       "choose another settings folder, for the settings to be kept.")
            .arg(QDir::toNativeSeparators(unsearchable)));
}

void File::refuseWithMessage(const QString& message) const {
    refused_ = true;
    doc_ = {};
    loaded_ = true;
    tellRefusedSettingsFile(message);
}

const Document& File::document() const {
    if (refused_) return doc_;
    const quint64 action = userActions.load(std::memory_order_relaxed);
    if (loaded_ && checkedAtAction_ == action) return doc_;
    checkedAtAction_ = action;
    const Stamp now = stampOnDisk();
    if (loaded_ && now == stamp_) return doc_;
    doc_ = {};
    FileOutcome outcome;
    const std::optional<QByteArray> bytes = readRegularFile(path_, kMaxSettingsFileBytes, outcome);
    if (outcome.refusedKind || outcome.tooLarge) {
        refuse(outcome.tooLarge
                   ? QStringLiteral("is larger than %1 bytes, far more than any settings file holds")
                         .arg(kMaxSettingsFileBytes)
                   : outcome.reason);
        return doc_;
    }
    // A file that cannot be looked at is no missing file: taken as one, its defaults would pass for
    // the settings and the writes would fail without a word on why.
    if (!outcome) {
        if (const QString folder = unsearchableFolder(path_); !folder.isEmpty()) {
            refuseUnder(folder);
            return doc_;
        }
    }
    // A file that cannot be read gives the defaults; its writes fail and are told as such.
    if (bytes) doc_ = parse(*bytes, comment_, formerCommentLines_);
    stamp_ = now;
    loaded_ = true;
    tellUnreadLines();
    return doc_;
}

void File::tellUnreadLines() const {
    constexpr qsizetype kLinesNamed = 10;
    constexpr qsizetype kCharactersShown = 80;
    const QString shownFile = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    QStringList named;
    qsizetype more = 0;
    for (const UnreadLine& line : doc_.unreadLines) {
        // Told by its text, not its number: a line that a write moved down (a value added above it)
        // is not told again at its new place.
        if (toldLines_.contains(line.text)) continue;
        toldLines_.insert(line.text);
        if (named.size() == kLinesNamed) {
            ++more;
            continue;
        }
        QString shown = QString::fromUtf8(line.text).trimmed();
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar::ReplacementCharacter;
        if (shown.size() > kCharactersShown) shown = shown.left(kCharactersShown) + QStringLiteral("...");
        QString why;
        if (line.notUtf8) why = QStringLiteral(" (not UTF-8)");
        if (line.readInstead > 0)
            why = QStringLiteral(" (its name is set again on line %1, which is the one read)")
                      .arg(line.readInstead);
        named << QStringLiteral("line %1: %2%3").arg(line.number).arg(shown, why);
    }
    if (named.isEmpty()) return;
    if (more > 0) named << QStringLiteral("and %1 more").arg(more);
    tellUnreadSettingsLines(
        QStringLiteral("The settings file %1 has lines that cannot be read. The editor leaves them out of "
                       "its settings and keeps them as they stand whenever it writes the file:\n%2\n"
                       "Write each line as name=value under a [section] header, in UTF-8, close every "
                       "quote it opens, keep a number between -9223372036854775808 and "
                       "9223372036854775807 and set each name once in its section; or remove the line.")
            .arg(shownFile, named.join(u'\n')));
}

const Document& File::documentToChange() {
    // Read again whatever the stamp says: another program may have written the same number of bytes
    // within the same tick of the file clock, and a write from a stale copy would undo its change.
    loaded_ = false;
    return document();
}

// One cause, one message: a settings folder that cannot be made is told by the folder, naming every
// settings file of the run that it would hold, and told once whichever of them is written first.
void File::tellNoFolder(const QString& why) {
    if (std::exchange(toldUnwritable_, true)) return;
    const QString folder = folderOf(path_);
    QStringList names;
    {
        FilesByFolder& files = filesByFolder();
        const std::lock_guard hold(files.lock);
        names = files.names.value(folder);
    }
    names.removeDuplicates();
    if (names.isEmpty()) names << QFileInfo(path_).fileName();
    const QString last = names.takeLast();
    const QString named =
        names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    const QString reason = whyNoFolder(folder);
    tellRefusedSettingsFile(
        QStringLiteral("The settings folder %1 cannot be made (%2), so the settings %3 %4 in it cannot be "
                       "written: this run keeps none of their changes and goes on with the settings it has. "
                       "Remove what stands in the way, or choose another settings folder "
                       "(CALVORO_CONFIG_DIR names it), for the settings to be kept.")
            .arg(shownPath(folder), reason.isEmpty() ? why : reason,
                 names.isEmpty() ? QStringLiteral("file") : QStringLiteral("files"), named));
}

void File::tellUnwritable(const QString& why) {
    if (std::exchange(toldUnwritable_, true)) return;
    tellRefusedSettingsFile(
        QStringLiteral("The settings file %1 cannot be written (%2): this run keeps none of its changes to "
                       "it and goes on with the settings it has. Let your user write the file and its "
                       "folder, or choose another settings folder, for the settings to be kept.")
            .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath()), why));
}

bool File::commit(const Document& next) {
    if (refused_) return false;
    const QByteArray bytes = serialize(next, comment_);
    // What would be refused at the next read is not written.
    if (bytes.size() > kMaxSettingsFileBytes) {
        tellUnwritable(QStringLiteral("it would grow beyond %1 bytes").arg(kMaxSettingsFileBytes));
        return false;
    }
    const FileOutcome outcome = writeFileWhole(path_, bytes);
    if (outcome.refusedKind) {
        refuse(outcome.reason);
        return false;
    }
    if (!outcome) {
        if (!QFileInfo(folderOf(path_)).isDir())
            tellNoFolder(outcome.cause);
        else
            tellUnwritable(outcome.cause);
        return false;
    }
    // Read as the next read would, so that every entry and line stands where it is written; the lines
    // not read were told by their texts, which stay.
    doc_ = parse(bytes, comment_, formerCommentLines_);
    stamp_ = stampOnDisk();
    loaded_ = true;
    checkedAtAction_ = userActions.load(std::memory_order_relaxed);
    return true;
}

}  // namespace platform::ini
