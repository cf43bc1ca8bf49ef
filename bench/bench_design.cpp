#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Hooks.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

// The load of a form of 2,000 fields in 100 groups and a store that changes every field, in
// this process and through the server process. Each figure stands beside its floor, made as the
// yardstick makes its own: the same rows read with prepared statements, or every column of the
// form's field, layout and default rows written back with one prepared UPDATE a table in one
// transaction, plus (through the process) round trips as large as the work's echoed through a pipe.
// Figure and floor take turns, round by round: a round's figure is the median of a session of loads
// and stores with a server started for it, its floor the faster floor run beside it, each part the
// least of its runs, and the ratio is the median of the rounds' ratios. The counters give
// the floor, its parts, the ratio and the calls.
namespace {

using bench::Exchange;

// A round: the figure's median of five runs in a session of its own; a floor run as the yardstick's: the
// least of twenty runs of the direct read or of ten of the direct write, and the least of thirty echoes.
constexpr int kRounds = 5;
constexpr int kFigureRuns = 5;
constexpr int kLoadFloorRuns = 20;
constexpr int kStoreFloorRuns = 10;
constexpr int kEchoRuns = 30;

// A hook that nothing bound is a fault of the run: the benchmark says so instead of timing it.
int unboundHookCalls = 0;

constexpr int kGroups = 100;
constexpr int kFieldsPerGroup = 20;
constexpr int kFields = kGroups * kFieldsPerGroup;

const QString& databasePath();

enum class Server { InProcess, Process };

std::unique_ptr<platform::AutomationObject> startServer(Server kind,
                                                        const bench::FrameRecording* recording = nullptr) {
    if (kind == Server::Process) return bench::startServerProcess(databasePath(), recording);
    return std::make_unique<devserver::InProcessAutomation>(databasePath(), devserver::ServerOptions{});
}

void connect(std::unique_ptr<platform::AutomationObject> object) {
    goZarnObject = std::move(object);
    gHULM_ResetState();
    glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
}

void prepareEditor() {
    static const bool once = [] {
        gGLOB_SetMessageHandler(
            [](int, int, int, const QString&, const QString&, const QString&) { return 1; });
        platform::setUnboundHookHandler([](const char*) { ++unboundHookCalls; });
        return true;
    }();
    (void)once;
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    // The form's identity, main table and type as the command line gives them.
    gZINT_SetCommandLine(bench::kFormLine);
    bench::setFormIdentity();
    giLengthFactor = 1;
    gZGLOB_InitTableLayouts();
    // What the program binds at start-up, bound by its own main window (kept to the end of the
    // process: a window must not outlive the application in a static's destructor).
    static frm_Calvoro* window = new frm_Calvoro;
    window->mBindServices();
}

bool load() {
    gGLOB_InitGlobalArrays();
    gDD_LoadDesignDefinitions();
    return giNrOfFields == kFields;
}

// The bench form as the editor makes it: a root with 100 groups of 20 fields each, every field in its
// group's chain with its place, length and an input reference (so a default row), all changed. The
// links are those the editor writes, so that the load places every record where its row puts it.
void buildForm() {
    gGLOB_InitGlobalArrays();
    gaGroups.assign(kGroups + 1, GroupDefinition{});
    for (int g = 0; g <= kGroups; ++g) {
        GroupDefinition& group = gaGroups[size_t(g)];
        group.Grpi = int16_t(g + 1);
        group.lParentGroup = g == 0 ? 0 : 1;
        group.lPreviousGroup = g <= 1 ? 0 : int16_t(g);
        group.lNextGroup = g == 0 || g == kGroups ? 0 : int16_t(g + 2);
        group.lFirstField = g == 0 ? 0 : int16_t(((g - 1) * kFieldsPerGroup + 1) * 10);
        group.iGroupWidth = 1;
        group.sLabelCode = QStringLiteral("tcgroup%1").arg(g);
        group.bChanged = true;
    }
    gaGroups[0].lChildGroup = 2;
    gaFields.assign(size_t(kFields) + 1, FieldDefinition{});
    for (int i = 1; i <= kFields; ++i) {
        FieldDefinition& f = gaFields[size_t(i)];
        f.lFieldId = int16_t(i);
        f.nOmod = int16_t(i * 10);
        f.Grpi = int16_t((i - 1) / kFieldsPerGroup + 2);
        f.lNextField = i % kFieldsPerGroup == 0 ? 0 : int16_t((i + 1) * 10);
        f.sFieldName = QStringLiteral("tcdem001.f%1").arg(i);
        f.sLabelCode = f.sFieldName;
        f.iFieldXPos = int16_t(i % 60);
        f.iFieldYPos = int16_t((i - 1) % kFieldsPerGroup + 1);
        f.iElement = 1;
        f.iFieldLength = 10;
        f.sInpRefExpr = QStringLiteral("1");
        f.bTable302Loaded = true;
        f.sNodeKey = gCALV_sFieldKey(i);
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;
    }
    giNrOfFields = int16_t(kFields);
}

// A database from the seed with the bench form stored into it once, by the store in this process.
const QString& databasePath() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        devserver::createDatabase(file);
        prepareEditor();
        connect(std::make_unique<devserver::InProcessAutomation>(file,
                                                                 devserver::ServerOptions{.testMode = true}));
        buildForm();
        const bool stored = gDD_StoreDesignDefinitions().done();
        goZarnObject.reset();
        return stored ? file : QString();
    }();
    return path;
}

// Every field changed, as if edited in the tree (the store writes the records that have a node).
void changeEveryField() {
    for (int i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition& f = gaFields[size_t(i)];
        f.sNodeKey = gCALV_sFieldKey(i);
        f.iFieldXPos = int16_t((f.iFieldXPos + 1) % 80);
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;
    }
}

// The calls a piece of work makes, and (through the process) its round trips.
struct Captured {
    QList<bench::Call> calls;
    QList<Exchange> frames;
};

Captured capture(Server kind, const std::function<void()>& work) {
    const bench::FrameRecording recording;
    auto wrapped = std::make_unique<bench::RecordingObject>(startServer(kind, &recording));
    bench::RecordingObject* recorder = wrapped.get();
    connect(std::move(wrapped));
    recorder->calls.clear();
    const qint64 from = bench::nowNs();
    work();
    const qint64 to = bench::nowNs();
    Captured captured{recorder->calls, {}};
    goZarnObject.reset();
    if (kind == Server::Process) captured.frames = recording.between(from, to);
    return captured;
}

// --- The figures ------------------------------------------------------------------------------

// A floor run: the least of a few runs of the direct work and (through the process) the least of the
// echoes of the work's round trips, as the yardstick takes its floors (a floor is a lower bound). A
// round's floor is the faster of the runs just before and just after its figure, as the yardstick
// takes the fastest floor run of its round.
struct Floor {
    std::vector<double> direct;
    std::vector<double> echo;
    double last = -1;
    double run(Server kind, int directRuns, const std::function<double()>& work,
               const QList<Exchange>& frames) {
        double least = -1;
        for (int i = 0; i < directRuns; ++i) {
            const double ms = work();
            if (ms < 0) {
                least = -1;
                break;
            }
            least = least < 0 ? ms : std::min(least, ms);
        }
        direct.push_back(least);
        echo.push_back(kind == Server::Process ? bench::leastEchoMs(frames, kEchoRuns) : 0);
        const double now = direct.back() < 0 || echo.back() < 0 ? -1 : direct.back() + echo.back();
        const double fastest = last < 0 || now < 0 ? now : std::min(last, now);
        last = now;
        return fastest;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(benchmark::State& state, Server kind, const bench::Pair& pair, const Floor& floor,
            const Captured& captured) {
    state.SetIterationTime(pair.figureMs / 1000.0);
    state.counters["figure_ms"] = pair.figureMs;
    state.counters["floor_ms"] = pair.floorMs;
    state.counters["direct_ms"] = median(floor.direct);
    if (kind == Server::Process) {
        state.counters["echo_ms"] = median(floor.echo);
        qint64 bytes = 0;
        for (const Exchange& e : captured.frames) bytes += e.request + e.reply;
        state.counters["frame_mb"] = double(bytes) / 1e6;
    }
    state.counters["x_floor"] = pair.ratio();
    state.counters["server_calls"] = double(captured.calls.size());
    state.counters["unbound_hooks"] = unboundHookCalls;
}

// One round of a figure as the yardstick runs it: the server started afresh (outside the clock; its
// first calls are as cold as a user's), then a few runs of a load, every field changed and a store;
// the median of the part timed. ok turns false when a load or a store failed.
enum class Part { Load, Store };

double session(Server kind, Part timed, bool& ok) {
    connect(startServer(kind));
    std::vector<double> times;
    for (int run = 0; run < kFigureRuns; ++run) {
        const qint64 loadFrom = bench::nowNs();
        const bool loaded = load();
        const qint64 loadTo = bench::nowNs();
        changeEveryField();
        const qint64 storeFrom = bench::nowNs();
        const bool stored = gDD_StoreDesignDefinitions().done();
        const qint64 storeTo = bench::nowNs();
        ok = ok && loaded && stored;
        times.push_back(double(timed == Part::Load ? loadTo - loadFrom : storeTo - storeFrom) / 1e6);
    }
    goZarnObject.reset();
    return median(times);
}

void BM_LoadForm(benchmark::State& state) {
    const Server kind = Server(state.range(0));
    prepareEditor();
    if (databasePath().isEmpty()) return state.SkipWithError("the bench form could not be stored");
    unboundHookCalls = 0;
    const Captured captured = capture(kind, [] { load(); });
    if (kind == Server::Process && captured.frames.isEmpty())
        return state.SkipWithError("the relay kept no round trips");
    devserver::Store store(databasePath());
    bench::DirectReader reader(store, bench::designLoadQueries());
    if (reader.read() <= 0) return state.SkipWithError("the floor read no rows of the form");
    const auto readMs = [&] { return bench::medianMs(1, [&] { reader.read(); }); };
    Floor floor;
    floor.run(kind, kLoadFloorRuns, readMs, captured.frames);
    bool loaded = true;
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            kRounds, [&] { return session(kind, Part::Load, loaded); },
            [&] { return floor.run(kind, kLoadFloorRuns, readMs, captured.frames); });
        if (!loaded) return state.SkipWithError("the form did not load and store");
        if (unboundHookCalls > 0) return state.SkipWithError("the load called a hook that nothing bound");
        report(state, kind, pair, floor, captured);
    }
    goZarnObject.reset();
}
BENCHMARK(BM_LoadForm)
    ->ArgName("process")
    ->Arg(int(Server::InProcess))
    ->Arg(int(Server::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_StoreEveryFieldChanged(benchmark::State& state) {
    const Server kind = Server(state.range(0));
    prepareEditor();
    if (databasePath().isEmpty()) return state.SkipWithError("the bench form could not be stored");
    unboundHookCalls = 0;
    connect(startServer(kind));
    if (!load()) return state.SkipWithError("the form did not load");
    // The first store adds the default rows a field lacks; every later one updates what is there.
    changeEveryField();
    if (!gDD_StoreDesignDefinitions()) return state.SkipWithError("the store failed");
    goZarnObject.reset();
    changeEveryField();
    const Captured captured = capture(kind, [] { gDD_StoreDesignDefinitions(); });
    if (kind == Server::Process && captured.frames.isEmpty())
        return state.SkipWithError("the relay kept no round trips");
    // The floor writes a copy of the database as the store left it, on a connection of its own.
    QTemporaryDir floorDir;
    const QString floorPath = floorDir.filePath(QStringLiteral("floor.db"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        if (QFile::exists(databasePath() + suffix) &&
            !QFile::copy(databasePath() + suffix, floorPath + suffix))
            return state.SkipWithError("the database could not be copied for the floor");
    bench::DirectWriter writer(floorPath);
    // Every row the store wrote: a field row, its layout row and its default row each.
    if (writer.rows() != 3 * kFields) return state.SkipWithError("the floor did not find the form's rows");
    if (writer.write() < 0) return state.SkipWithError("the floor's write failed");
    Floor floor;
    const auto writeMs = [&] { return writer.write(); };
    floor.run(kind, kStoreFloorRuns, writeMs, captured.frames);
    bool stored = true;
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            kRounds, [&] { return session(kind, Part::Store, stored); },
            [&] { return floor.run(kind, kStoreFloorRuns, writeMs, captured.frames); });
        if (!stored) return state.SkipWithError("the form did not load and store");
        if (unboundHookCalls > 0) return state.SkipWithError("the store called a hook that nothing bound");
        if (pair.floorMs <= 0) return state.SkipWithError("the floor's write or echo failed");
        report(state, kind, pair, floor, captured);
    }
    goZarnObject.reset();
}
BENCHMARK(BM_StoreEveryFieldChanged)
    ->ArgName("process")
    ->Arg(int(Server::InProcess))
    ->Arg(int(Server::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
