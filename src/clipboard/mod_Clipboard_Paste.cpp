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
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignDefinitions_Check.h"

QString msClipboardText;
bool mbSamePackage = false;
bool mbSameForm = false;
int32_t mlGroupBase = 0;
int32_t mlOmodBase = 0;
QString msFirstPastedKind;
int32_t mlFirstPastedIndex = 0;

namespace {

const QString kTitle = QStringLiteral("Calvoro");
// Larger than the text of every field a form can hold, small enough to refuse a flood at once.
constexpr qsizetype kMaxTextLength = qsizetype(64) * 1024 * 1024;
// Deeper than any design can be: follow-up chains nest fields, and the tree walks recurse.
constexpr int kMaxNesting = 4096;
constexpr int32_t kMaxId = std::numeric_limits<int16_t>::max();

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

struct Token {
    bool closing = false;
    QStringView name;
    qsizetype begin = 0;  // position of '<'
    qsizetype end = 0;    // position after '>'
};

// The property elements of one groupprops, fieldprops or header element: for each name the first
// opening and the first closing tag inside it.
class Properties {
  public:
    Properties(const QString& text, const std::vector<Token>& tokens, int first, int last)
        : text_(text), tokens_(tokens) {
        for (int t = first; t < last; ++t) {
            QHash<QStringView, int>& seen = tokens[size_t(t)].closing ? closes_ : opens_;
            if (!seen.contains(tokens[size_t(t)].name)) seen.insert(tokens[size_t(t)].name, t);
        }
    }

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
                    if (!value && row.optional) return true;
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

// Reads the text into staged elements and checks its shape: the elements nest as the copy writes
// them and every link says what the nesting says.
class StructureReader {
  public:
    explicit StructureReader(const QString& text) : text_(text) {}

    bool read() { return tokenize() && readBody() && checkLinks(); }

    QString error;
    QString formKey;
    std::vector<Staged> elements;

  private:
    bool fail(const QString& why) {
        if (error.isEmpty()) error = why;
        return false;
    }

    bool tokenize() {
        if (text_.size() > kMaxTextLength) return fail(QStringLiteral("the text is too long"));
        qsizetype pos = 0;
        // The prolog, when there is one, opens the text.
        if (text_.startsWith(QLatin1String("<?xml")) && text_.size() > 5 && isXmlSpace(text_[5])) {
            const qsizetype end = text_.indexOf(QLatin1String("?>"));
            if (end < 0) return fail(QStringLiteral("the prolog is not closed"));
            pos = end + 2;
        }
        const QStringView all(text_);
        while (pos < text_.size()) {
            const qsizetype lt = text_.indexOf(QLatin1Char('<'), pos);
            const qsizetype stop = lt < 0 ? text_.size() : lt;
            if (all.mid(pos, stop - pos).contains(QLatin1Char('>')))
                return fail(QStringLiteral("a '>' stands outside a tag"));
            if (lt < 0) break;
            const qsizetype gt = text_.indexOf(QLatin1Char('>'), lt + 1);
            if (gt < 0) return fail(QStringLiteral("a tag is not closed"));
            Token token;
            token.begin = lt;
            token.end = gt + 1;
            QStringView name = all.mid(lt + 1, gt - lt - 1);
            if (name.startsWith(QLatin1Char('/'))) {
                token.closing = true;
                name = name.mid(1);
            }
            if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isNameChar))
                return fail(QStringLiteral("unexpected markup \"%1\"")
                                .arg(all.mid(lt, std::min<qsizetype>(gt + 1 - lt, 40))));
            token.name = name;
            tokens_.push_back(token);
            pos = gt + 1;
        }
        return true;
    }

    // Only white space may stand between the structural tags.
    bool gapIsBlank(int t) const {
        const qsizetype from = t == 0 ? prologEnd() : tokens_[size_t(t - 1)].end;
        const qsizetype to = t < int(tokens_.size()) ? tokens_[size_t(t)].begin : text_.size();
        const QStringView gap = QStringView(text_).mid(from, to - from);
        return std::all_of(gap.begin(), gap.end(), isXmlSpace);
    }
    qsizetype prologEnd() const {
        if (!text_.startsWith(QLatin1String("<?xml"))) return 0;
        return text_.indexOf(QLatin1String("?>")) + 2;
    }

    bool at(bool closing, QStringView name) const {
        return t_ < int(tokens_.size()) && tokens_[size_t(t_)].closing == closing &&
               tokens_[size_t(t_)].name == name;
    }

    bool expect(bool closing, QStringView name, bool blankBefore = true) {
        if (!at(closing, name))
            return fail(
                QStringLiteral("<%1%2> is missing where it belongs").arg(closing ? "/" : "").arg(name));
        if (blankBefore && !gapIsBlank(t_)) return fail(QStringLiteral("text stands outside the elements"));
        ++t_;
        return true;
    }

    // From just after an opening tag to its closing tag: the property elements between them.
    bool readProperties(QStringView closeName, int& first, int& last) {
        first = t_;
        while (t_ < int(tokens_.size()) && !at(true, closeName)) {
            if (isStructuralName(tokens_[size_t(t_)].name))
                return fail(
                    QStringLiteral("<%1> stands inside the properties").arg(tokens_[size_t(t_)].name));
            ++t_;
        }
        last = t_;
        return expect(true, closeName, false);
    }

    bool readBody() {
        if (!expect(false, u"body") || !expect(false, u"header")) return false;
        int first = 0, last = 0;
        if (!readProperties(u"header", first, last)) return false;
        const Properties header(text_, tokens_, first, last);
        formKey = header.value(u"key306", error).value_or(QString());
        if (!error.isEmpty()) return false;
        if (!expect(false, u"definition")) return false;
        if (at(false, u"group") || at(false, u"field")) {
            if (!readElement(-1, 0)) return false;
        } else {
            return fail(QStringLiteral("the definition holds no group and no field"));
        }
        if (!expect(true, u"definition") || !expect(true, u"body")) return false;
        if (t_ != int(tokens_.size()) || !gapIsBlank(t_)) return fail(QStringLiteral("text follows </body>"));
        return true;
    }

    bool readElement(int parent, int nesting) {
        if (nesting > kMaxNesting) return fail(QStringLiteral("the elements nest too deeply"));
        const bool group = at(false, u"group");
        const QStringView name = group ? QStringView(u"group") : QStringView(u"field");
        const QStringView propsName = group ? QStringView(u"groupprops") : QStringView(u"fieldprops");
        if (!expect(false, name) || !expect(false, propsName)) return false;
        const int index = int(elements.size());
        elements.emplace_back();
        elements.back().group = group;
        elements.back().parent = parent;
        if (parent >= 0) elements[size_t(parent)].children.push_back(index);
        int first = 0, last = 0;
        if (!readProperties(propsName, first, last)) return false;
        const Properties props(text_, tokens_, first, last);
        Staged& staged = elements[size_t(index)];
        if (group ? !readRows(props, gCLIP_GroupRows(), staged.g, error)
                  : !readRows(props, gCLIP_FieldRows(), staged.f, error))
            return fail(error);
        if (group) {
            const int above = parent >= 0 ? elements[size_t(parent)].groupDepth : -1;
            staged.groupDepth = staged.g.bVirtualGroup ? std::max(above, 0) : above + 1;
        }
        while (true) {
            if (at(true, name)) break;
            if (at(false, u"field") || (group && at(false, u"group"))) {
                if (!readElement(index, nesting + 1)) return false;
                continue;
            }
            return fail(QStringLiteral("</%1> is missing where it belongs").arg(name));
        }
        return expect(true, name);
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
    std::vector<Token> tokens_;
    int t_ = 0;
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
    f.sNodeKey.clear();
    if (!f.sInpRefExpr.isEmpty() || !f.sDefaultValue.isEmpty()) f.bChanged302 = true;
    if (!mbSamePackage) {
        f.sLabelCode.clear();
        f.sLabelDescSO.clear();
        f.sLabelDescMO.clear();
    }
    if (!mbSameForm) f.bDocuAvailable = f.bDocuChecked = false;
    gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, i, 0});
    if (!f.sDomainCode.isEmpty()) gCALV_iRefreshDomainIndex(i, f.sDomainPackage + f.sDomainCode);
    return i;
}

// The records as they stood before the paste made its own: a paste the form cannot hold whole is
// taken back whole, so that nothing of it is stored by a later save.
struct RecordsBefore {
    std::vector<GroupDefinition> groups = gaGroups;
    std::vector<FieldDefinition> fields = gaFields;
    std::vector<FieldOrderEntry> order = gaFieldOrder;
    int16_t fieldCount = giNrOfFields;

    void restore() {
        gaGroups = std::move(groups);
        gaFields = std::move(fields);
        gaFieldOrder = std::move(order);
        giNrOfFields = fieldCount;
    }
};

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
    return text.size() <= kMaxTextLength && mCLIP_CheckValueMatches(text);
}

bool mCLIP_ParseClipboardText(const QString& text, QString& why) {
    maStaged.clear();
    msStagedFormKey.clear();
    if (text.size() > kMaxTextLength || !mCLIP_CheckValueMatches(text)) {
        why = QStringLiteral("its check value does not match");
        return false;
    }
    StructureReader reader(text);
    if (!reader.read()) {
        why = reader.error;
        return false;
    }
    for (const Staged& staged : reader.elements)
        if (staged.group
                ? !valuesFit(gCLIP_GroupRows(), staged.g,
                             QStringLiteral("the group \"%1\"").arg(staged.g.sLabelCode.trimmed()), why)
                : !valuesFit(gCLIP_FieldRows(), staged.f,
                             QStringLiteral("the field \"%1\"").arg(staged.f.sFieldName.trimmed()), why))
            return false;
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
    for (const Staged& s : elements) {
        if (s.group)
            readGroupRecord(s);
        else
            pastedFields.push_back(readFieldRecord(s, freeFrom));
    }
    // A pasted field names a domain the server knows: the load would warn of any other at every
    // opening. What a field links to its domain comes from the domain, as at every load, before the
    // placement is measured: the text's own values would be replaced when the form is opened again.
    gCALV_FillDomainsQuietly();
    for (const int32_t f : pastedFields) {
        const FieldDefinition& field = gaFields[size_t(f)];
        if (field.sDomainCode.isEmpty() || !gCALV_bIsUnknownDomain(field.nDomainIndex)) continue;
        const QString why =
            QStringLiteral("field \"%1\" names the domain \"%2\", which the server does not know")
                .arg(field.sFieldName.trimmed(), (field.sDomainPackage + field.sDomainCode).trimmed());
        before.restore();
        gPTR_RebuildPointers();
        reject(why);
        return false;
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
        before.restore();
        // The links, the field order and the virtual groups follow the tree as it stood before.
        gPTR_RebuildPointers();
        reject(why);
        return false;
    }
    gCALV_FillEnumSets();
    gCALV_FillGroupLabels();
    gbModified = true;
    gGLOB_WriteLog(QStringLiteral("Structure pasted into tree"));
    return true;
}
