#include <benchmark/benchmark.h>

#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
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
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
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

// The value of one property line put into its record member, as the paste converts it.
template <class Record>
void putValue(const ClipRow<Record>& row, Record& record, const QString& value) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                record.*member = value == QLatin1String("True");
            else if constexpr (std::is_same_v<T, QString>)
                record.*member = value;
            else
                record.*member = static_cast<T>(mCLIP_ReadNumber(value).value_or(0));
        },
        row.member);
}

template <class Record>
QHash<QStringView, const ClipRow<Record>*> rowsByTag(const std::vector<ClipRow<Record>>& rows) {
    QHash<QStringView, const ClipRow<Record>*> byTag;
    for (const ClipRow<Record>& row : rows) byTag.insert(row.tag, &row);
    return byTag;
}

// One pass over the text from tag to tag: every property value unescaped and converted into a
// group or field record, and the form key of the header.
struct DirectParse {
    QString formKey;
    std::vector<GroupDefinition> groups;
    std::vector<FieldDefinition> fields;

    void read(const QString& text) {
        static const auto groupRows = rowsByTag(gCLIP_GroupRows());
        static const auto fieldRows = rowsByTag(gCLIP_FieldRows());
        groups.clear();
        fields.clear();
        formKey.clear();
        enum { None, Header, Group, Field } in = None;
        const QStringView all(text);
        qsizetype pos = 0;
        while (true) {
            const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
            if (lt < 0) break;
            const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
            const QStringView name = all.mid(lt + 1, gt - lt - 1);
            pos = gt + 1;
            if (name.startsWith(QLatin1Char('/'))) {
                const QStringView closed = name.mid(1);
                if (closed == u"header" || closed == u"groupprops" || closed == u"fieldprops") in = None;
                continue;
            }
            if (name == u"header") {
                in = Header;
                continue;
            }
            if (name == u"groupprops") {
                groups.emplace_back();
                in = Group;
                continue;
            }
            if (name == u"fieldprops") {
                fields.emplace_back();
                in = Field;
                continue;
            }
            if (in == None) continue;
            const qsizetype end = text.indexOf(QLatin1Char('<'), pos);
            QString value = text.mid(pos, end - pos);
            if (value.contains(QLatin1Char('&'))) mCLIP_UnescapeXml(value);
            pos = end;
            if (in == Header) {
                if (name == u"key306") formKey = value;
            } else if (in == Group) {
                if (const auto* row = groupRows.value(name)) putValue(*row, groups.back(), value);
            } else if (const auto* row = fieldRows.value(name)) {
                putValue(*row, fields.back(), value);
            }
        }
    }
};

// Floor: the same text read into the same records directly, without the shape and value checks.
void BM_ParseSubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    const QString text = platform::clipboard().text();
    DirectParse parse;
    QString why;
    bool parsed = true;
    for (auto _ : state)
        bench::report(state, bench::interleaved(
                                 9, [&] { parsed = mCLIP_ParseClipboardText(text, why) && parsed; },
                                 [&] {
                                     parse.read(text);
                                     benchmark::DoNotOptimize(parse.fields.size());
                                 }));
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

void pasteDirectly(DirectParse& parse) {
    parse.read(platform::clipboard().text());
    gPTR_RebuildPointers();
    const int32_t groupBase = mCLIP_HighestIndex(QStringLiteral("group"));
    const int32_t omodBase = mCLIP_HighestIndex(QStringLiteral("nOmod"));
    const auto groupId = [&](int32_t v) { return int16_t(v == 0 ? 0 : v + groupBase + 1); };
    const auto fieldId = [&](int32_t v) { return int16_t(v == 0 ? 0 : v + omodBase); };
    const int32_t groups = int32_t(parse.groups.size());
    const int32_t fields = int32_t(parse.fields.size());
    if (int32_t(gaGroups.size()) - 1 < groupBase + groups)
        gGLOB_AddFreeGroupSlots(groupBase + groups + 1 - int32_t(gaGroups.size()));
    const int32_t freeNow = int32_t(std::count_if(gaFields.begin() + 1, gaFields.end(),
                                                  [](const FieldDefinition& f) { return f.lFieldId == -1; }));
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
        if (!f.sDomainCode.isEmpty()) gCALV_iRefreshDomainIndex(i, f.sDomainPackage + f.sDomainCode);
        pasted.push_back(i);
    }
    gCALV_FillDomains();
    for (const int32_t f : pasted) gDD_SyncFieldWithDomain(f);
    gCALV_FillEnumSets();
    gCALV_FillGroupLabels();
}

// Floor: the same text read directly, the same records made in the same slots with the same values
// and ids (the form's own, so no code is cleared), and the same look-ups of domains, enum sets and
// group labels; no checks of the text or of the form's room.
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
    pasteDirectly(parse);
    if (!sameRecords(groups, fields))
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
                                         pasteDirectly(parse);
                                         benchmark::DoNotOptimize(gaFieldOrder.size());
                                     });
                                 }));
    if (!pasted) return state.SkipWithError("the paste was refused");
}

BENCHMARK(BM_CopySubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParseSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PasteSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
