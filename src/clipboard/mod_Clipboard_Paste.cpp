// The paste: the clipboard text is outside input (any program can put text there, and its check
// value is only a length), so it is read whole into staged records and checked before the first
// record of the design is touched. A text that does not pass changes nothing.
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <variant>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_DesignDefinitions_Check.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "storage/mod_DesignDefinitions.h"

QString msClipboardText;
bool mbSamePackage = false;
bool mbSameForm = false;
int32_t mlGroupBase = 0;
int32_t mlOmodBase = 0;
QString msFirstPastedKind;
int32_t mlFirstPastedIndex = 0;

namespace {

const QString kTitle = QStringLiteral("Calvoro");
// Deeper than any design can be: follow-up chains nest fields, and the tree walks recurse.
constexpr int kMaxNesting = 4096;
constexpr int32_t kMaxId = std::numeric_limits<int16_t>::max();
// Tags a property element may hold beyond its own pair before it is refused unread: enough to name
// what is wrong, too few to let a text of tags fill the memory.
constexpr size_t kPropertySlack = 8;

bool isStructuralName(QStringView name) {
    static const QStringView names[] = {u"body",  u"header",     u"definition", u"group",
                                        u"field", u"groupprops", u"fieldprops"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool isNameChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

QString tabs(int depth) {
    return QString(depth, QLatin1Char('\t'));
}

// The line of a position, from 1, as a message names it.
qsizetype lineOf(QStringView text, qsizetype pos) {
    return text.left(pos).count(QLatin1Char('\n')) + 1;
}

// The line a position stands in, without its indentation and line end, cut for a message.
QString lineText(QStringView text, qsizetype pos) {
    const qsizetype from = pos > 0 ? text.lastIndexOf(QLatin1Char('\n'), pos - 1) + 1 : 0;
    qsizetype to = from;
    while (to < text.size() && to - from < 80 && text[to] != QLatin1Char('\r') &&
           text[to] != QLatin1Char('\n'))
        ++to;
    return text.mid(from, to - from).trimmed().toString();
}

QString charCode(char32_t c) {
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Characters no text of a form holds: the replacement character, which stands for bytes that were
// no UTF-8 when the text was decoded, and a surrogate without its pair, which no UTF-8 can carry
// to the server. Either would be stored as something else than what the paste shows.
QString characterFault(const QString& text) {
    const QStringView all(text);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        QString what;
        if (c.isHighSurrogate() && i + 1 < all.size() && all[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            what = QStringLiteral("the unpaired surrogate %1, which no text can hold")
                       .arg(charCode(c.unicode()));
        else if (c == QChar::ReplacementCharacter)
            what = QStringLiteral("%1, which stands for bytes that are not UTF-8 text")
                       .arg(charCode(c.unicode()));
        if (!what.isEmpty()) return QStringLiteral("line %1 holds %2").arg(lineOf(all, i)).arg(what);
    }
    return {};
}

// One tag of the text: its name and where its '<' and the end of its '>' stand.
struct Token {
    bool closing = false;
    QStringView name;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The property elements of one groupprops, fieldprops or header element: for each name the first
// opening and the first closing tag inside it.
class Properties {
  public:
    Properties(const QString& text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {
        for (int t = 0; t < int(tokens.size()); ++t) {
            QHash<QStringView, int>& seen = tokens[size_t(t)].closing ? closes_ : opens_;
            if (!seen.contains(tokens[size_t(t)].name)) seen.insert(tokens[size_t(t)].name, t);
        }
    }

    bool has(QStringView tag) const { return opens_.contains(tag); }

    // The unescaped value; nullopt when absent (a tag missing, or the closing tag first). A value
    // holding other elements is an error.
    std::optional<QString> value(QStringView tag, QString& error) const {
        const int o = opens_.value(tag, -1);
        const int c = closes_.value(tag, -1);
        if (o < 0 || c < 0 || c < o) return std::nullopt;
        if (c != o + 1) {
            error = QStringLiteral("the element <%1> holds other elements").arg(tag);
            return std::nullopt;
        }
        const qsizetype from = tokens_[size_t(o)].end;
        QString v = text_.mid(from, tokens_[size_t(c)].begin - from);
        mCLIP_UnescapeXml(v);
        return v;
    }

  private:
    const QString& text_;
    const std::vector<Token>& tokens_;
    QHash<QStringView, int> opens_;
    QHash<QStringView, int> closes_;
};

// One group or field element of the text, with the record its properties describe. Ids are those
// of the text; the commit shifts them.
struct Staged {
    bool group = false;
    int parent = -1;  // element index
    std::vector<int> children;
    int groupDepth = 0;  // non-virtual groups above and including it, the top group counting 0
    GroupDefinition g;
    FieldDefinition f;
};

template <class Record>
bool readRows(const Properties& props, const std::vector<ClipRow<Record>>& rows, Record& record,
              QString& error) {
    for (const ClipRow<Record>& row : rows) {
        const std::optional<QString> value = props.value(row.tag, error);
        if (!error.isEmpty()) return false;
        if (!value && row.optional) continue;
        const bool ok = std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    record.*member = value && *value == QLatin1String("True");
                } else if constexpr (std::is_same_v<T, QString>) {
                    record.*member = value.value_or(QString());
                } else {
                    if (!value) {
                        error = QStringLiteral("the number <%1> is missing").arg(row.tag);
                        return false;
                    }
                    const std::optional<int64_t> n = mCLIP_ReadNumber(*value);
                    if (!n) {
                        error = QStringLiteral("<%1> is not a whole number").arg(row.tag);
                        return false;
                    }
                    if (!std::in_range<T>(*n) || (row.id != ClipId::None && *n < 0)) {
                        error = QStringLiteral("<%1> %2 is out of range").arg(row.tag).arg(*n);
                        return false;
                    }
                    record.*member = static_cast<T>(*n);
                }
                return true;
            },
            row.member);
        if (!ok) return false;
    }
    return true;
}

// The limit of each line of a record, found by its tag.
template <class Record>
class RowLimits {
  public:
    explicit RowLimits(const std::vector<ClipRow<Record>>& rows) {
        for (const ClipRow<Record>& row : rows) limits_.insert(QStringView(row.tag), mCLIP_RowLimit(row));
    }
    // nullptr for a tag that is no line of the record (the layout check names it).
    const ClipLimit* find(QStringView tag) const {
        const auto it = limits_.constFind(tag);
        return it == limits_.constEnd() ? nullptr : &*it;
    }

  private:
    // The rows live as long as the program: their tags can be viewed.
    QHash<QStringView, ClipLimit> limits_;
};

// Reads the text into staged elements and checks its shape: the text is laid out line by line as
// the copy writes it, the elements nest as the copy writes them, and every link says what the
// nesting says. The tags are read one after the other as the reading goes, and the first thing that
// is not as the copy writes it ends the reading: a text that is no copy costs little.
class StructureReader {
  public:
    explicit StructureReader(const QString& text)
        : text_(text), all_(text), groupLimits_(gCLIP_GroupRows()), fieldLimits_(gCLIP_FieldRows()) {}

    bool read() { return start() && readBody() && checkLinks(); }

    QString error;
    // The first place the text is laid out or spelled otherwise than a copy writes it.
    QString copyFault;
    QString formKey;
    std::vector<Staged> elements;

  private:
    bool fail(const QString& why) {
        if (error.isEmpty()) error = why;
        return false;
    }

    // The prolog line opens the text; the line break after it belongs to the gap before <body>.
    bool start() {
        if (!text_.startsWith(kClipProlog + kClipCrLf))
            return fail(QStringLiteral("it does not begin with the line %1").arg(kClipProlog));
        previousEnd_ = kClipProlog.size();
        return scan();
    }

    // Reads the tag that follows the last one taken.
    bool scan() {
        const qsizetype lt = text_.indexOf(QLatin1Char('<'), previousEnd_);
        const qsizetype stop = lt < 0 ? text_.size() : lt;
        if (all_.mid(previousEnd_, stop - previousEnd_).contains(QLatin1Char('>')))
            return fail(QStringLiteral("a '>' stands outside a tag"));
        current_.reset();
        if (lt < 0) return true;
        const qsizetype gt = text_.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) return fail(QStringLiteral("a tag is not closed"));
        Token token;
        token.begin = lt;
        token.end = gt + 1;
        QStringView name = all_.mid(lt + 1, gt - lt - 1);
        if (name.startsWith(QLatin1Char('/'))) {
            token.closing = true;
            name = name.mid(1);
        }
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isNameChar))
            return fail(QStringLiteral("unexpected markup \"%1\"")
                            .arg(all_.mid(lt, std::min<qsizetype>(gt + 1 - lt, 40))));
        token.name = name;
        current_ = token;
        return true;
    }

    // Takes the current tag and reads the next.
    bool take() {
        previousEnd_ = current_->end;
        return scan();
    }

    bool at(bool closing, QStringView name) const {
        return current_ && current_->closing == closing && current_->name == name;
    }

    QString notLaidOut(qsizetype at) const {
        return QStringLiteral("line %1 (%2) is not laid out as a copy writes it")
            .arg(lineOf(all_, at))
            .arg(lineText(all_, at));
    }

    // The line break and indentation of the copy stand before the current tag, and nothing else.
    bool gapFits(int depth) {
        const QStringView gap = all_.mid(previousEnd_, current_->begin - previousEnd_);
        if (gap == QString(kClipCrLf + tabs(depth))) return true;
        if (!std::all_of(gap.begin(), gap.end(), isXmlSpace))
            return fail(QStringLiteral("text stands outside the elements"));
        const qsizetype at = current_->begin;
        return note([&] { return notLaidOut(at); });
    }

    bool expect(bool closing, QStringView name, int depth) {
        if (!at(closing, name))
            return fail(
                QStringLiteral("<%1%2> is missing where it belongs").arg(closing ? "/" : "").arg(name));
        return gapFits(depth) && take();
    }

    // From just after an opening tag to its closing tag: the tags of the property elements between
    // them, at most as many as the rows and a few more. from and to receive where they stand.
    bool readProperties(QStringView closeName, size_t rows, std::vector<Token>& block, qsizetype& from,
                        qsizetype& to) {
        block.clear();
        from = previousEnd_;
        while (current_ && !at(true, closeName)) {
            if (isStructuralName(current_->name))
                return fail(QStringLiteral("<%1> stands inside the properties").arg(current_->name));
            if (block.size() >= 2 * rows + kPropertySlack)
                return fail(QStringLiteral("<%1> holds more elements than a copy writes").arg(closeName));
            block.push_back(*current_);
            if (!take()) return false;
        }
        if (!current_) return fail(QStringLiteral("</%1> is missing where it belongs").arg(closeName));
        to = current_->begin;
        return take();
    }

    // What stands between the opening tag block[k] and the tag after it.
    QStringView rawValue(const std::vector<Token>& block, size_t k) const {
        const qsizetype from = block[k].end;
        const qsizetype to = k + 1 < block.size() ? block[k + 1].begin : from;
        return all_.mid(from, to - from);
    }

    // No value is longer than a copy writes it. A longer one is refused as it is met, before any
    // value of the element is read into its record: no copy holds it, and reading it would cost its
    // size again at every step. The element is named by its name line when that one fits.
    template <class Record>
    bool withinLimits(const RowLimits<Record>& limits, const std::vector<Token>& block, QStringView nameTag,
                      const QString& kind) {
        for (size_t k = 0; k + 1 < block.size(); ++k) {
            if (block[k].closing) continue;
            const ClipLimit* limit = limits.find(block[k].name);
            if (!limit) continue;
            const QStringView raw = rawValue(block, k);
            // An entity is read as one character: a value within the limit as written is within it.
            if (raw.size() <= limit->characters) continue;
            const qsizetype length = mCLIP_UnescapedLength(raw);
            if (length <= limit->characters) continue;
            QString node = QStringLiteral("a ") + kind;
            for (size_t n = 0; n + 1 < block.size(); ++n) {
                if (block[n].closing || block[n].name != nameTag || n == k) continue;
                const ClipLimit* nameLimit = limits.find(nameTag);
                QString name = rawValue(block, n).toString();
                if (nameLimit && name.size() <= nameLimit->characters) {
                    mCLIP_UnescapeXml(name);
                    node = QStringLiteral("the %1 \"%2\"").arg(kind, name.trimmed());
                }
                break;
            }
            const QString beyond =
                limit->where.isEmpty()
                    ? QStringLiteral("any value a copy writes there (%1 characters)").arg(limit->characters)
                    : QStringLiteral("the %1 characters of %2").arg(limit->characters).arg(limit->where);
            return fail(QStringLiteral("line %1: %2 holds <%3> of %L4 characters, which is longer than %5")
                            .arg(lineOf(all_, block[k].begin))
                            .arg(node)
                            .arg(block[k].name)
                            .arg(length)
                            .arg(beyond));
        }
        return true;
    }

    // Each property element is closed by its own name, right after its value.
    bool pairsMatch(const std::vector<Token>& block) {
        for (size_t k = 0; k < block.size(); k += 2) {
            const Token& open = block[k];
            const auto line = [&] { return lineOf(all_, open.begin); };
            if (open.closing)
                return fail(QStringLiteral("line %1: </%2> closes no element").arg(line()).arg(open.name));
            if (k + 1 == block.size() || !block[k + 1].closing)
                return fail(
                    QStringLiteral("line %1: <%2> is not closed after its value").arg(line()).arg(open.name));
            if (block[k + 1].name != open.name)
                return fail(QStringLiteral("line %1: <%2> ends with </%3>")
                                .arg(line())
                                .arg(open.name)
                                .arg(block[k + 1].name));
        }
        return true;
    }

    // Compares the text from pos on with what a copy writes there, and moves pos past it.
    bool written(qsizetype& pos, QStringView expected) {
        if (all_.mid(pos, expected.size()) == expected) {
            pos += expected.size();
            return true;
        }
        const QString line = lineText(all_, pos + 1);
        const QString copy = lineText(expected, expected.startsWith(kClipCrLf) ? 2 : 0);
        if (line == copy) return fail(notLaidOut(pos + 1));
        return fail(QStringLiteral("line %1 reads \"%2\" where a copy writes \"%3\"")
                        .arg(lineOf(all_, pos + 1))
                        .arg(line, copy));
    }

    // Notes the first place where the text is laid out or spelled otherwise than a copy writes it,
    // and reads on: the text is refused for it once its elements, values and links have passed, so
    // that a value out of range or a broken link is named as such.
    // The message is made only for the first (finding a line's number reads the text up to it).
    template <class Message>
    bool note(Message message) {
        if (copyFault.isEmpty()) copyFault = message();
        return true;
    }

    bool blank(qsizetype from, qsizetype to) const {
        const QStringView gap = all_.mid(from, to - from);
        return std::all_of(gap.begin(), gap.end(), isXmlSpace);
    }

    // The property elements between from and to are those the copy writes of the record: every row
    // in its order (a row that texts of older copies lack may be left out), each value as the copy
    // spells it, one line each at the depth below the props element at depth.
    template <class Record>
    bool laidOutAsCopy(const std::vector<ClipRow<Record>>& rows, const Record& record,
                       const Properties& props, const std::vector<Token>& block, qsizetype from, qsizetype to,
                       int depth) {
        size_t k = 0;
        for (const ClipRow<Record>& row : rows) {
            if (row.optional && !props.has(row.tag)) continue;
            const ClipValue value = mCLIP_RowValue(row, record);
            const qsizetype at = k < block.size() ? block[k].begin : to;
            if (!blank(k == 0 ? from : block[k - 1].end, at))
                return fail(QStringLiteral("text stands outside the elements"));
            if (k + 1 >= block.size() || block[k].name != row.tag)
                return fail(QStringLiteral("line %1 reads \"%2\" where a copy writes \"%3\"")
                                .arg(lineOf(all_, at))
                                .arg(lineText(all_, at), mCLIP_PropertyLine(u"", row.tag, value).trimmed()));
            if (all_.mid(block[k].end, block[k + 1].begin - block[k].end) != mCLIP_ValueText(value))
                note([&] {
                    return QStringLiteral("line %1 (%2) does not spell its value as a copy does")
                        .arg(lineOf(all_, at))
                        .arg(lineText(all_, at));
                });
            k += 2;
        }
        const qsizetype last = k < block.size() ? block[k].begin : to;
        if (!blank(k == 0 ? from : block[k - 1].end, last))
            return fail(QStringLiteral("text stands outside the elements"));
        if (k < block.size())
            return fail(QStringLiteral("line %1 reads \"%2\", which a copy does not write there")
                            .arg(lineOf(all_, last))
                            .arg(lineText(all_, last)));
        if (!copyFault.isEmpty()) return true;
        // Tags and values are the copy's: what is left to compare is the line breaks and the
        // indentation, piece by piece, up to the first that differs.
        qsizetype pos = from;
        const auto piece = [&](QStringView expected) {
            if (all_.mid(pos, expected.size()) != expected) return false;
            pos += expected.size();
            return true;
        };
        const QString indent = tabs(depth + 1);
        bool same = piece(kClipCrLf);
        for (const ClipRow<Record>& row : rows) {
            if (!same) break;
            if (row.optional && !props.has(row.tag)) continue;
            same = piece(indent) && piece(mCLIP_PropertyLine(u"", row.tag, mCLIP_RowValue(row, record)));
        }
        if (same && piece(tabs(depth)) && pos == to) return true;
        return note([&] { return notLaidOut(pos); });
    }

    bool readHeader() {
        std::vector<Token> block;
        qsizetype from = 0, to = 0;
        if (!readProperties(u"header", 2, block, from, to)) return false;
        for (size_t k = 0; k + 1 < block.size(); ++k)
            if (!block[k].closing && block[k].name == u"key306" &&
                mCLIP_UnescapedLength(rawValue(block, k)) > mCLIP_FormKeyLimit())
                return fail(QStringLiteral("line %1: <key306> holds %L2 characters, which is longer than any "
                                           "form key (%3 characters)")
                                .arg(lineOf(all_, block[k].begin))
                                .arg(mCLIP_UnescapedLength(rawValue(block, k)))
                                .arg(mCLIP_FormKeyLimit()));
        const Properties header(text_, block);
        formKey = header.value(u"key306", error).value_or(QString());
        const std::optional<QString> stamp = header.value(u"cvr_id", error);
        if (!error.isEmpty() || !pairsMatch(block)) return false;
        const std::optional<int64_t> value = stamp ? mCLIP_ReadNumber(*stamp) : std::nullopt;
        qsizetype pos = from;
        return written(pos, kClipCrLf) &&
               written(pos, mCLIP_PropertyLine(tabs(2), u"cvr_id", value.value_or(0))) &&
               written(pos, mCLIP_PropertyLine(tabs(2), u"key306", formKey)) && written(pos, tabs(1)) &&
               (pos == to || fail(QStringLiteral("the header is not as a copy writes it")));
    }

    bool readBody() {
        if (!expect(false, u"body", 0) || !expect(false, u"header", 1) || !readHeader()) return false;
        if (!expect(false, u"definition", 1)) return false;
        if (!at(false, u"group") && !at(false, u"field"))
            return fail(QStringLiteral("the definition holds no group and no field"));
        if (!readElement(-1, 0, 2)) return false;
        if (!expect(true, u"definition", 1) || !expect(true, u"body", 0)) return false;
        // The copy ends with </body>, without a line break.
        if (current_ || previousEnd_ != text_.size()) return fail(QStringLiteral("text follows </body>"));
        return true;
    }

    // The properties of the element just opened, read into its record and checked line by line.
    bool readElementProperties(int index, int depth) {
        Staged& staged = elements[size_t(index)];
        const QStringView propsName = staged.group ? QStringView(u"groupprops") : QStringView(u"fieldprops");
        const size_t rows = staged.group ? gCLIP_GroupRows().size() : gCLIP_FieldRows().size();
        std::vector<Token> block;
        qsizetype from = 0, to = 0;
        if (!readProperties(propsName, rows, block, from, to)) return false;
        if (!(staged.group ? withinLimits(groupLimits_, block, u"slabelcode", QStringLiteral("group"))
                           : withinLimits(fieldLimits_, block, u"sfieldname", QStringLiteral("field"))))
            return false;
        const Properties props(text_, block);
        if (staged.group ? !readRows(props, gCLIP_GroupRows(), staged.g, error)
                         : !readRows(props, gCLIP_FieldRows(), staged.f, error))
            return fail(error);
        if (!pairsMatch(block)) return false;
        return staged.group ? laidOutAsCopy(gCLIP_GroupRows(), staged.g, props, block, from, to, depth + 1)
                            : laidOutAsCopy(gCLIP_FieldRows(), staged.f, props, block, from, to, depth + 1);
    }

    bool readElement(int parent, int nesting, int depth) {
        if (nesting > kMaxNesting) return fail(QStringLiteral("the elements nest too deeply"));
        const bool group = at(false, u"group");
        const QStringView name = group ? QStringView(u"group") : QStringView(u"field");
        const QStringView propsName = group ? QStringView(u"groupprops") : QStringView(u"fieldprops");
        if (!expect(false, name, depth) || !expect(false, propsName, depth + 1)) return false;
        // No form holds more: the rest of such a text is not read.
        int& count = group ? groups_ : fields_;
        if (++count > (group ? kMaxGroupSlots : kMaxFieldSlots - 1))
            return fail(QStringLiteral("the text holds more %1s than a form can").arg(name));
        const int index = int(elements.size());
        elements.emplace_back();
        elements.back().group = group;
        elements.back().parent = parent;
        if (parent >= 0) elements[size_t(parent)].children.push_back(index);
        if (!readElementProperties(index, depth)) return false;
        if (group) {
            Staged& staged = elements[size_t(index)];
            const int above = parent >= 0 ? elements[size_t(parent)].groupDepth : -1;
            staged.groupDepth = staged.g.bVirtualGroup ? std::max(above, 0) : above + 1;
        }
        while (true) {
            if (at(true, name)) break;
            if (at(false, u"field") || (group && at(false, u"group"))) {
                if (!readElement(index, nesting + 1, depth + 1)) return false;
                continue;
            }
            return fail(QStringLiteral("</%1> is missing where it belongs").arg(name));
        }
        return expect(true, name, depth);
    }

    bool checkLinks() {
        const Staged& top = elements.front();
        return top.group ? checkGroupPaste() : checkFieldPaste();
    }

    bool checkGroupPaste() {
        const int n =
            int(std::count_if(elements.begin(), elements.end(), [](const Staged& s) { return s.group; }));
        std::vector<bool> seen(size_t(n) + 1, false);
        for (const Staged& s : elements) {
            if (!s.group) continue;
            const int grpi = s.g.Grpi;
            if (grpi < 1 || grpi > n || seen[size_t(grpi)])
                return fail(
                    QStringLiteral("group number %1 is not one of 1 to %2 once each").arg(grpi).arg(n));
            seen[size_t(grpi)] = true;
        }
        const Staged& top = elements.front();
        if (top.g.lParentGroup != 0 || top.g.lPreviousGroup != 0 || top.g.lNextGroup != 0)
            return fail(QStringLiteral("the copied group links to groups outside the text"));
        if (top.g.bVirtualGroup) return fail(QStringLiteral("the copied group is a virtual group"));
        return checkFieldNumbers() && std::all_of(elements.begin(), elements.end(),
                                                  [this](const Staged& s) { return checkChildren(s); });
    }

    bool checkFieldPaste() {
        const Staged& top = elements.front();
        for (const Staged& s : elements)
            if (s.f.Grpi != top.f.Grpi) return fail(QStringLiteral("the fields name different groups"));
        return checkFieldNumbers() && std::all_of(elements.begin(), elements.end(),
                                                  [this](const Staged& s) { return checkChildren(s); });
    }

    bool checkFieldNumbers() {
        QSet<int> omods;
        for (const Staged& s : elements) {
            if (s.group) continue;
            if (s.f.nOmod <= 0 || omods.contains(s.f.nOmod))
                return fail(QStringLiteral("order number %1 is not unique and above 0").arg(s.f.nOmod));
            omods.insert(s.f.nOmod);
        }
        return true;
    }

    // The links of an element's children say what the nesting says.
    bool checkChildren(const Staged& s) {
        std::vector<const Staged*> groups, fields;
        for (const int c : s.children)
            (elements[size_t(c)].group ? groups : fields).push_back(&elements[size_t(c)]);
        const auto bad = [this](const char* what) {
            return fail(QStringLiteral("the %1 links do not match the elements").arg(QLatin1String(what)));
        };
        if (s.group) {
            if (s.g.bVirtualGroup && !groups.empty())
                return fail(QStringLiteral("a virtual group holds groups"));
            if (s.g.lChildGroup != (groups.empty() ? 0 : groups.front()->g.Grpi)) return bad("group");
            if (s.g.lFirstField != (fields.empty() ? 0 : fields.front()->f.nOmod)) return bad("group");
            for (size_t k = 0; k < groups.size(); ++k) {
                const GroupDefinition& c = groups[k]->g;
                if (c.lParentGroup != s.g.Grpi || c.lPreviousGroup != (k == 0 ? 0 : groups[k - 1]->g.Grpi) ||
                    c.lNextGroup != (k + 1 == groups.size() ? 0 : groups[k + 1]->g.Grpi))
                    return bad("group");
            }
        } else if (s.f.lChildField != (fields.empty() ? 0 : fields.front()->f.nOmod)) {
            return bad("field");
        }
        for (size_t k = 0; k < fields.size(); ++k) {
            const FieldDefinition& c = fields[k]->f;
            const int parentOmod = s.group ? 0 : s.f.nOmod;
            if (s.group && c.Grpi != s.g.Grpi) return bad("field");
            // The tree fill follows a chain only within its group: a follow-up naming another group
            // would lose its node, and its record would never be stored.
            if (!s.group && c.Grpi != s.f.Grpi)
                return fail(QStringLiteral("follow-up field %1 names group %2, its parent group %3")
                                .arg(c.nOmod)
                                .arg(c.Grpi)
                                .arg(s.f.Grpi));
            if (c.lParentField != parentOmod ||
                c.lNextField != (k + 1 == fields.size() ? 0 : fields[k + 1]->f.nOmod))
                return bad("field");
        }
        return true;
    }

    const QString& text_;
    const QStringView all_;
    const RowLimits<GroupDefinition> groupLimits_;
    const RowLimits<FieldDefinition> fieldLimits_;
    std::optional<Token> current_;  // none at the end of the text
    qsizetype previousEnd_ = 0;     // where the tag taken last ends
    int groups_ = 0;
    int fields_ = 0;
};

// The records of the text last read, before they are given their places in the form.
std::vector<Staged> maStaged;
QString msStagedFormKey;

int32_t freeFieldSlotsInArray() {
    int32_t free = 0;
    for (size_t i = 1; i < gaFields.size(); ++i)
        if (gaFields[i].lFieldId == -1) ++free;
    return free;
}

// The free slots and those the array can still grow by.
int32_t countFreeFieldSlots() {
    return freeFieldSlotsInArray() + std::max<int32_t>(0, kMaxFieldSlots - int32_t(gaFields.size()));
}

// The members the text sets, but for the ids: those are shifted into place and checked against the
// form's room below. Indexed like the member table.
template <class Record>
std::vector<bool> carriedValues(const std::vector<ClipRow<Record>>& rows) {
    const std::span<const RecordMember<Record>> members = gCALV_Members<Record>();
    std::vector<bool> carried(members.size(), false);
    for (size_t m = 0; m < members.size(); ++m)
        for (const ClipRow<Record>& row : rows)
            if (row.id == ClipId::None && row.member == members[m].pointer) carried[m] = true;
    return carried;
}

// Every value the text carries must be one the save stores and the next load reads back as it is:
// the same check the store makes, so that a paste never leaves a form that cannot be saved or opened.
template <class Record>
bool valuesFit(const std::vector<ClipRow<Record>>& rows, const Record& record, const QString& node,
               QString& why) {
    static const std::vector<bool> carried = carriedValues(rows);
    const RecordMember<Record>* first = gCALV_Members<Record>().data();
    ValueFault fault;
    if (gDD_CheckValues<Record>(record, fault,
                                [&](const RecordMember<Record>& m) { return carried[size_t(&m - first)]; }))
        return true;
    QString tag;
    if (const RecordMember<Record>* m = gCALV_FindMember<Record>(fault.member))
        for (const ClipRow<Record>& row : rows)
            if (row.member == m->pointer) tag = QStringLiteral(" <") + row.tag + QLatin1Char('>');
    why = node + QStringLiteral(" holds ") + fault.property + tag + QStringLiteral(" = ") + fault.value +
          QStringLiteral(", which ") + fault.why;
    return false;
}

void reject(const QString& why) {
    platform::dialogs().messageBox(
        QStringLiteral("The clipboard does not hold a structure that can be pasted here: %1.").arg(why),
        platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
}

// The highest of the record's ids of one kind, as its rows name them.
template <class Record>
int64_t highestId(const std::vector<ClipRow<Record>>& rows, const Record& record, ClipId id) {
    int64_t highest = 0;
    for (const ClipRow<Record>& row : rows)
        if (row.id == id)
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(record.*member)>>)
                        highest = std::max<int64_t>(highest, int64_t(record.*member));
                },
                row.member);
    return highest;
}

// The record's ids, as its rows name them, shifted into the form's free numbers.
template <class Record>
void shiftIds(const std::vector<ClipRow<Record>>& rows, const Record& from, Record& to) {
    for (const ClipRow<Record>& row : rows) {
        if (row.id == ClipId::None) continue;
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(to.*member)>;
                if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                    const int32_t v = int32_t(from.*member);
                    to.*member = T(row.id == ClipId::Group ? mCLIP_ShiftGroupId(v) : mCLIP_ShiftFieldId(v));
                }
            },
            row.member);
    }
}

// The shifted ids of the text must fit the record fields, and the records must find room. A group's
// own number and links are checked against the room for groups.
bool fitsTheForm(const std::vector<Staged>& elements, QString& why) {
    int32_t groups = 0;
    int32_t fields = 0;
    int64_t highestFieldId = 0;
    int64_t highestGroupLink = 0;
    for (const Staged& s : elements) {
        if (s.group) {
            ++groups;
            highestFieldId = std::max(highestFieldId, highestId(gCLIP_GroupRows(), s.g, ClipId::Field));
        } else {
            ++fields;
            highestGroupLink = std::max(highestGroupLink, highestId(gCLIP_FieldRows(), s.f, ClipId::Group));
            highestFieldId = std::max(highestFieldId, highestId(gCLIP_FieldRows(), s.f, ClipId::Field));
        }
    }
    if (int64_t(mlGroupBase) + groups + 1 > kMaxGroupSlots || mlGroupBase + highestGroupLink + 1 > kMaxId) {
        why = QStringLiteral("the form has no room for %1 more groups").arg(groups);
        return false;
    }
    if (mlOmodBase + highestFieldId > kMaxId) {
        why =
            QStringLiteral("the order numbers of the fields would pass %1; save the form first").arg(kMaxId);
        return false;
    }
    if (countFreeFieldSlots() < fields) {
        why = QStringLiteral("the form has no room for %1 more fields").arg(fields);
        return false;
    }
    return true;
}

// The texts of a record as the load reads them back: the server keeps them in fixed-width columns,
// and the load drops the blanks that end a text.
template <class Record>
void takeTextsAsLoaded(Record& record) {
    for (const RecordMember<Record>& m : gCALV_Members<Record>()) {
        if (!m.isStored()) continue;
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*member)>, QString>) {
                    QString& text = record.*member;
                    text.truncate(fixedtext::trimRight(QStringView(text)).size());
                }
            },
            m.pointer);
    }
}

// The look-up finds a field by its first eight characters (the table) and what follows the ninth
// (the column): a shorter name names no table column, and is no table field without asking.
bool mayNameTableColumn(const QString& name) {
    constexpr qsizetype kTableNameLength = 8;
    return !name.mid(kTableNameLength + 1).trimmed().isEmpty();
}

void readGroupRecord(const Staged& s) {
    const int32_t index = s.g.Grpi + mlGroupBase;
    if (msFirstPastedKind.isEmpty()) {
        msFirstPastedKind = QStringLiteral("<group>");
        mlFirstPastedIndex = index;
    }
    // A slot of a group deleted earlier starts like a new group.
    gCALV_InitGroupRecord(index);
    GroupDefinition& g = gaGroups[size_t(index)];
    for (const ClipRow<GroupDefinition>& row : gCLIP_GroupRows())
        std::visit([&](auto member) { g.*member = s.g.*member; }, row.member);
    // The group's own number (from 1 in the text) becomes its slot's.
    shiftIds(gCLIP_GroupRows(), s.g, g);
    g.lAlignmentGroupId = int16_t(s.g.lAlignmentGroupId < 0 ? -index : s.g.lAlignmentGroupId > 0 ? index : 0);
    takeTextsAsLoaded(g);
    if (!mbSamePackage) g.sLabelCode.clear();
    g.sFrameDesc.clear();
    g.sTabDesc.clear();
    g.sNodeKey.clear();
    g.bChanged = true;
}

// freeFrom: no slot below it is free; the records of one paste take the slots upwards.
int32_t readFieldRecord(const Staged& s, int32_t& freeFrom) {
    const int32_t i = gCALV_lFindFreeSlot(QStringLiteral("field"), freeFrom);
    freeFrom = i + 1;
    if (i > giNrOfFields) giNrOfFields = int16_t(i);
    gCALV_InitFieldRecord(i);
    FieldDefinition& f = gaFields[size_t(i)];
    f.bChanged = f.bChanged301 = f.bChanged308 = true;
    f.bChanged302 = false;
    if (msFirstPastedKind.isEmpty()) {
        msFirstPastedKind = QStringLiteral("<field>");
        mlFirstPastedIndex = i;
    }
    for (const ClipRow<FieldDefinition>& row : gCLIP_FieldRows())
        std::visit([&](auto member) { f.*member = s.f.*member; }, row.member);
    f.lFieldId = int16_t(i);
    shiftIds(gCLIP_FieldRows(), s.f, f);
    gCALV_TakeValuesAsLoaded(f);
    takeTextsAsLoaded(f);
    f.sNodeKey.clear();
    if (!f.sInpRefExpr.isEmpty() || !f.sDefaultValue.isEmpty()) f.bChanged302 = true;
    if (!mbSamePackage) {
        f.sLabelCode.clear();
        f.sLabelDescSO.clear();
        f.sLabelDescMO.clear();
    }
    if (!mbSameForm) f.bDocuAvailable = f.bDocuChecked = false;
    gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, i, 0});
    // Whether the field is a table field, and then its domain, come from the table its name names,
    // as at every load (the store keeps no domain of a table field): the look-up after the records
    // are made decides, whatever the text says.
    f.bIsTableField = false;
    f.bTableFieldChecked = !mayNameTableColumn(f.sFieldName);
    f.nDomainIndex = 0;
    if (!f.sDomainPackage.isEmpty()) gCALV_iRefreshDomainIndex(i, f.sDomainPackage + f.sDomainCode);
    return i;
}

// The records as they stood before the paste made its own: a paste the form cannot hold whole is
// taken back whole, so that nothing of it is stored by a later save.
struct RecordsBefore {
    std::vector<GroupDefinition> groups = gaGroups;
    std::vector<FieldDefinition> fields = gaFields;
    std::vector<FieldOrderEntry> order = gaFieldOrder;
    int16_t fieldCount = giNrOfFields;
    std::vector<DomainDefinition> domains = gaDomains;
    int16_t domainCount = giNrOfDomains;
    int16_t domainBound = giDomainsUBound;

    void restore() {
        gaGroups = std::move(groups);
        gaFields = std::move(fields);
        gaFieldOrder = std::move(order);
        giNrOfFields = fieldCount;
        gaDomains = std::move(domains);
        giNrOfDomains = domainCount;
        giDomainsUBound = domainBound;
    }
};

// The opening of every copy: a text that begins so but is too long for one is offered all the
// same, unread, so that the paste can say why it is refused rather than Paste doing nothing.
bool beginsAsACopy(const QString& text) {
    return text.startsWith(kClipProlog + kClipCrLf + mCLIP_OpenTag(u"body") + kClipCrLf);
}

}  // namespace

int32_t mCLIP_HighestIndex(const QString& kind) {
    int32_t highest = 0;
    if (kind == QLatin1String("group")) {
        for (size_t i = 0; i < gaGroups.size(); ++i)
            if (gaGroups[i].Grpi != -1) highest = int32_t(i);
    } else {
        for (const FieldDefinition& f : gaFields) highest = std::max<int32_t>(highest, f.nOmod);
    }
    return highest;
}

int32_t mCLIP_ShiftGroupId(int32_t v) {
    return v == 0 ? 0 : v + mlGroupBase + 1;
}
int32_t mCLIP_ShiftFieldId(int32_t v) {
    return v == 0 ? 0 : v + mlOmodBase;
}

bool gCLIP_IsPasteAvailable() {
    const QString text = platform::clipboard().text();
    if (text.size() > kClipMaxTextLength) return beginsAsACopy(text);
    return mCLIP_CheckValueMatches(text);
}

bool mCLIP_ParseClipboardText(const QString& text, QString& why) {
    maStaged.clear();
    msStagedFormKey.clear();
    if (text.size() > kClipMaxTextLength) {
        why = QStringLiteral("the text has %L1 characters, more than the copy of any form (%L2)")
                  .arg(text.size())
                  .arg(kClipMaxTextLength);
        return false;
    }
    if (!mCLIP_CheckValueMatches(text)) {
        why = QStringLiteral("its check value does not match");
        return false;
    }
    why = characterFault(text);
    if (!why.isEmpty()) return false;
    StructureReader reader(text);
    if (!reader.read()) {
        why = reader.error;
        return false;
    }
    for (const Staged& staged : reader.elements) {
        if (staged.group) {
            if (!valuesFit(gCLIP_GroupRows(), staged.g,
                           QStringLiteral("the group \"%1\"").arg(staged.g.sLabelCode.trimmed()), why))
                return false;
            continue;
        }
        // The domain is checked as the field's own: only the look-up after the paste tells whether
        // the field is a table field, whose domain the table gives.
        FieldDefinition own = staged.f;
        own.bIsTableField = false;
        if (!valuesFit(gCLIP_FieldRows(), own,
                       QStringLiteral("the field \"%1\"").arg(own.sFieldName.trimmed()), why))
            return false;
    }
    if (!reader.copyFault.isEmpty()) {
        why = reader.copyFault;
        return false;
    }
    maStaged = std::move(reader.elements);
    msStagedFormKey = reader.formKey;
    return true;
}

bool gCLIP_PasteStructure(ClipboardPasteTarget& target) {
    msClipboardText = platform::clipboard().text();
    msFirstPastedKind.clear();
    mlFirstPastedIndex = 0;
    // The text is checked again whichever way the paste was started: the clipboard may have
    // changed since the Edit menu offered it.
    QString why;
    if (!mCLIP_ParseClipboardText(msClipboardText, why)) {
        reject(why);
        return false;
    }
    const std::vector<Staged>& elements = maStaged;
    const bool groupPaste = elements.front().group;
    if (!groupPaste && !target.mbFieldPasteAllowed()) {
        gGLOB_ShowMessage(2, 17, platform::BoxStyle::Exclamation);
        return false;
    }
    if (groupPaste) {
        const int depth =
            std::max_element(elements.begin(), elements.end(), [](const Staged& a, const Staged& b) {
                return a.groupDepth < b.groupDepth;
            })->groupDepth;
        if (target.miPastedGroupLevel() + depth > kMaxGroupLevel) {
            reject(QStringLiteral("its groups would stand deeper than level %1").arg(kMaxGroupLevel));
            return false;
        }
    }

    // The links, the field order and the virtual groups follow the tree before new records join.
    gPTR_RebuildPointers();
    const QString key = mCLIP_FormKey();
    mbSamePackage = msStagedFormKey.left(2) == key.left(2);
    mbSameForm = msStagedFormKey == key;
    mlGroupBase = mCLIP_HighestIndex(QStringLiteral("group"));
    mlOmodBase = mCLIP_HighestIndex(QStringLiteral("nOmod"));
    if (!fitsTheForm(elements, why)) {
        reject(why);
        return false;
    }

    RecordsBefore before;
    // Takes back every record the paste made, then says why; the links, the field order and the
    // virtual groups follow the tree as it stood before.
    const auto takeBack = [&before](const QString& reason) {
        before.restore();
        gPTR_RebuildPointers();
        reject(reason);
        return false;
    };
    const int32_t groups =
        int32_t(std::count_if(elements.begin(), elements.end(), [](const Staged& s) { return s.group; }));
    const int32_t fields = int32_t(elements.size()) - groups;
    if (int32_t(gaGroups.size()) - 1 < mlGroupBase + groups)
        gGLOB_AddFreeGroupSlots(mlGroupBase + groups + 1 - int32_t(gaGroups.size()));
    // Spare slots beyond the pasted ones keep the last paste from running the slots short.
    const int32_t freeNow = freeFieldSlotsInArray();
    if (freeNow < fields + kFieldSpareSlots) gGLOB_AddFreeFieldSlots(fields + kFieldSpareSlots - freeNow);
    int32_t freeFrom = 1;
    std::vector<int32_t> pastedFields;
    std::vector<bool> claimsTable;
    for (const Staged& s : elements) {
        if (s.group) {
            readGroupRecord(s);
            continue;
        }
        pastedFields.push_back(readFieldRecord(s, freeFrom));
        claimsTable.push_back(s.f.bIsTableField);
    }
    // A table field takes its domain from its table, as at every load. A field the text calls a
    // table field whose name names no column the server knows would be stored with its domain and
    // opened again with none: it is refused.
    if (std::any_of(pastedFields.begin(), pastedFields.end(),
                    [](int32_t f) { return !gaFields[size_t(f)].bTableFieldChecked; })) {
        // A call that failed says nothing of the columns: the paste cannot know which pasted field is
        // a table field, and no column is told missing. The call's own box has named what the server
        // said.
        if (gCALV_FillTableFieldData().read == DesignRead::Failed) {
            before.restore();
            gPTR_RebuildPointers();
            platform::dialogs().messageBox(
                QStringLiteral("The paste was refused: the server's call get.tablefield.set, which reads "
                               "the table columns of the pasted fields, failed.\r\nNothing was pasted. Paste "
                               "again once the server answers that call."),
                platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, kTitle);
            return false;
        }
    }
    for (size_t k = 0; k < pastedFields.size(); ++k) {
        const FieldDefinition& field = gaFields[size_t(pastedFields[k])];
        if (!claimsTable[k] || field.bIsTableField) continue;
        const QString name = field.sFieldName.trimmed();
        return takeBack(
            name.isEmpty()
                ? QStringLiteral("a table field has no field name")
                : QStringLiteral("the table field \"%1\" names no table column the server knows").arg(name));
    }
    // A pasted field names a domain the server knows: the load would warn of any other at every
    // opening. What a field links to its domain comes from the domain, as at every load, before the
    // placement is measured: the text's own values would be replaced when the form is opened again.
    // A domain a failed read left unread is marked, and the save asks again.
    (void)gCALV_FillDomainsQuietly();
    for (const int32_t f : pastedFields) {
        const FieldDefinition& field = gaFields[size_t(f)];
        if (field.sDomainPackage.isEmpty() || !gCALV_bIsUnknownDomain(field.nDomainIndex)) continue;
        const QString why =
            QStringLiteral("field \"%1\" names the domain \"%2\", which the server does not know")
                .arg(field.sFieldName.trimmed(), (field.sDomainPackage + field.sDomainCode).trimmed());
        return takeBack(why);
    }
    for (const int32_t f : pastedFields) gDD_SyncFieldWithDomain(f);

    if (groupPaste)
        target.mPasteGroups(mlFirstPastedIndex);
    else
        target.mPasteFields(mlFirstPastedIndex);
    if (!target.mbPastedPlacementFits(why)) {
        const QString top = groupPaste ? gaGroups[size_t(mlFirstPastedIndex)].sNodeKey
                                       : gaFields[size_t(mlFirstPastedIndex)].sNodeKey;
        if (!top.isEmpty()) target.mRemovePastedNodes(top);
        return takeBack(why);
    }
    (void)gCALV_FillEnumSets();
    gCALV_FillGroupLabels();
    gbModified = true;
    gGLOB_WriteLog(QStringLiteral("Structure pasted into tree"));
    return true;
}
