#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "bench_support.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

// The load of a form of 2,000 fields in 100 groups from the stand-in server (in this process), and a
// store that changes every field. Each reports the server calls it made and the longest buffer (fetch
// buffer or batch) that went out in one call.
namespace {

constexpr int kGroups = 100;
constexpr int kFieldsPerGroup = 20;

struct BenchServer {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    devserver::Engine* engine = nullptr;

    BenchServer() {
        devserver::createDatabase(path);
        platform::install(std::make_unique<SilentDialogs>());
        gGLOB_SetMessageHandler(
            [](int, int, int, const QString&, const QString&, const QString&) { return 1; });
        gsPackage = "tc";
        gsModule = "dem";
        gsFormCode = "1900m0001";
        gsFormLanguage = "2";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        connect();
    }
    void connect() {
        auto object = std::make_unique<devserver::InProcessAutomation>(
            path, devserver::ServerOptions{.testMode = true});
        engine = object->engine();
        goZarnObject = std::move(object);
        gHULM_ResetState();
        glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
    }
    void resetJournal() { engine->state().journal.reset(); }
    qint64 calls() const { return engine->state().journal.entries().size(); }
    // The longest text argument sent: a fetch buffer or a batch.
    qint64 longestBuffer() const {
        qint64 longest = 0;
        for (const auto& entry : engine->state().journal.entries()) {
            const qsizetype first = entry.callText.indexOf(QLatin1Char('"'));
            const qsizetype last = entry.callText.lastIndexOf(QLatin1Char('"'));
            if (first >= 0 && last > first) longest = std::max<qint64>(longest, last - first - 1);
        }
        return longest;
    }
};

void changed(FieldDefinition& f) {
    f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;
}

// A root with 100 groups of 20 fields each, not yet in the database.
void buildForm() {
    gGLOB_InitGlobalArrays();
    gaGroups.assign(kGroups + 1, GroupDefinition{});
    for (int g = 0; g <= kGroups; ++g) {
        GroupDefinition& group = gaGroups[size_t(g)];
        group.Grpi = int16_t(g + 1);
        group.lParentGroup = g == 0 ? 0 : 1;
        group.lNextGroup = g == 0 || g == kGroups ? 0 : int16_t(g + 2);
        group.lFirstField = g == 0 ? 0 : int16_t(((g - 1) * kFieldsPerGroup + 1) * 10);
        group.iGroupWidth = 1;
        group.sLabelCode = QStringLiteral("tcgroup%1").arg(g);
        group.bChanged = true;
    }
    gaGroups[0].lChildGroup = 2;
    const int fields = kGroups * kFieldsPerGroup;
    gaFields.assign(size_t(fields) + 1, FieldDefinition{});
    for (int i = 1; i <= fields; ++i) {
        FieldDefinition& f = gaFields[size_t(i)];
        f.lFieldId = int16_t(i);
        f.nOmod = int16_t(i * 10);
        f.Grpi = int16_t((i - 1) / kFieldsPerGroup + 2);
        f.sFieldName = QStringLiteral("tcdem001.f%1").arg(i);
        f.sLabelCode = f.sFieldName;
        f.iFieldXPos = int16_t(i % 60);
        f.iFieldYPos = int16_t((i - 1) % kFieldsPerGroup + 1);
        f.iElement = 1;
        f.iFieldLength = 10;
        f.sInpRefExpr = QStringLiteral("1");
        f.bTable302Loaded = true;
        f.sNodeKey = gCALV_sFieldKey(i);
        changed(f);
    }
    giNrOfFields = int16_t(fields);
}

BenchServer& server() {
    static BenchServer s;
    static const bool stored = [] {
        buildForm();
        return gDD_StoreDesignDefinitions();
    }();
    (void)stored;
    return s;
}

void BM_LoadForm(benchmark::State& state) {
    BenchServer& s = server();
    for (auto _ : state) {
        s.resetJournal();
        gGLOB_InitGlobalArrays();
        gDD_LoadDesignDefinitions();
        if (giNrOfFields != kGroups * kFieldsPerGroup) return state.SkipWithError("the form did not load");
    }
    state.counters["server_calls"] = double(s.calls());
    state.counters["longest_buffer"] = double(s.longestBuffer());
}
BENCHMARK(BM_LoadForm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreEveryFieldChanged(benchmark::State& state) {
    BenchServer& s = server();
    gGLOB_InitGlobalArrays();
    gDD_LoadDesignDefinitions();
    for (int i = 1; i <= giNrOfFields; ++i) gaFields[size_t(i)].sNodeKey = gCALV_sFieldKey(i);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= giNrOfFields; ++i) {
            gaFields[size_t(i)].iFieldXPos = int16_t((gaFields[size_t(i)].iFieldXPos + 1) % 80);
            changed(gaFields[size_t(i)]);
        }
        s.resetJournal();
        state.ResumeTiming();
        if (!gDD_StoreDesignDefinitions()) return state.SkipWithError("the store failed");
    }
    state.counters["server_calls"] = double(s.calls());
    state.counters["longest_buffer"] = double(s.longestBuffer());
}
BENCHMARK(BM_StoreEveryFieldChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

