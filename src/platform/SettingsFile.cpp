#include "platform/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <optional>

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
    return SettingValue::fromNumber(n);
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
    return v.kind == SettingValue::Kind::Number ? QString::number(v.number) : quoted(v.text);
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

Document parse(const QByteArray& utf8) {
    Document doc;
    Section* current = nullptr;  // where the entries read go; none under a broken header
    // Where a line that cannot be read is kept: under the section it stands in, or above them all.
    qsizetype keptIn = -1;
    const auto keep = [&](const QByteArray& raw, int number) {
        (keptIn < 0 ? doc.unreadBeforeSections : doc.sections[keptIn].unread) << raw;
        doc.unreadLines << UnreadLine{number, raw};
    };
    const QList<QByteArray> rawLines = utf8.split('\n');
    for (qsizetype n = 0; n < rawLines.size(); ++n) {
        // Kept byte for byte, a carriage return too, so that the write gives back the same line.
        const QByteArray& raw = rawLines[n];
        const QString decoded = QString::fromUtf8(raw);
        const QStringView line = QStringView(decoded).trimmed();
        const int number = int(n + 1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            const auto parts = parseHeader(line);
            if (!parts) {
                keep(raw, number);
                current = nullptr;  // its entries would land in the wrong section
                continue;
            }
            current = findSection(doc, *parts);
            if (!current) current = &doc.sections.emplace_back(Section{*parts, {}, {}});
            keptIn = current - doc.sections.data();
            continue;
        }
        const auto entry = current ? parseEntry(line) : std::nullopt;
        if (!entry) {
            keep(raw, number);
            continue;
        }
        putEntry(*current, entry->name, entry->value);
    }
    return doc;
}

namespace {
void appendLine(QByteArray& out, const QString& line) {
    out += line.toUtf8();
    out += '\n';
}
void appendKept(QByteArray& out, const QList<QByteArray>& lines) {
    for (const QByteArray& line : lines) {
        out += line;
        out += '\n';
    }
}
}  // namespace

QByteArray serialize(const Document& doc, const QStringList& comment) {
    QByteArray out;
    for (const QString& line : comment) appendLine(out, QStringLiteral("; ") + line);
    appendKept(out, doc.unreadBeforeSections);
    for (const Section& s : doc.sections) {
        out += '\n';
        QString header;
        for (const QString& part : s.parts) header += u'[' + token(part) + u']';
        appendLine(out, header);
        for (const Entry& e : s.entries) appendLine(out, token(e.name) + u'=' + valueText(e.value));
        appendKept(out, s.unread);
    }
    return out;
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
    if (bytes) doc_ = parse(*bytes);
    stamp_ = now;
    loaded_ = true;
    tellUnreadLines();
    return doc_;
}

namespace {
// The lines told in this run, by file: every store of a file reads the same lines, and a second store
// of it (a helper that writes one value) must not tell them again.
bool firstTold(const QString& path, const QByteArray& line) {
    static QSet<QPair<QString, QByteArray>> told;
    const QPair<QString, QByteArray> key{path, line};
    if (told.contains(key)) return false;
    told.insert(key);
    return true;
}
}  // namespace

void File::tellUnreadLines() const {
    constexpr qsizetype kLinesNamed = 10;
    constexpr qsizetype kCharactersShown = 80;
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    QStringList named;
    qsizetype more = 0;
    for (const UnreadLine& line : doc_.unreadLines) {
        // Told by its text, not its number: a write moves the lines kept to the ends of their
        // sections, and the same line is not told again at its new place.
        if (!firstTold(shownPath, line.text)) continue;
        if (named.size() == kLinesNamed) {
            ++more;
            continue;
        }
        QString shown = QString::fromUtf8(line.text).trimmed();
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar::ReplacementCharacter;
        if (shown.size() > kCharactersShown) shown = shown.left(kCharactersShown) + QStringLiteral("...");
        named << QStringLiteral("line %1: %2").arg(line.number).arg(shown);
    }
    if (named.isEmpty()) return;
    if (more > 0) named << QStringLiteral("and %1 more").arg(more);
    tellUnreadSettingsLines(
        QStringLiteral("The settings file %1 has lines that cannot be read. The editor leaves them out of "
                       "its settings and keeps them as they stand whenever it writes the file:\n%2\n"
                       "Write each line as name=value under a [section] header, close every quote it "
                       "opens and keep a number between -9223372036854775808 and 9223372036854775807; "
                       "or remove the line.")
            .arg(shownPath, named.join(u'\n')));
}

const Document& File::documentToChange() {
    // Read again whatever the stamp says: another program may have written the same number of bytes
    // within the same tick of the file clock, and a write from a stale copy would undo its change.
    loaded_ = false;
    return document();
}

bool File::commit(const Document& next) {
    if (refused_) return false;
    const QByteArray bytes = serialize(next, comment_);
    // What would be refused at the next read is not written.
    if (bytes.size() > kMaxSettingsFileBytes) return false;
    const FileOutcome outcome = writeFileWhole(path_, bytes);
    if (outcome.refusedKind) refuse(outcome.reason);
    if (!outcome) return false;
    doc_ = next;
    // Their line numbers were those of the file replaced; the lines themselves are kept in next.
    doc_.unreadLines.clear();
    stamp_ = stampOnDisk();
    loaded_ = true;
    checkedAtAction_ = userActions.load(std::memory_order_relaxed);
    return true;
}

}  // namespace platform::ini
