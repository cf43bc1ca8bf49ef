#include "platform/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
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

std::optional<Entry> parseEntry(QStringView line) {
    qsizetype pos = 0;
    auto name = readToken(line, pos, u'=');
    if (!name || !expect(line, pos, u'=')) return std::nullopt;
    skipBlanks(line, pos);
    auto value = parseValue(line.mid(pos));
    if (!value) return std::nullopt;
    return Entry{*name, *value};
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
    section.entries.append(Entry{name, value});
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

// How many lines at the top of the file are the writer's own comment: its lines in their order, some
// perhaps left out (an earlier version's wrote fewer), each at most once, so that a comment of the
// user's that repeats one of them is kept.
qsizetype ownCommentLines(const QList<QByteArray>& rawLines, const QStringList& ownComment) {
    qsizetype n = 0;
    qsizetype next = 0;  // the first line of ownComment that may still come
    while (n < rawLines.size()) {
        qsizetype k = next;
        while (k < ownComment.size() && rawLines[n] != (QStringLiteral("; ") + ownComment[k]).toUtf8()) ++k;
        if (k == ownComment.size()) break;
        next = k + 1;
        ++n;
    }
    return n;
}
}  // namespace

Document parse(const QByteArray& utf8, const QStringList& ownComment) {
    Document doc;
    Section* current = nullptr;  // where the entries read go; none under a broken header
    bool underBrokenHeader = false;
    // Where a line that cannot be read is kept: under the section it stands in, or above them all.
    qsizetype keptIn = -1;
    const auto keepAsItStands = [&](const QByteArray& raw) {
        (keptIn < 0 ? doc.unreadBeforeSections : doc.sections[keptIn].unread) << raw;
    };
    // Comments read since the last entry, header or blank line: they go with what follows them.
    QList<QByteArray> pending;
    // Puts them in their place when what follows is no header: among the entries of the section they
    // stand in, before the next one (at its end when none follows), or among the lines kept under a
    // broken header or above the sections.
    const auto settlePending = [&]() {
        for (const QByteArray& comment : std::exchange(pending, {})) {
            if (current)
                current->comments << Comment{current->entries.size(), comment};
            else
                keepAsItStands(comment);
        }
    };
    const QList<QByteArray> rawLines = utf8.split('\n');
    for (qsizetype n = ownCommentLines(rawLines, ownComment); n < rawLines.size(); ++n) {
        // Kept byte for byte, a carriage return too, so that the write gives back the same line.
        const QByteArray& raw = rawLines[n];
        const std::optional<QString> decoded = decodedLine(raw);
        const QString shown = decoded ? *decoded : QString::fromUtf8(raw);
        const QStringView line = QStringView(shown).trimmed();
        const int number = int(n + 1);
        const auto tellAndKeep = [&]() {
            keepAsItStands(raw);
            doc.unreadLines << UnreadLine{number, raw, !decoded};
        };
        if (line.isEmpty()) {
            // A blank line parts the comments above it from the next header: they end their section,
            // or stay among the lines kept under a broken header.
            if (current || underBrokenHeader) settlePending();  // above the first header they go with it
            continue;
        }
        if (isComment(line)) {
            pending << raw;
            continue;
        }
        if (line.startsWith(u'[')) {
            const auto parts = decoded ? parseHeader(line) : std::nullopt;
            if (!parts) {
                // The comments above it end the section before it, or stay among the lines kept.
                settlePending();
                tellAndKeep();
                current = nullptr;  // its entries would land in the wrong section
                underBrokenHeader = true;
                continue;
            }
            current = findSection(doc, *parts);
            if (!current) current = &doc.sections.emplace_back(*parts);
            current->commentsAbove << std::exchange(pending, {});
            keptIn = current - doc.sections.data();
            underBrokenHeader = false;
            continue;
        }
        const auto entry = current && decoded ? parseEntry(line) : std::nullopt;
        if (!entry) {
            // Under a broken header a comment stays among the lines kept there, where it stood.
            if (underBrokenHeader) settlePending();
            tellAndKeep();
            continue;
        }
        settlePending();
        putEntry(*current, entry->name, entry->value);
        findEntry(*current, entry->name)->line = number;
    }
    if (current || underBrokenHeader)
        settlePending();
    else
        doc.commentsBeforeSections << pending;
    return doc;
}

namespace {
// numbered: the document being written, whose entries take the lines they are written at.
QByteArray serializeInto(const Document& doc, const QStringList& comment, Document* numbered) {
    QByteArray out;
    int lines = 0;
    const auto line = [&](const QByteArray& bytes) {
        out += bytes;
        out += '\n';
        ++lines;
    };
    for (const QString& text : comment) line((QStringLiteral("; ") + text).toUtf8());
    for (const QByteArray& kept : doc.commentsBeforeSections) line(kept);
    for (const QByteArray& kept : doc.unreadBeforeSections) line(kept);
    for (qsizetype i = 0; i < doc.sections.size(); ++i) {
        const Section& s = doc.sections[i];
        line({});
        for (const QByteArray& kept : s.commentsAbove) line(kept);
        QString header;
        for (const QString& part : s.parts) header += u'[' + token(part) + u']';
        line(header.toUtf8());
        const auto commentsBefore = [&](qsizetype entry, bool orLater) {
            for (const Comment& c : s.comments)
                if (c.before == entry || (orLater && c.before > entry)) line(c.text);
        };
        for (qsizetype k = 0; k < s.entries.size(); ++k) {
            commentsBefore(k, false);
            const Entry& e = s.entries[k];
            line((token(e.name) + u'=' + valueText(e.value)).toUtf8());
            if (numbered) numbered->sections[i].entries[k].line = lines;
        }
        commentsBefore(s.entries.size(), true);
        for (const QByteArray& kept : s.unread) line(kept);
    }
    return out;
}
}  // namespace

QByteArray serialize(const Document& doc, const QStringList& comment) {
    return serializeInto(doc, comment, nullptr);
}

QByteArray serializeNumbering(Document& doc, const QStringList& comment) {
    return serializeInto(doc, comment, &doc);
}

namespace {
std::atomic<quint64> userActions{1};
}  // namespace

void noteUserAction() {
    userActions.fetch_add(1, std::memory_order_relaxed);
}

File::File(QString path, QStringList comment) : path_(std::move(path)), comment_(std::move(comment)) {}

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
    if (bytes) doc_ = parse(*bytes, comment_);
    stamp_ = now;
    loaded_ = true;
    tellUnreadLines();
    return doc_;
}

void File::tellUnreadLines() const {
    constexpr qsizetype kLinesNamed = 10;
    constexpr qsizetype kCharactersShown = 80;
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    QStringList named;
    qsizetype more = 0;
    for (const UnreadLine& line : doc_.unreadLines) {
        // Told by its text, not its number: a write moves the lines kept to the ends of their
        // sections, and the same line is not told again at its new place.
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
        named << QStringLiteral("line %1: %2%3")
                     .arg(line.number)
                     .arg(shown, line.notUtf8 ? QStringLiteral(" (not UTF-8)") : QString());
    }
    if (named.isEmpty()) return;
    if (more > 0) named << QStringLiteral("and %1 more").arg(more);
    tellUnreadSettingsLines(
        QStringLiteral("The settings file %1 has lines that cannot be read. The editor leaves them out of "
                       "its settings and keeps them as they stand whenever it writes the file:\n%2\n"
                       "Write each line as name=value under a [section] header, in UTF-8, close every "
                       "quote it opens and keep a number between -9223372036854775808 and "
                       "9223372036854775807; or remove the line.")
            .arg(shownPath, named.join(u'\n')));
}

const Document& File::documentToChange() {
    // Read again whatever the stamp says: another program may have written the same number of bytes
    // within the same tick of the file clock, and a write from a stale copy would undo its change.
    loaded_ = false;
    return document();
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
    Document written = next;
    const QByteArray bytes = serializeNumbering(written, comment_);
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
        tellUnwritable(outcome.cause);
        return false;
    }
    doc_ = std::move(written);
    // Their line numbers were those of the file replaced; the lines themselves are kept in next.
    doc_.unreadLines.clear();
    stamp_ = stampOnDisk();
    loaded_ = true;
    checkedAtAction_ = userActions.load(std::memory_order_relaxed);
    return true;
}

}  // namespace platform::ini
