#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <variant>

#include "BenchForm.h"
#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/DesignTree.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_DesignDefinitions_Check.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

// A subtree of 20 groups holding n fields copied from a form of 2,000 fields and pasted back into
// it: the copy (links rebuilt from the tree, the text written), the parse of the text, and the
// paste (links rebuilt, records made, look-ups; the window's nodes are not part of it). Each takes
// turns with its floor, the same amount of work done directly.
namespace {

constexpr int kSubGroups = 20;
constexpr int kFormFields = 2000;
constexpr int kFieldsPerOtherGroup = 20;

class TextClipboard : public platform::Clipboard {
  public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }

  private:
    QString text_;
};

struct NoNodes : ClipboardPasteTarget {
    bool mbFieldPasteAllowed() override { return true; }
    int miPastedGroupLevel() override { return 1; }
    void mPasteGroups(int) override {}
    void mPasteFields(int) override {}
    bool mbPastedPlacementFits(QString&) override { return true; }
    void mRemovePastedNodes(const QString&) override {}
};

// The form: group 1 holds 20 sub-groups of subtreeFields fields in all; the other fields of the
// 2,000 stand in groups of 20 under the root. Records and tree are built together.
struct Form {
    DesignTree tree;
    std::vector<GroupDefinition> groups;
    std::vector<FieldDefinition> fields;
    std::vector<FieldOrderEntry> order;
    int16_t nrOfFields = 0;

    explicit Form(int subtreeFields) {
        gGLOB_InitGlobalArrays();
        gPTR_Bindings().designTree = &tree;
        int g = 0;
        int f = 0;
        const auto addGroup = [&](DesignNode parent) {
            if (size_t(g) >= gaGroups.size()) gGLOB_AddFreeGroupSlots(1);
            GroupDefinition& group = gaGroups[size_t(g)];
            gCALV_InitGroupRecord(g);
            group.sLabelCode = QStringLiteral("tcgroup%1").arg(g);
            const QString key = QStringLiteral("g_%1").arg(g);
            group.sNodeKey = key;
            ++g;
            return tree.add(parent, parent ? TreeRelation::Child : TreeRelation::Last, key, key).node;
        };
        const auto addField = [&](DesignNode parent) {
            ++f;
            gGLOB_AddFreeFieldSlots(1);
            gCALV_InitFieldRecord(f);
            FieldDefinition& field = gaFields[size_t(f)];
            field.nOmod = int16_t(f * 10);
            field.sFieldName = QStringLiteral("tcdem001.f%1").arg(f);
            field.sLabelCode = field.sFieldName;
            field.sLabelDescSO = QStringLiteral("Field & label %1").arg(f);
            const QString key = QStringLiteral("f_%1").arg(f);
            field.sNodeKey = key;
            tree.add(parent, TreeRelation::Child, key, key);
        };
        const DesignNode root = addGroup({});
        const DesignNode top = addGroup(root);
        gaGroups[0].iNrOfSubGroups = 1;
        for (int s = 0; s < kSubGroups; ++s) {
            const DesignNode sub = addGroup(top);
            for (int k = 0; k < subtreeFields / kSubGroups; ++k) addField(sub);
        }
        gaGroups[1].iNrOfSubGroups = kSubGroups;
        while (f < kFormFields) {
            const DesignNode other = addGroup(root);
            ++gaGroups[0].iNrOfSubGroups;
            for (int k = 0; k < kFieldsPerOtherGroup && f < kFormFields; ++k) addField(other);
        }
        giNrOfFields = int16_t(f);
        gGLOB_AddFreeFieldSlots(kFieldSpareSlots);
        gPTR_RebuildPointers();
        groups = gaGroups;
        fields = gaFields;
        order = gaFieldOrder;
        nrOfFields = giNrOfFields;
    }
    void restore() const {
        gaGroups = groups;
        gaFields = fields;
        gaFieldOrder = order;
        giNrOfFields = nrOfFields;
    }
};

struct Setup {
    QTemporaryDir dir;
    Setup() {
        platform::install(std::make_unique<bench::SilentDialogs>());
        platform::install(std::make_unique<TextClipboard>());
        gGLOB_SetMessageHandler(
            [](int, int, int, const QString&, const QString&, const QString&) { return 1; });
        gsPackage = "tc";
        gsModule = "dem";
        gsFormCode = "1900m0001";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
        giLengthFactor = 1;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        devserver::createDatabase(path);
        gZGLOB_InitTableLayouts();
        // What the main window binds at start-up: the form's view count, and a group's tree text.
        gCALV_Bindings().isOneViewForm = gZGLOB_IsOneViewForm;
        gCALV_LookupBindings().groupNodeText = [](int32_t g) { return gaGroups[size_t(g)].sLabelCode; };
        goZarnObject = std::make_unique<devserver::InProcessAutomation>(
            path, devserver::ServerOptions{.testMode = true});
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Floor: a text of the same lines written straight from the records, without links or ids.
void copyDirectly(int fields) {
    QString text;
    for (int f = 1; f <= fields; ++f) {
        const FieldDefinition& field = gaFields[size_t(f)];
        for (int line = 0; line < 62; ++line)
            text += QStringLiteral("\t\t\t\t\t<sfieldname>") + field.sFieldName +
                    QStringLiteral("</sfieldname>\r\n");
    }
    platform::clipboard().setText(text);
    benchmark::DoNotOptimize(text.size());
}

void BM_CopySubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    const int fields = int(state.range(0));
    for (auto _ : state) {
        gCLIP_CopyStructure(QStringLiteral("g_1"), true);
        state.counters["chars"] = double(platform::clipboard().text().size());
        bench::report(state, bench::interleaved(
                                 9, [] { gCLIP_CopyStructure(QStringLiteral("g_1"), true); },
                                 [&] { copyDirectly(fields); }));
    }
}

// The members a text carries but for the ids, as the paste checks them: indexed like the member table.
template <class Record>
const std::vector<bool>& carriedMembers(const std::vector<ClipRow<Record>>& rows) {
    static const std::vector<bool> carried = [&] {
        const auto members = gCALV_Members<Record>();
        std::vector<bool> v(members.size(), false);
        for (size_t m = 0; m < members.size(); ++m)
            for (const ClipRow<Record>& row : rows)
                if (row.id == ClipId::None && row.member == members[m].pointer) v[m] = true;
        return v;
    }();
    return carried;
}

// The value of one property line put into its record member, as the paste converts it, checked
// as it is read: a Boolean spelled True or False, a whole number as the copy spells it (a blank or a
// minus, then digits without a leading zero) within its member's range, a text whose markup
// characters are all written as entities, its blanks at the end dropped as the load drops them.
template <class Record>
bool putValue(const ClipRow<Record>& row, Record& record, QStringView value, qint64& entityExcess) {
    return std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (value != u"True" && value != u"False") return false;
                record.*member = value == u"True";
            } else if constexpr (std::is_same_v<T, QString>) {
                bool escaped = false;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    const QChar c = value[i];
                    if (c == u'\'' || c == u'"' || c == u'>' || c == u'<') return false;
                    if (c == u'&') {
                        const QStringView rest = value.mid(i);
                        qsizetype length = 0;
                        for (const QStringView entity : {u"&amp;", u"&lt;", u"&gt;", u"&apos;", u"&quot;"})
                            if (rest.startsWith(entity)) length = entity.size();
                        if (length == 0) return false;
                        entityExcess += length - 1;
                        escaped = true;
                    }
                }
                QString text = value.toString();
                if (escaped) mCLIP_UnescapeXml(text);
                qsizetype end = text.size();
                while (end > 0 && text[end - 1] == u' ') --end;
                text.truncate(end);
                record.*member = std::move(text);
            } else {
                if (value.size() < 2 || value.size() > 19 || (value[0] != u' ' && value[0] != u'-') ||
                    (value[1] == u'0' && value.size() > 2))
                    return false;
                int64_t n = 0;
                for (qsizetype i = 1; i < value.size(); ++i) {
                    if (value[i] < u'0' || value[i] > u'9') return false;
                    n = n * 10 + (value[i].unicode() - u'0');
                }
                if (value[0] == u'-') n = -n;
                if (!std::in_range<T>(n) || (row.id != ClipId::None && n < 0) || (value[0] == u'-' && n == 0))
                    return false;
                record.*member = static_cast<T>(n);
            }
            return true;
        },
        row.member);
}

// One pass over the text from tag to tag: every line laid out as the copy writes it (a line break,
// one tab a depth), every property of its record in the copy's order and closed right after its
// value, every value read, checked and converted into a group or field record, and the form key and
// check value of the header; then the check value against the definition's length, the records'
// values by the store's own check, and the links against the nesting. `ok` is false at the first
// thing that is not as a copy writes it.
struct DirectParse {
    QString formKey;
    std::vector<GroupDefinition> groups;
    std::vector<FieldDefinition> fields;
    bool ok = false;

    // An element of the text: a group or field record and the elements directly inside it.
    struct Element {
        bool group = false;
        int record = 0;
        std::vector<int> children;
    };
    std::vector<Element> elements;

    bool fail() { return ok = false; }

    bool read(const QString& text) {
        groups.clear();
        fields.clear();
        elements.clear();
        formKey.clear();
        ok = true;
        const QStringView all(text);
        if (text.size() > kClipMaxTextLength || !text.startsWith(kClipProlog + kClipCrLf)) return fail();
        // No character a text cannot hold: an unpaired surrogate, or the stand-in for bytes that were
        // no UTF-8.
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QChar c = all[i];
            if (c.isHighSurrogate() && i + 1 < all.size() && all[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate() || c == QChar::ReplacementCharacter)
                return fail();
        }
        enum { Outside, Header, Group, Field } in = Outside;
        const auto& groupRows = gCLIP_GroupRows();
        const auto& fieldRows = gCLIP_FieldRows();
        size_t row = 0;
        int depth = 0;
        std::vector<int> open;  // the group and field elements the current tag stands in
        qint64 checkValue = -1, entityExcess = 0;
        qsizetype definitionFrom = -1, definitionTo = -1;
        qsizetype pos = kClipProlog.size();
        const auto gapIs = [&](qsizetype to, int tabs) {
            if (to - pos != 2 + tabs || all[pos] != u'\r' || all[pos + 1] != u'\n') return false;
            for (qsizetype i = pos + 2; i < to; ++i)
                if (all[i] != u'\t') return false;
            return true;
        };
        while (pos < all.size()) {
            const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
            if (lt < 0) return fail();
            const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
            if (gt < 0) return fail();
            const QStringView name = all.mid(lt + 1, gt - lt - 1);
            if (name.startsWith(u'/')) {
                // The end of a structural element, a line of its own one depth out.
                const QStringView closed = name.mid(1);
                if (!gapIs(lt, --depth) || depth < 0) return fail();
                if (closed == u"group" || closed == u"field") open.pop_back();
                if (closed == u"definition") definitionTo = lt;
                in = Outside;
                pos = gt + 1;
                if (closed == u"body") break;
                continue;
            }
            if (!gapIs(lt, depth)) return fail();
            pos = gt + 1;
            if (in == Outside) {
                const bool group = name == u"group";
                if (group || name == u"field") {
                    const int index = int(elements.size());
                    if (!open.empty()) elements[size_t(open.back())].children.push_back(index);
                    elements.push_back({group, int(group ? groups.size() : fields.size()), {}});
                    open.push_back(index);
                } else if (name == u"groupprops") {
                    groups.emplace_back();
                    in = Group;
                    row = 0;
                } else if (name == u"fieldprops") {
                    fields.emplace_back();
                    in = Field;
                    row = 0;
                } else if (name == u"header") {
                    in = Header;
                } else if (name == u"definition") {
                    definitionFrom = pos;
                } else if (name != u"body") {
                    return fail();
                }
                ++depth;
                continue;
            }
            // A property line: its value, then its own closing tag.
            const qsizetype end = text.indexOf(QLatin1Char('<'), pos);
            const qsizetype closeEnd = end + name.size() + 3;
            if (end < 0 || closeEnd > all.size() || all.mid(end, 2) != u"</" ||
                all.mid(end + 2, name.size()) != name || all[closeEnd - 1] != u'>')
                return fail();
            const QStringView value = all.mid(pos, end - pos);
            pos = end + name.size() + 3;
            if (in == Header) {
                if (name == u"key306") {
                    formKey = value.toString();
                    mCLIP_UnescapeXml(formKey);
                } else if (name == u"cvr_id") {
                    checkValue = mCLIP_ReadNumber(value).value_or(-1);
                }
                continue;
            }
            const auto take = [&](const auto& rows, auto& record) {
                while (row < rows.size() && rows[row].optional && rows[row].tag != name) ++row;
                if (row == rows.size() || rows[row].tag != name) return false;
                return putValue(rows[row++], record, value, entityExcess);
            };
            if (!(in == Group ? take(groupRows, groups.back()) : take(fieldRows, fields.back())))
                return fail();
        }
        if (pos != all.size() || depth != 0 || elements.empty() || definitionTo < definitionFrom)
            return fail();
        // The check value: the definition's length with every entity counted as one character.
        if (checkValue != (definitionTo - definitionFrom - entityExcess) * kClipCheckMultiplier)
            return fail();
        ValueFault fault;
        const RecordMember<GroupDefinition>* firstGroup = gCALV_Members<GroupDefinition>().data();
        const RecordMember<FieldDefinition>* firstField = gCALV_Members<FieldDefinition>().data();
        for (const GroupDefinition& g : groups)
            if (!gDD_CheckValues<GroupDefinition>(g, fault, [&](const RecordMember<GroupDefinition>& m) {
                    return carriedMembers(groupRows)[size_t(&m - firstGroup)];
                }))
                return fail();
        for (FieldDefinition f : fields) {
            f.bIsTableField = false;
            if (!gDD_CheckValues<FieldDefinition>(f, fault, [&](const RecordMember<FieldDefinition>& m) {
                    return carriedMembers(fieldRows)[size_t(&m - firstField)];
                }))
                return fail();
        }
        return linksMatch() || fail();
    }

    // The links say what the nesting says: group numbers 1 to n once each, the copied group linked to
    // nothing outside, order numbers unique, and every element's first child, next sibling and parent.
    bool linksMatch() {
        const Element& top = elements.front();
        std::vector<bool> seen(groups.size() + 1, false);
        for (const GroupDefinition& g : groups) {
            if (g.Grpi < 1 || size_t(g.Grpi) > groups.size() || seen[size_t(g.Grpi)]) return false;
            seen[size_t(g.Grpi)] = true;
        }
        if (top.group) {
            const GroupDefinition& g = groups[size_t(top.record)];
            if (g.lParentGroup || g.lPreviousGroup || g.lNextGroup || g.bVirtualGroup) return false;
        } else {
            for (const FieldDefinition& f : fields)
                if (f.Grpi != fields[size_t(top.record)].Grpi) return false;
        }
        QSet<int> omods;
        for (const FieldDefinition& f : fields) {
            if (f.nOmod <= 0 || omods.contains(f.nOmod)) return false;
            omods.insert(f.nOmod);
        }
        for (const Element& e : elements) {
            std::vector<const GroupDefinition*> subGroups;
            std::vector<const FieldDefinition*> subFields;
            for (const int c : e.children) {
                const Element& child = elements[size_t(c)];
                if (child.group)
                    subGroups.push_back(&groups[size_t(child.record)]);
                else
                    subFields.push_back(&fields[size_t(child.record)]);
            }
            const int firstField = subFields.empty() ? 0 : subFields.front()->nOmod;
            int parentOmod = 0;
            int16_t grpi = 0;
            if (e.group) {
                const GroupDefinition& g = groups[size_t(e.record)];
                if (g.bVirtualGroup && !subGroups.empty()) return false;
                if (g.lChildGroup != (subGroups.empty() ? 0 : subGroups.front()->Grpi) ||
                    g.lFirstField != firstField)
                    return false;
                for (size_t k = 0; k < subGroups.size(); ++k)
                    if (subGroups[k]->lParentGroup != g.Grpi ||
                        subGroups[k]->lPreviousGroup != (k == 0 ? 0 : subGroups[k - 1]->Grpi) ||
                        subGroups[k]->lNextGroup != (k + 1 == subGroups.size() ? 0 : subGroups[k + 1]->Grpi))
                        return false;
                grpi = g.Grpi;
            } else {
                const FieldDefinition& f = fields[size_t(e.record)];
                if (f.lChildField != firstField) return false;
                parentOmod = f.nOmod;
                grpi = f.Grpi;
            }
            for (size_t k = 0; k < subFields.size(); ++k)
                if (subFields[k]->Grpi != grpi || subFields[k]->lParentField != parentOmod ||
                    subFields[k]->lNextField != (k + 1 == subFields.size() ? 0 : subFields[k + 1]->nOmod))
                    return false;
        }
        return true;
    }
};

// Floor: the same text read into the same records directly, in one pass with the same checks of its
// layout, characters, check value, values and links.
void BM_ParseSubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    const QString text = platform::clipboard().text();
    DirectParse parse;
    QString why;
    if (!parse.read(text) || parse.fields.size() != size_t(state.range(0) / kSubGroups * kSubGroups))
        return state.SkipWithError("the floor did not read the copy");
    // The floor checks what the paste checks: it refuses what the paste refuses.
    const QString changed[] = {
        QString(text).replace(QStringLiteral("\r\n\t\t\t<groupprops>"),
                              QStringLiteral("\r\n\t\t<groupprops>")),
        QString(text).replace(QStringLiteral("> 1</"), QStringLiteral("> 01</")),
        QString(text).replace(QStringLiteral("Field &amp; label"), QStringLiteral("Field &amp label")),
        QString(text).replace(QStringLiteral("</definition>"), QStringLiteral(" </definition>"))};
    for (const QString& other : changed)
        if (other == text || mCLIP_ParseClipboardText(other, why) || parse.read(other))
            return state.SkipWithError("the floor does not refuse what the paste refuses");
    bool parsed = true;
    for (auto _ : state)
        bench::report(state, bench::interleaved(
                                 9, [&] { parsed = mCLIP_ParseClipboardText(text, why) && parsed; },
                                 [&] { parsed = parse.read(text) && parsed; }));
    if (!parsed) return state.SkipWithError(why.toUtf8().constData());
    state.counters["fields"] = double(parse.fields.size());
}

// The records a paste leaves, as far as they say what was made where: ids, links, names, domains.
bool sameRecords(const std::vector<GroupDefinition>& groups, const std::vector<FieldDefinition>& fields) {
    if (groups.size() != gaGroups.size() || fields.size() != gaFields.size()) return false;
    for (size_t g = 0; g < groups.size(); ++g) {
        const GroupDefinition &a = groups[g], &b = gaGroups[g];
        if (a.Grpi != b.Grpi || a.lParentGroup != b.lParentGroup || a.lNextGroup != b.lNextGroup ||
            a.lChildGroup != b.lChildGroup || a.lFirstField != b.lFirstField || a.sLabelCode != b.sLabelCode)
            return false;
    }
    for (size_t f = 0; f < fields.size(); ++f) {
        const FieldDefinition &a = fields[f], &b = gaFields[f];
        if (a.lFieldId != b.lFieldId || a.nOmod != b.nOmod || a.Grpi != b.Grpi ||
            a.lNextField != b.lNextField || a.lChildField != b.lChildField || a.sFieldName != b.sFieldName ||
            a.sLabelDescSO != b.sLabelDescSO || a.nDomainIndex != b.nDomainIndex)
            return false;
    }
    return true;
}

bool pasteDirectly(DirectParse& parse) {
    if (!parse.read(platform::clipboard().text())) return false;
    gPTR_RebuildPointers();
    const int32_t groupBase = mCLIP_HighestIndex(QStringLiteral("group"));
    const int32_t omodBase = mCLIP_HighestIndex(QStringLiteral("nOmod"));
    const auto groupId = [&](int32_t v) { return int16_t(v == 0 ? 0 : v + groupBase + 1); };
    const auto fieldId = [&](int32_t v) { return int16_t(v == 0 ? 0 : v + omodBase); };
    const int32_t groups = int32_t(parse.groups.size());
    const int32_t fields = int32_t(parse.fields.size());
    // The form has room: the shifted ids fit their members, the records find free slots.
    int32_t highestField = 0;
    int32_t highestGroupLink = 0;
    for (const GroupDefinition& g : parse.groups)
        highestField = std::max<int32_t>(highestField, g.lFirstField);
    for (const FieldDefinition& f : parse.fields) {
        highestGroupLink = std::max<int32_t>(highestGroupLink, f.Grpi);
        highestField = std::max({highestField, int32_t(f.nOmod), int32_t(f.lParentField),
                                 int32_t(f.lChildField), int32_t(f.lNextField)});
    }
    const int32_t freeNow = int32_t(std::count_if(gaFields.begin() + 1, gaFields.end(),
                                                  [](const FieldDefinition& f) { return f.lFieldId == -1; }));
    if (groupBase + groups + 1 > kMaxGroupSlots || groupBase + highestGroupLink + 1 > INT16_MAX ||
        omodBase + highestField > INT16_MAX ||
        freeNow + std::max<int32_t>(0, kMaxFieldSlots - int32_t(gaFields.size())) < fields)
        return false;
    if (int32_t(gaGroups.size()) - 1 < groupBase + groups)
        gGLOB_AddFreeGroupSlots(groupBase + groups + 1 - int32_t(gaGroups.size()));
    if (freeNow < fields + kFieldSpareSlots) gGLOB_AddFreeFieldSlots(fields + kFieldSpareSlots - freeNow);
    for (const GroupDefinition& from : parse.groups) {
        const int32_t index = from.Grpi + groupBase;
        gCALV_InitGroupRecord(index);
        GroupDefinition& g = gaGroups[size_t(index)];
        for (const ClipRow<GroupDefinition>& row : gCLIP_GroupRows())
            std::visit([&](auto member) { g.*member = from.*member; }, row.member);
        g.Grpi = int16_t(index + 1);
        g.lParentGroup = groupId(from.lParentGroup);
        g.lPreviousGroup = groupId(from.lPreviousGroup);
        g.lNextGroup = groupId(from.lNextGroup);
        g.lChildGroup = groupId(from.lChildGroup);
        g.lFirstField = fieldId(from.lFirstField);
        g.lAlignmentGroupId = int16_t(from.lAlignmentGroupId < 0   ? -index
                                      : from.lAlignmentGroupId > 0 ? index
                                                                   : 0);
        g.sFrameDesc.clear();
        g.sTabDesc.clear();
        g.sNodeKey.clear();
        g.bChanged = true;
    }
    std::vector<int32_t> pasted;
    int32_t freeFrom = 1;
    for (const FieldDefinition& from : parse.fields) {
        const int32_t i = gCALV_lFindFreeSlot(QStringLiteral("field"), freeFrom);
        freeFrom = i + 1;
        if (i > giNrOfFields) giNrOfFields = int16_t(i);
        gCALV_InitFieldRecord(i);
        FieldDefinition& f = gaFields[size_t(i)];
        for (const ClipRow<FieldDefinition>& row : gCLIP_FieldRows())
            std::visit([&](auto member) { f.*member = from.*member; }, row.member);
        f.bChanged = f.bChanged301 = f.bChanged308 = true;
        f.bChanged302 = !f.sInpRefExpr.isEmpty() || !f.sDefaultValue.isEmpty();
        f.lFieldId = int16_t(i);
        f.nOmod = fieldId(from.nOmod);
        f.Grpi = groupId(from.Grpi);
        f.lParentField = fieldId(from.lParentField);
        f.lChildField = fieldId(from.lChildField);
        f.lNextField = fieldId(from.lNextField);
        f.sNodeKey.clear();
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, i, 0});
        // Its name names a table column: the look-up below says whether it is a table field.
        f.bIsTableField = f.bTableFieldChecked = false;
        f.nDomainIndex = 0;
        if (!f.sDomainPackage.isEmpty()) gCALV_iRefreshDomainIndex(i, f.sDomainPackage + f.sDomainCode);
        pasted.push_back(i);
    }
    if (gCALV_FillTableFieldData().read == DesignRead::Failed) return false;
    for (size_t k = 0; k < pasted.size(); ++k)
        if (parse.fields[k].bIsTableField && !gaFields[size_t(pasted[k])].bIsTableField) return false;
    (void)gCALV_FillDomainsQuietly();
    for (const int32_t f : pasted)
        if (!gaFields[size_t(f)].sDomainPackage.isEmpty() &&
            gCALV_bIsUnknownDomain(gaFields[size_t(f)].nDomainIndex))
            return false;
    for (const int32_t f : pasted) gDD_SyncFieldWithDomain(f);
    (void)gCALV_FillEnumSets();
    gCALV_FillGroupLabels();
    return true;
}

// Floor: the same text read and checked directly, the form's room checked, the same records made in
// the same slots with the same values and ids (the form's own, so no code is cleared), and the same
// look-ups of table fields, domains, enum sets and group labels.
void BM_PasteSubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    DirectParse parse;
    // Both ways leave the same records.
    NoNodes target;
    gCLIP_PasteStructure(target);
    const std::vector<GroupDefinition> groups = gaGroups;
    const std::vector<FieldDefinition> fields = gaFields;
    form.restore();
    if (!pasteDirectly(parse) || !sameRecords(groups, fields))
        return state.SkipWithError("the floor made other records than the paste");
    bool pasted = true;
    for (auto _ : state)
        bench::report(state, bench::interleavedMs(
                                 9,
                                 [&] {
                                     form.restore();
                                     return bench::medianMs(
                                         1, [&] { pasted = gCLIP_PasteStructure(target) && pasted; });
                                 },
                                 [&] {
                                     form.restore();
                                     return bench::medianMs(1, [&] {
                                         pasted = pasteDirectly(parse) && pasted;
                                         benchmark::DoNotOptimize(gaFieldOrder.size());
                                     });
                                 }));
    if (!pasted) return state.SkipWithError("the paste or its floor refused the copy");
}

BENCHMARK(BM_CopySubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PasteSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// ---- The memory of a paste --------------------------------------------------------------------------
// A paste made as the user makes it: the bench form open in the main window, a text on the system
// clipboard, the form's root selected, Ctrl+V. Each runs in a process of its own; what the paste adds
// to the memory is its peak resident size over the size just before the key, beside the text's own
// size (two bytes a character in memory).
namespace paste_memory {

QString elementValue(const QString& text, const QString& tag, qsizetype from = 0) {
    const QString open = "<" + tag + ">";
    const qsizetype at = text.indexOf(open, from) + open.size();
    return text.mid(at, text.indexOf("</" + tag + ">", at) - at);
}

QString withValue(QString text, const QString& tag, const QString& value) {
    const QString open = "<" + tag + ">";
    const qsizetype at = text.indexOf(open);
    if (at < 0) return text;
    const qsizetype from = at + open.size();
    return text.replace(from, text.indexOf("</" + tag + ">", from) - from, value);
}

QString stamped(QString text) {
    const qsizetype open = text.indexOf("<cvr_id>") + 8;
    return text.replace(open, text.indexOf("</cvr_id>") - open,
                        mCLIP_NumberText(*mCLIP_ExpectedCheckValue(text)));
}

// The copy of a group of the bench form, every field standing alone in its chain: its group
// properties, and its first field as a copy writes it.
struct GroupCopy {
    QString head;   // up to and including the group's properties
    QString field;  // one <field> element with its line break
    QString tail;   // from </group> on
};

GroupCopy split(const QString& copy) {
    const qsizetype first = copy.indexOf("\t\t\t<field>\r\n");
    const qsizetype end = copy.indexOf("\t\t\t</field>\r\n", first) + 13;
    const qsizetype tail = copy.lastIndexOf("\t\t</group>");
    return {copy.left(first), copy.mid(first, end - first), copy.mid(tail)};
}

// One group holding count fields, each a copy of the first field of the group's copy.
QString manyFields(const GroupCopy& copy, int count) {
    QString text = withValue(copy.head, "lfirstfield", mCLIP_NumberText(1));
    text.reserve(qsizetype(copy.field.size() + 16) * count + copy.head.size() + copy.tail.size());
    for (int i = 1; i <= count; ++i) {
        QString field = withValue(copy.field, "nomod", mCLIP_NumberText(i));
        field = withValue(field, "lnextfield", mCLIP_NumberText(i < count ? i + 1 : 0));
        text += field;
    }
    return stamped(text + copy.tail);
}

// The group with its one field whose label description is made `length` characters long.
QString oneHugeValue(const GroupCopy& copy, qsizetype length) {
    const QString field = withValue(withValue(copy.field, "lnextfield", mCLIP_NumberText(0)), "slabeldescso",
                                    QString(length, QLatin1Char('x')));
    return stamped(withValue(copy.head, "lfirstfield", elementValue(copy.field, "nomod")) + field +
                   copy.tail);
}

double statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble();
    return -1;
}

// argument: "value,<characters>" or "fields,<count>". Prints the text's length, the resident size
// before the key, the peak during the paste and whether the form gained nodes.
void pasteProbe(const QString& argument) {
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&, const QString&) { return 1; });
    const bench::FormDatabase database(bench::FormSize{5, 20});
    platform::install(std::make_unique<bench::InProcessServers>(database.path()));
    gGLOB_ResetCoreState();
    gZINT_ResetState();
    gCVR_ResetWindowState();
    frm_Calvoro window;
    gZINT_SetCommandLine(bench::kFormLine);
    window.Form_Load();
    QApplication::processEvents();
    DesignNode group;
    for (const DesignNode n : window.tree().nodesInDisplayOrder())
        if (!group && window.tree().key(n).startsWith("g_") && window.tree().key(n) != "g_0" &&
            window.tree().childCount(n) > 0)
            group = n;
    gCLIP_CopyStructure(window.tree().key(group), true);
    const GroupCopy copy = split(platform::clipboard().text());
    const QString kind = argument.section(',', 0, 0);
    const qsizetype amount = argument.section(',', 1).toLongLong();
    platform::clipboard().setText(kind == "value" ? oneHugeValue(copy, amount)
                                                  : manyFields(copy, int(amount)));
    const qsizetype characters = platform::clipboard().text().size();
    window.tree().setSelected(window.tree().find("g_0"));
    QApplication::processEvents();
    const int nodes = window.tree().count();
    // The peak is counted from here: writing 5 to clear_refs sets it to the present size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    const double before = statusKiB("VmRSS:");
    QTest::keyClick(window.tvwGroups(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    const double peak = statusKiB("VmHWM:");
    std::printf("chars %lld\nbefore_kib %.0f\npaste_peak_kib %.0f\npasted %d\n", (long long)characters,
                before, peak, window.tree().count() > nodes ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

[[maybe_unused]] const bool probeAdded = [] {
    bench::addProbe(QStringLiteral("paste"), pasteProbe);
    return true;
}();

// The paste of a text of this kind and size in a child process: the text's own size in memory, what
// the paste added at its peak, and the ratio of the two; pasted says whether the form took it.
void BM_PastePeakMemory(benchmark::State& state, const char* kind) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALVORO_BENCH_PROBE"),
               QStringLiteral("paste:%1,%2").arg(kind).arg(state.range(0)));
    child.setProcessEnvironment(env);
    QHash<QString, double> figures;
    for (auto _ : state) {
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            return state.SkipWithError("the paste probe did not finish");
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2) figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
        }
    }
    const double textMib = figures["chars"] * 2 / 1024 / 1024;
    const double addedMib = (figures["paste_peak_kib"] - figures["before_kib"]) / 1024;
    state.counters["text_mib"] = textMib;
    state.counters["before_mib"] = figures["before_kib"] / 1024;
    state.counters["peak_mib"] = figures["paste_peak_kib"] / 1024;
    state.counters["added_mib"] = addedMib;
    state.counters["x_text"] = addedMib / textMib;
    state.counters["pasted"] = figures["pasted"];
}
BENCHMARK_CAPTURE(BM_PastePeakMemory, one_value, "value")
    ->ArgName("chars")
    ->Arg(8000000)
    ->Arg(40000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PastePeakMemory, many_fields, "fields")
    ->ArgName("fields")
    ->Arg(3000)
    ->Arg(15000)
    ->Arg(30000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace paste_memory
