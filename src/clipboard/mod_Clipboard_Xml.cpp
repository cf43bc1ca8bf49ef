#include "clipboard/mod_Clipboard_Xml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global_State.h"
#include "server/mod_ZarnGlobal_Layouts.h"

QString msXmlText;
int miIndentLevel = 0;
QString msIndent;

namespace {

// Every value an escape of the text can produce, in the order the escape applies them; the
// unescape undoes them with the ampersand last, so that it gives back exactly the escaped text.
struct Entity {
    QStringView plain;
    QStringView escaped;
};
constexpr Entity kEntities[] = {
    {u"&", u"&amp;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u"'", u"&apos;"}, {u"\"", u"&quot;"}};

bool isBlank(QChar c) {
    return c == QLatin1Char(' ');
}

}  // namespace

namespace {

ClipId idOf(MemberLink link) {
    switch (link) {
        case MemberLink::Group:
            return ClipId::Group;
        case MemberLink::Field:
            return ClipId::Field;
        case MemberLink::None:
            break;
    }
    return ClipId::None;
}

// The tag is the member's name in lower case unless its row spells it otherwise.
template <class Record>
ClipRow<Record> rowOf(const RecordMember<Record>& member) {
    const QString tag =
        member.clipTag ? QString::fromLatin1(member.clipTag) : QString::fromLatin1(member.name).toLower();
    return {tag, member.pointer, idOf(member.link)};
}

template <class Record>
bool isStoredCopy(const RecordMember<Record>& member) {
    for (const RecordMember<Record>& other : gCALV_Members<Record>())
        if (other.stored.order != 0 && other.stored.copy == member.pointer) return true;
    return false;
}

// The rows of one place in the order their members' rows give; the orders run from 1 without a gap,
// so that two rows that claim one place or a place left out show at the first copy.
template <class Record>
std::vector<ClipRow<Record>> rowsAt(ClipPlace place) {
    std::vector<const RecordMember<Record>*> members;
    for (const RecordMember<Record>& member : gCALV_Members<Record>())
        if (member.clip == place) members.push_back(&member);
    std::ranges::sort(members, {}, &RecordMember<Record>::clipOrder);
    std::vector<ClipRow<Record>> rows;
    for (const RecordMember<Record>* member : members) {
        if (member->clipOrder != int(rows.size()) + 1)
            throw std::logic_error(std::string("clipboard order out of step at ") + member->name);
        rows.push_back(rowOf(*member));
    }
    return rows;
}

// The lines of the text in its order, then every member whose row says nothing of the clipboard: a
// member added to the record travels with it, after the lines that older texts hold.
template <class Record>
std::vector<ClipRow<Record>> rowsOf() {
    std::vector<ClipRow<Record>> rows = rowsAt<Record>(ClipPlace::Line);
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        if (member.clip != ClipPlace::After || isStoredCopy(member)) continue;
        ClipRow<Record> row = rowOf(member);
        row.optional = true;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

const std::vector<ClipRow<GroupDefinition>>& gCLIP_GroupRows() {
    static const std::vector<ClipRow<GroupDefinition>> rows = rowsOf<GroupDefinition>();
    return rows;
}

const std::vector<ClipRow<FieldDefinition>>& gCLIP_FieldRows() {
    static const std::vector<ClipRow<FieldDefinition>> rows = rowsOf<FieldDefinition>();
    return rows;
}

// The positions the alignment computes: only the debug view writes them.
const std::vector<ClipRow<FieldDefinition>>& gCLIP_FieldPositionRows() {
    static const std::vector<ClipRow<FieldDefinition>> rows = rowsAt<FieldDefinition>(ClipPlace::Position);
    return rows;
}

// ---- Writer ------------------------------------------------------------------------------------------

QString mCLIP_OpenTag(QStringView name) {
    return QLatin1Char('<') + name.toString() + QLatin1Char('>');
}

QString mCLIP_CloseTag(QStringView name) {
    return QStringLiteral("</") + name.toString() + QLatin1Char('>');
}

void mCLIP_ChangeIndent(bool bDeeper) {
    miIndentLevel += bDeeper ? 1 : -1;
    if (miIndentLevel < 0) miIndentLevel = 0;
    msIndent = QString(miIndentLevel, QLatin1Char('\t'));
}

QString mCLIP_NumberText(int64_t value) {
    const QString digits = QString::number(value);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

QString mCLIP_PropertyElement(QStringView tag, const ClipValue& value) {
    return mCLIP_PropertyLine(msIndent, tag, value);
}

QString mCLIP_ValueText(const ClipValue& value) {
    QString text;
    if (const bool* b = std::get_if<bool>(&value)) {
        text = *b ? QStringLiteral("True") : QStringLiteral("False");
    } else if (const int64_t* n = std::get_if<int64_t>(&value)) {
        text = mCLIP_NumberText(*n);
    } else if (const QString* s = std::get_if<QString>(&value)) {
        text = *s;
        mCLIP_EscapeXml(text);
    }
    return text;
}

QString mCLIP_PropertyLine(QStringView indent, QStringView tag, const ClipValue& value) {
    const QString text = mCLIP_ValueText(value);
    QString line;
    line.reserve(indent.size() + 2 * tag.size() + text.size() + 7);
    line += indent;
    line += QLatin1Char('<');
    line += tag;
    line += QLatin1Char('>');
    line += text;
    line += QLatin1String("</");
    line += tag;
    line += QLatin1Char('>');
    line += kClipCrLf;
    return line;
}

QString mCLIP_FormKey() {
    const auto fixed = [](const QString& value, qsizetype width) {
        return value.leftJustified(width, QLatin1Char(' '));
    };
    return fixed(gsPackage, 2) + fixed(gsVersion, 4) + fixed(gsRelease, 2) + fixed(gsCustomization, 4) +
           fixed(gsModule, 3) + gsFormCode.trimmed();
}

QString mCLIP_HeaderXml() {
    QString text = msIndent + mCLIP_OpenTag(u"header") + kClipCrLf;
    mCLIP_ChangeIndent(true);
    text += mCLIP_PropertyElement(u"cvr_id", int64_t(0));
    text += mCLIP_PropertyElement(u"key306", mCLIP_FormKey());
    mCLIP_ChangeIndent(false);
    text += msIndent + mCLIP_CloseTag(u"header") + kClipCrLf;
    return text;
}

void mCLIP_ReplaceText(QString& text, QStringView find, QStringView replacement) {
    if (find.isEmpty()) return;
    // QString::replace goes on after each inserted replacement, never into it.
    text.replace(find.toString(), replacement.toString(), Qt::CaseSensitive);
}

void mCLIP_EscapeXml(QString& text) {
    for (const Entity& e : kEntities) mCLIP_ReplaceText(text, e.plain, e.escaped);
}

void mCLIP_UnescapeXml(QString& text) {
    if (!text.contains(QLatin1Char('&'))) return;
    for (int i = 1; i < int(std::size(kEntities)); ++i)
        mCLIP_ReplaceText(text, kEntities[i].escaped, kEntities[i].plain);
    mCLIP_ReplaceText(text, kEntities[0].escaped, kEntities[0].plain);
}

// ---- Reader ------------------------------------------------------------------------------------------

std::optional<QString> mCLIP_GetElementText(const QString& text, QStringView tag, qsizetype from,
                                            qsizetype to) {
    if (to < 0 || to > text.size()) to = text.size();
    if (from < 0 || from > to) return std::nullopt;
    const QStringView range = QStringView(text).mid(from, to - from);
    const QString open = mCLIP_OpenTag(tag);
    const qsizetype o = range.indexOf(open);
    const qsizetype c = range.indexOf(mCLIP_CloseTag(tag));
    if (o < 0 || c < 0 || c < o + open.size()) return std::nullopt;
    QString value = range.mid(o + open.size(), c - o - open.size()).toString();
    mCLIP_UnescapeXml(value);
    return value;
}

std::optional<int64_t> mCLIP_ReadNumber(QStringView text) {
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i])) ++i;
    while (end > i && isBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Eighteen digits always fit 64 bits; more are refused rather than wrapped.
    if (i == end || end - i > 18) return std::nullopt;
    int64_t value = 0;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

// ---- Limits ---------------------------------------------------------------------------------------------

namespace {

// A column of the catalogue by its layout and name: its width, declared as the layouts declare it.
ClipLimit catalogueColumn(const char* table, const char* column) {
    for (const TableLayout& layout : gZGLOB_LayoutCatalogue()) {
        if (layout.name != QLatin1String(table)) continue;
        for (const LayoutColumn& c : layout.columns)
            if (c.name == QLatin1String(column))
                return {gZGLOB_ColumnWidth(table, column, c.length, c.dataType == kDataTypeMultibyte),
                        QLatin1String(table) + QLatin1Char('.') + QLatin1String(column)};
    }
    return {};
}

// The texts a copy carries that the design tables do not keep: the editor fetches them, and they are
// never longer than the column they come from.
ClipLimit fetchedTextLimit(const QString& tag) {
    if (tag == QLatin1String("slabeldescso") || tag == QLatin1String("slabeldescmo"))
        return catalogueColumn("labelset", "desc");
    if (tag == QLatin1String("stabledefault")) return catalogueColumn("tabelveldset", "iniv");
    return {};
}

}  // namespace

template <class Record>
ClipLimit mCLIP_RowLimit(const ClipRow<Record>& row) {
    constexpr qsizetype kBooleanWord = 5;    // "False"
    constexpr qsizetype kNumberPlaces = 20;  // a sign or blank and the 19 digits of 64 bits
    if (std::holds_alternative<bool Record::*>(row.member)) return {kBooleanWord, {}};
    if (!std::holds_alternative<QString Record::*>(row.member)) return {kNumberPlaces, {}};
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        if (member.pointer != row.member) continue;
        ClipLimit widest;
        for (const MemberColumn& c : member.columns) {
            if (!c.stored()) continue;
            const qsizetype width = gZGLOB_ColumnWidth(c.table, c.column, c.length, c.multibyte);
            if (width > widest.characters)
                widest = {width, QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column)};
        }
        if (widest.characters > 0) return widest;
    }
    return fetchedTextLimit(row.tag);
}

template ClipLimit mCLIP_RowLimit<GroupDefinition>(const ClipRow<GroupDefinition>&);
template ClipLimit mCLIP_RowLimit<FieldDefinition>(const ClipRow<FieldDefinition>&);

qsizetype mCLIP_FormKeyLimit() {
    // The blank-padded package, version, release, customization and module, then the form code.
    constexpr qsizetype kFixedPart = 2 + 4 + 2 + 4 + 3;
    return kFixedPart + catalogueColumn("qxlmd300", "cfrm").characters;
}

qsizetype mCLIP_UnescapedLength(QStringView escaped) {
    // The unescape turns each entity into one character, and no entity can overlap another or be
    // made by the unescape.
    qsizetype length = escaped.size();
    if (escaped.contains(QLatin1Char('&')))
        for (const Entity& e : kEntities) length -= escaped.count(e.escaped) * (e.escaped.size() - 1);
    return length;
}

// ---- Check value ---------------------------------------------------------------------------------------

std::optional<int64_t> mCLIP_ExpectedCheckValue(const QString& text) {
    const QString open = mCLIP_OpenTag(u"definition");
    const qsizetype o = text.indexOf(open);
    const qsizetype c = text.indexOf(mCLIP_CloseTag(u"definition"));
    if (o < 0 || c < o + open.size()) return std::nullopt;
    const QStringView content = QStringView(text).mid(o + open.size(), c - o - open.size());
    if (content.isEmpty()) return std::nullopt;
    return int64_t(mCLIP_UnescapedLength(content)) * kClipCheckMultiplier;
}

bool mCLIP_CheckValueMatches(const QString& text) {
    const QString open = mCLIP_OpenTag(u"cvr_id");
    const qsizetype o = text.indexOf(open);
    const qsizetype c = text.indexOf(mCLIP_CloseTag(u"cvr_id"));
    // Eleven characters hold every 32-bit number with its sign or blank.
    if (o < 0 || c < o + open.size() || c - o - open.size() > 11) return false;
    const std::optional<int64_t> value =
        mCLIP_ReadNumber(QStringView(text).mid(o + open.size(), c - o - open.size()));
    if (!value || !std::in_range<int32_t>(*value)) return false;
    const std::optional<int64_t> expected = mCLIP_ExpectedCheckValue(text);
    return expected && *expected == *value;
}

void mCLIP_StampCheckValue() {
    const int64_t value = mCLIP_ExpectedCheckValue(msXmlText).value_or(0);
    const QString open = mCLIP_OpenTag(u"cvr_id");
    const qsizetype o = msXmlText.indexOf(open);
    const qsizetype c = msXmlText.indexOf(mCLIP_CloseTag(u"cvr_id"));
    if (o < 0 || c < o + open.size()) return;
    msXmlText.replace(o + open.size(), c - o - open.size(), mCLIP_NumberText(value));
}
