#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "platform/Automation.h"
#include "platform/ProcessAutomation.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

// The start-up of the editor on the bench form, as a user starts it: the server process, the form
// header, the look-ups, the load and the tree, with the window shown (and the same with the window
// kept off the screen). Forms of 2,000 and 30,000 fields. The floor beside it: the server process
// started up to its first answer, the same frames echoed through a pipe, and a tree of the same rows
// with their texts and icons filled directly into Qt's own item model and shown in a view. The
// stand-in server's memory over many calls closes the file.
namespace {

bench::FormDatabase& database(int fields) {
    static std::map<int, std::unique_ptr<bench::FormDatabase>> databases;
    auto& db = databases[fields];
    // Groups of 20 fields, but for the large form, whose 300 groups keep their alignment ids within
    // their column.
    const int perGroup = fields > 6000 ? fields / 300 : 20;
    if (!db) db = std::make_unique<bench::FormDatabase>(bench::FormSize{fields / perGroup, perGroup});
    return *db;
}

// Hands out the stand-in server as a process, as the class table would; the calls of a run can be
// kept for the echo floor. With CALVORO_BENCH_IN_PROCESS set the server runs in this process instead
// (outside test mode), so that a profile of the start-up shows both sides in one program.
class ServerFactory : public platform::AutomationFactory {
  public:
    explicit ServerFactory(QString database) : database_(std::move(database)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString&) override {
        std::unique_ptr<platform::AutomationObject> server;
        if (qEnvironmentVariableIsSet("CALVORO_BENCH_IN_PROCESS"))
            server = std::make_unique<devserver::InProcessAutomation>(database_, devserver::ServerOptions{});
        else
            server = bench::startServerProcess(database_);
        if (!record) return server;
        auto recording = std::make_unique<bench::RecordingObject>(std::move(server));
        recorder = recording.get();
        return recording;
    }
    bool record = false;
    bench::RecordingObject* recorder = nullptr;

  private:
    QString database_;
};

struct Run {
    double ms = 0;
    int nodes = 0;
    QList<bench::Exchange> exchanges;
};

// One start-up in a fresh window; the window and the server are gone again afterwards.
Run startUp(const QString& database, bool shown, bool record) {
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&, const QString&) { return 1; });
    auto owned = std::make_unique<ServerFactory>(database);
    ServerFactory* factory = owned.get();
    factory->record = record;
    platform::install(std::move(owned));
    gGLOB_ResetCoreState();
    gZINT_ResetState();
    gCVR_ResetWindowState();
    Run run;
    {
        frm_Calvoro window;
        if (!shown) window.setAttribute(Qt::WA_DontShowOnScreen);
        gZINT_SetCommandLine(bench::kFormLine);
        QElapsedTimer timer;
        timer.start();
        window.Form_Load();
        QApplication::processEvents();  // the first painting of what is shown
        run.ms = double(timer.nsecsElapsed()) / 1e6;
        run.nodes = window.tree().count();
        if (factory->recorder) run.exchanges = factory->recorder->exchanges;
    }
    gZINT_ResetState();
    gCVR_ResetWindowState();
    gGLOB_ResetCoreState();
    return run;
}

// The floor of the tree: the same number of group and field rows, with a text and one of a few
// icons each, put into Qt's own model in one pass and shown in a view of the same window size, with the
// same nodes expanded.
double directTreeMs(int groups, int fieldsPerGroup) {
    const QIcon icons[] = {QIcon(QStringLiteral(":/tree/group")), QIcon(QStringLiteral(":/tree/field")),
                           QIcon(QStringLiteral(":/tree/session"))};
    QElapsedTimer timer;
    timer.start();
    {
        QMainWindow window;
        auto* view = new QTreeView(&window);
        auto* model = new QStandardItemModel(view);
        auto* root = new QStandardItem(icons[2], QStringLiteral("Bench form"));
        for (int g = 0; g < groups; ++g) {
            auto* group = new QStandardItem(icons[0], QStringLiteral("Group %1").arg(g + 1));
            QList<QStandardItem*> fields;
            for (int f = 0; f < fieldsPerGroup; ++f)
                fields << new QStandardItem(icons[1], QStringLiteral("fld%1 Label of the field").arg(f));
            group->appendRows(fields);
            root->appendRow(group);
        }
        model->appendRow(root);
        view->setUniformRowHeights(true);
        view->setModel(model);
        // The editor's fill expands the root and every group it puts a field under: so many rows shown.
        const QModelIndex top = model->index(0, 0);
        view->expand(top);
        for (int g = 0; g < groups; ++g) view->expand(model->index(g, 0, top));
        window.setCentralWidget(view);
        window.resize(640, 480);
        window.show();
        QApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The stand-in server process started and answering its first call: every start-up pays it before
// its first look-up, whatever the editor does.
double serverStartMs(const QString& database) {
    QElapsedTimer timer;
    timer.start();
    auto server = bench::startServerProcess(database);
    server->execute(QStringLiteral("oqxdllextint"), QStringLiteral("zarn.format(4,\"\",1,0)"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    server->quit();
    return ms;
}

void BM_StartUp(benchmark::State& state) {
    const int fields = int(state.range(0));
    const bool shown = state.range(1) == 1;
    const QString path = database(fields).path();
    // A first run, not timed: it keeps the frames and warms the file cache and Qt's styles.
    const Run first = startUp(path, shown, true);
    const int rounds = fields > 5000 ? 3 : 5;
    for (auto _ : state) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) times.push_back(startUp(path, shown, false).ms);
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2] / 1000.0);
        state.counters["median_ms"] = times[times.size() / 2];
    }
    const double echoMs = bench::medianMs(3, [&] { bench::echoFrames(first.exchanges); });
    const bench::FormSize size = database(fields).size();
    const double treeMs = bench::medianMs(3, [&] { directTreeMs(size.groups, size.fieldsPerGroup); });
    std::vector<double> starts;
    for (int r = 0; r < 5; ++r) starts.push_back(serverStartMs(path));
    std::sort(starts.begin(), starts.end());
    const double serverMs = starts[starts.size() / 2];
    qsizetype formats = 0;
    QSet<QString> distinctFormats;
    for (const bench::Exchange& e : first.exchanges) {
        if (!e.request.contains("zarn.format(")) continue;
        ++formats;
        distinctFormats.insert(QString::fromUtf8(e.request));
    }
    if (qEnvironmentVariableIsSet("CALVORO_BENCH_CALLS")) {
        std::map<QString, int> byName;
        for (const bench::Exchange& e : first.exchanges) {
            const QString call = QString::fromUtf8(e.request);
            const qsizetype at = call.indexOf(QStringLiteral("\"call\":\""));
            byName[call.mid(at + 8, call.indexOf(QLatin1Char('('), at) - at - 8)]++;
        }
        for (const auto& [name, n] : byName) qInfo("%s %d", qPrintable(name), n);
    }
    state.counters["fields"] = fields;
    state.counters["nodes"] = first.nodes;
    state.counters["calls"] = double(first.exchanges.size());
    state.counters["format_calls"] = double(formats);
    state.counters["format_sets"] = double(distinctFormats.size());
    state.counters["echo_ms"] = echoMs;
    state.counters["tree_ms"] = treeMs;
    state.counters["server_start_ms"] = serverMs;
    state.counters["floor_ms"] = serverMs + echoMs + treeMs;
    state.counters["x_floor"] = state.counters["median_ms"] / (serverMs + echoMs + treeMs);
    // Against the bare window alone: a main window with as large a tree, shown and painted.
    state.counters["x_window"] = state.counters["median_ms"] / treeMs;
}
BENCHMARK(BM_StartUp)
    ->ArgNames({"fields", "shown"})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({30000, 1})
    ->Args({30000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The peak memory of the editor started on a form and shown with its tree, against that of the bare
// window with a tree as large: each in a process of its own, this program started again for it.
[[maybe_unused]] const bool probesAdded = [] {
    bench::addProbe(QStringLiteral("editor"),
                    [](const QString& database) { startUp(database, true, false); });
    bench::addProbe(QStringLiteral("window"), [](const QString& size) {
        directTreeMs(size.section(QLatin1Char(','), 0, 0).toInt(), size.section(QLatin1Char(','), 1).toInt());
    });
    return true;
}();

void BM_PeakMemory(benchmark::State& state) {
    const int fields = int(state.range(0));
    const bench::FormSize size = database(fields).size();
    double editor = 0;
    double window = 0;
    for (auto _ : state) {
        editor = bench::probePeakKiB(QStringLiteral("editor"), database(fields).path());
        window = bench::probePeakKiB(QStringLiteral("window"),
                                     QStringLiteral("%1,%2").arg(size.groups).arg(size.fieldsPerGroup));
    }
    if (editor <= 0 || window <= 0) return state.SkipWithError("a probe did not report its memory");
    state.counters["editor_peak_kib"] = editor;
    state.counters["window_peak_kib"] = window;
    state.counters["x_floor"] = editor / window;
}
BENCHMARK(BM_PeakMemory)->ArgName("fields")->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The resident memory of a process in KiB, from its status file; 0 when unknown.
double residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The stand-in server started as the editor starts it (outside test mode) answers the same calls over
// and over: its memory after 2,000 calls and after 20,000 more. The floor is no growth at all.
void BM_ServerMemoryOverCalls(benchmark::State& state) {
    const QString path = database(2000).path();
    for (auto _ : state) {
        const platform::LaunchSpec launch{
            QCoreApplication::applicationDirPath() + QStringLiteral("/calvoro-devserver"),
            {QStringLiteral("--db"), path, QStringLiteral("--headless")}};
        platform::ProcessAutomationObject server(launch, QStringLiteral("Zarn.Application"));
        // A call with a long text in and out, and one that reads the dictionary.
        const QString longText = QString(3000, QLatin1Char('x'));
        const auto calls = [&](int n) {
            for (int i = 0; i < n; ++i) {
                server.execute(QStringLiteral("oqxdllextint"),
                               QStringLiteral("zarn.format(4,\"%1\",%2,0)").arg(longText).arg(i % 7));
                server.execute(QStringLiteral("oqxdlllabels"),
                               QStringLiteral("comp.seak(\"%1\")").arg(longText));
            }
        };
        calls(1000);
        const double early = residentKiB(server.processId());
        calls(10000);
        const double late = residentKiB(server.processId());
        state.counters["rss_kib_2k_calls"] = early;
        state.counters["rss_kib_22k_calls"] = late;
        state.counters["growth_kib"] = late - early;
        state.counters["floor_growth_kib"] = 0;
        server.quit();
    }
}
BENCHMARK(BM_ServerMemoryOverCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
