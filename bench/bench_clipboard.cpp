#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QHash>
#include <memory>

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
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"

// A subtree of 20 groups holding n fields copied from a form of 2,000 fields and pasted back into
// it: the copy (links rebuilt from the tree, the text written), the parse of the text, and the
// paste (links rebuilt, records made, look-ups; the window's nodes are not part of it). Each is
// followed by its floor: the same amount of work done directly.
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
        goZarnObject = std::make_unique<devserver::InProcessAutomation>(
            path, devserver::ServerOptions{.testMode = true});
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_CopySubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    for (auto _ : state) gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    state.counters["chars"] = double(platform::clipboard().text().size());
}

// Floor: a text of the same lines written straight from the records, without links or ids.
void BM_CopySubtreeFloor(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    const int fields = int(state.range(0));
    for (auto _ : state) {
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
}

void BM_ParseSubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    const QString text = platform::clipboard().text();
    QString why;
    for (auto _ : state)
        if (!mCLIP_ParseClipboardText(text, why)) return state.SkipWithError(why.toUtf8().constData());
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
            if (name == u"header") { in = Header; continue; }
            if (name == u"groupprops") { groups.emplace_back(); in = Group; continue; }
            if (name == u"fieldprops") { fields.emplace_back(); in = Field; continue; }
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
void BM_ParseSubtreeFloor(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    const QString text = platform::clipboard().text();
    DirectParse parse;
    for (auto _ : state) {
        parse.read(text);
        benchmark::DoNotOptimize(parse.fields.size());
    }
    state.counters["fields"] = double(parse.fields.size());
}

void BM_PasteSubtree(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    gCLIP_CopyStructure(QStringLiteral("g_1"), true);
    NoNodes target;
    for (auto _ : state) {
        state.PauseTiming();
        form.restore();
        state.ResumeTiming();
        if (!gCLIP_PasteStructure(target)) return state.SkipWithError("the paste was refused");
    }
}

// Floor: the same records copied into free slots and the field order, directly.
void BM_PasteSubtreeFloor(benchmark::State& state) {
    setup();
    Form form(int(state.range(0)));
    const int fields = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        form.restore();
        state.ResumeTiming();
        gGLOB_AddFreeGroupSlots(kSubGroups + 1);
        gGLOB_AddFreeFieldSlots(fields);
        for (int g = 0; g <= kSubGroups; ++g)
            gaGroups[gaGroups.size() - 1 - size_t(g)] = gaGroups[size_t(g + 1)];
        int slot = 1;
        for (int f = 1; f <= fields; ++f) {
            while (gaFields[size_t(slot)].lFieldId != -1) ++slot;
            gaFields[size_t(slot)] = gaFields[size_t(f)];
            gaFieldOrder.push_back(FieldOrderEntry{gaFields[size_t(slot)].nOmod, slot, 0});
        }
        benchmark::DoNotOptimize(gaFieldOrder.size());
    }
}

BENCHMARK(BM_CopySubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySubtreeFloor)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSubtreeFloor)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSubtree)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSubtreeFloor)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
