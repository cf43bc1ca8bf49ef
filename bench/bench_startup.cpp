#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchForm.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Automation.h"
#include "platform/ProcessAutomation.h"
#include "platform/Services.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"

// The start-up of the editor on the bench form, as a user starts it: the server process, the form
// header, the look-ups, the load and the tree, with the window shown (and the same with the window
// kept off the screen). Forms of 2,000 and 30,000 fields. In this process (BM_StartUp) the floor
// beside it is the server process started up to its first answer, round trips as large as the start-up's
// echoed through a pipe, the design rows read directly, and a tree of the same rows with their texts
// and icons filled directly into Qt's own item model and shown in a view. As processes
// (BM_StartUpProcess) the editor program is timed from its start to its tree shown, beside a bare
// window program with as large a tree, as a user meets them; their peak memory stands beside. Figure and
// floor take turns, round by round, and the ratio is the median of the rounds'. The stand-in server's memory
// over many calls closes the file.
namespace {

bench::FormDatabase& database(int fields) {
    static std::map<int, std::unique_ptr<bench::FormDatabase>> databases;
    auto& db = databases[fields];
    // Groups of 20 fields, and of 50 in the large form, as the yardstick's forms have them (its 601
    // groups keep their alignment ids within the column's four places).
    const int perGroup = fields > 6000 ? 50 : 20;
    if (!db) db = std::make_unique<bench::FormDatabase>(bench::FormSize{fields / perGroup, perGroup});
    return *db;
}

// Hands out the stand-in server as a process, as the class table would; the calls of a run and
// their round trips can be kept for the echo floor. With CALVORO_BENCH_IN_PROCESS set the server runs
// in this process instead (outside test mode), so that a profile of the start-up shows both sides in
// one program.
class ServerFactory : public platform::AutomationFactory {
  public:
    ServerFactory(QString database, const bench::FrameRecording* recording)
        : database_(std::move(database)), recording_(recording) {}
    std::unique_ptr<platform::AutomationObject> create(const QString&) override {
        std::unique_ptr<platform::AutomationObject> server;
        if (qEnvironmentVariableIsSet("CALVORO_BENCH_IN_PROCESS"))
            server = std::make_unique<devserver::InProcessAutomation>(database_, devserver::ServerOptions{});
        else
            server = bench::startServerProcess(database_, recording_);
        if (!recording_) return server;
        auto recording = std::make_unique<bench::RecordingObject>(std::move(server));
        recorder = recording.get();
        return recording;
    }
    bench::RecordingObject* recorder = nullptr;

  private:
    QString database_;
    const bench::FrameRecording* recording_;
};

struct Run {
    double ms = 0;
    int nodes = 0;
    QList<bench::Call> calls;
    QList<bench::Exchange> frames;
};

// One start-up in a fresh window; the window and the server are gone again afterwards.
Run startUp(const QString& database, bool shown, bool record) {
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&, const QString&) { return 1; });
    std::optional<bench::FrameRecording> recording;
    if (record) recording.emplace();
    auto owned = std::make_unique<ServerFactory>(database, recording ? &*recording : nullptr);
    ServerFactory* factory = owned.get();
    platform::install(std::move(owned));
    gGLOB_ResetCoreState();
    gZINT_ResetState();
    gCVR_ResetWindowState();
    Run run;
    qint64 from = 0;
    qint64 to = 0;
    {
        frm_Calvoro window;
        if (!shown) window.setAttribute(Qt::WA_DontShowOnScreen);
        gZINT_SetCommandLine(bench::kFormLine);
        from = bench::nowNs();
        window.Form_Load();
        QApplication::processEvents();  // the first painting of what is shown
        to = bench::nowNs();
        run.ms = double(to - from) / 1e6;
        run.nodes = window.tree().count();
        if (factory->recorder) run.calls = factory->recorder->calls;
    }
    gZINT_ResetState();
    gCVR_ResetWindowState();
    gGLOB_ResetCoreState();
    if (recording) run.frames = recording->between(from, to);
    return run;
}

// The floor of the tree: the same number of group and field rows, with a text and one of a few
// icons each, put into Qt's own model in one pass and shown in a view of the same window size, with the
// same nodes expanded.
double directTreeMs(int groups, int fieldsPerGroup) {
    const QIcon icons[] = {QIcon(QStringLiteral(":/tree/group")), QIcon(QStringLiteral(":/tree/field")),
                           QIcon(QStringLiteral(":/tree/session"))};
    const qint64 start = bench::nowNs();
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
    return double(bench::nowNs() - start) / 1e6;
}

// The stand-in server process started and answering its first call: every start-up pays it before
// its first look-up, whatever the editor does.
double serverStartMs(const QString& database) {
    const qint64 start = bench::nowNs();
    auto server = bench::startServerProcess(database);
    server->execute(QStringLiteral("oqxdllextint"), QStringLiteral("zarn.format(4,\"\",1,0)"));
    const double ms = double(bench::nowNs() - start) / 1e6;
    server->quit();
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartUp(benchmark::State& state) {
    const int fields = int(state.range(0));
    const bool shown = state.range(1) == 1;
    const QString path = database(fields).path();
    const bench::FormSize size = database(fields).size();
    // A first run, not timed: it keeps the calls and their round trips and warms the file cache and
    // Qt's styles.
    const Run first = startUp(path, shown, true);
    if (!qEnvironmentVariableIsSet("CALVORO_BENCH_IN_PROCESS") && first.frames.isEmpty())
        return state.SkipWithError("the relay kept no round trips");
    // The design rows read directly, every column of the layouts the load reads.
    giLengthFactor = 1;
    gZGLOB_InitTableLayouts();
    devserver::Store store(path);
    bench::DirectReader reader(store, bench::designLoadQueries());
    const int rounds = fields > 5000 ? 3 : 5;
    std::vector<double> servers, echoes, reads, trees;
    for (auto _ : state) {
        const bench::Pair pair = bench::interleavedMs(
            rounds, [&] { return startUp(path, shown, false).ms; },
            [&] {
                servers.push_back(serverStartMs(path));
                echoes.push_back(bench::leastEchoMs(first.frames, 3));
                reads.push_back(bench::leastMs(3, [&] { reader.read(); }));
                trees.push_back(directTreeMs(size.groups, size.fieldsPerGroup));
                return servers.back() + echoes.back() + reads.back() + trees.back();
            });
        state.SetIterationTime(pair.figureMs / 1000.0);
        state.counters["figure_ms"] = pair.figureMs;
        state.counters["floor_ms"] = pair.floorMs;
        state.counters["x_floor"] = pair.ratio();
        // Against the bare window alone: a main window with as large a tree, shown and painted.
        state.counters["x_window"] = pair.figureMs / median(trees);
    }
    qsizetype formats = 0;
    QSet<QString> distinctFormats;
    for (const bench::Call& c : first.calls) {
        if (!c.callText.startsWith(QLatin1String("zarn.format("))) continue;
        ++formats;
        distinctFormats.insert(c.callText);
    }
    if (qEnvironmentVariableIsSet("CALVORO_BENCH_CALLS")) {
        std::map<QString, int> byName;
        for (const bench::Call& c : first.calls) byName[c.callText.section(QLatin1Char('('), 0, 0)]++;
        for (const auto& [name, n] : byName) qInfo("%s %d", qPrintable(name), n);
    }
    state.counters["fields"] = fields;
    state.counters["nodes"] = first.nodes;
    state.counters["calls"] = double(first.calls.size());
    state.counters["format_calls"] = double(formats);
    state.counters["format_sets"] = double(distinctFormats.size());
    state.counters["server_start_ms"] = median(servers);
    state.counters["echo_ms"] = median(echoes);
    state.counters["read_ms"] = median(reads);
    state.counters["tree_ms"] = median(trees);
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

// --- The start-up as processes ------------------------------------------------------------------

// An X server of the benchmark's own (no TCP) when there is no display to show the editor on: the
// editor refuses its edit mode on the offscreen platform, and both programs are timed on the same one.
class BenchDisplay {
  public:
    static BenchDisplay& get() {
        static BenchDisplay display;
        return display;
    }
    // The DISPLAY to use, or empty when none could be had.
    const QByteArray& name() const { return name_; }
    ~BenchDisplay() {
        if (xvfb_ > 0) {
            ::kill(xvfb_, SIGTERM);
            ::waitpid(xvfb_, nullptr, 0);
        }
    }

  private:
    BenchDisplay() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!qEnvironmentVariableIsEmpty("DISPLAY") && !platform.startsWith("offscreen") &&
            !platform.startsWith("minimal")) {
            name_ = qgetenv("DISPLAY");
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) return;
        xvfb_ = ::fork();
        if (xvfb_ == 0) {
            ::dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        ssize_t got = 0;
        while (xvfb_ > 0 && got < ssize_t(sizeof number) - 1) {
            const ssize_t n = ::read(fds[0], number + got, sizeof number - 1 - size_t(got));
            if (n <= 0 || number[got + n - 1] == '\n') {
                got += std::max<ssize_t>(n, 0);
                break;
            }
            got += n;
        }
        ::close(fds[0]);
        const QByteArray display = QByteArray(number, got).trimmed();
        if (!display.isEmpty()) name_ = ':' + display;
    }
    pid_t xvfb_ = -1;
    QByteArray name_;
};

struct Shown {
    double readyMs = -1;
    double peakKiB = -1;
    double serverPeakKiB = -1;
};

// Starts a program with the ready hook preloaded and its clock started just before, and waits until
// it has shown `rows` rows (the hook ends it) or the limit has passed.
Shown timedStart(const QStringList& command, const QHash<QByteArray, QByteArray>& extra, int rows,
                 int limitSeconds) {
    static QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("ready.txt"));
    QFile::remove(out);
    QHash<QByteArray, QByteArray> env = extra;
    env.insert("LD_PRELOAD",
               (QCoreApplication::applicationDirPath() + QStringLiteral("/libcalvoro-bench-ready.so"))
                   .toLocal8Bit());
    env.insert("CALVORO_BENCH_READY_OUT", out.toLocal8Bit());
    env.insert("CALVORO_BENCH_MIN_ROWS", QByteArray::number(rows));
    env.insert("CALVORO_BENCH_WAIT_MS", QByteArray::number(limitSeconds * 1000));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", BenchDisplay::get().name());
    std::vector<std::string> strings;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!env.contains(entry.left(entry.indexOf('=')))) strings.push_back(entry.toStdString());
    }
    std::vector<std::string> arguments;
    for (const QString& a : command) arguments.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        strings.push_back((it.key() + '=' + it.value()).toStdString());
    // The clock starts last, just before the program does.
    strings.push_back("CALVORO_BENCH_T0=" + std::to_string(bench::nowNs()));
    std::vector<char*> envp;
    for (std::string& e : strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Shown shown;
    if (spawned != 0) return shown;
    const qint64 deadline = bench::nowNs() + qint64(limitSeconds + 10) * 1000000000LL;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (bench::nowNs() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return shown;
        }
        QThread::msleep(5);
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return shown;
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    for (const QByteArray& field : lines.last().split(' ')) {
        const qsizetype at = field.indexOf('=');
        const QByteArray name = field.left(at);
        const double value = field.mid(at + 1).toDouble();
        if (name == "ready_ms") shown.readyMs = value;
        if (name == "hwm_kb") shown.peakKiB = value;
        if (name == "server_hwm_kb") shown.serverPeakKiB = value;
    }
    return shown;
}

// The editor program started on the bench form as a user starts it, its server started beside it,
// against the bare window program with as large a tree; each from its start to its rows shown.
void BM_StartUpProcess(benchmark::State& state) {
    const int fields = int(state.range(0));
    const bench::FormSize size = database(fields).size();
    if (BenchDisplay::get().name().isEmpty())
        return state.SkipWithError("no display, and Xvfb did not start");
    QTemporaryDir config;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        // Every box the editor would show is answered with its default.
        QFile machine(config.filePath(QStringLiteral("machine.ini")));
        if (!machine.open(QIODevice::WriteOnly))
            return state.SkipWithError("the settings could not be written");
        machine.write("[Software\\Zarn\\Calvoro\\Testing]\nAnswerBoxes=1\n");
    }
    const QString bin = QCoreApplication::applicationDirPath();
    const QHash<QByteArray, QByteArray> editorEnv{
        {"CALVORO_DEVSERVER_DB", database(fields).path().toLocal8Bit()},
        {"CALVORO_CONFIG_DIR", config.path().toLocal8Bit()},
        {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()}};
    const QStringList editor{bin + QStringLiteral("/calvoro"), bench::kFormLine};
    const QStringList window{bin + QStringLiteral("/calvoro-bench-window"), QString::number(fields),
                             QString::number(size.fieldsPerGroup)};
    const int limit = fields > 5000 ? 120 : 60;
    // Not timed: the editor fills its settings cache on a first run; both warm the file cache.
    timedStart(editor, editorEnv, fields, limit);
    timedStart(window, {}, fields, limit);
    // Rounds of a few starts of each, in turns: a round's ratio is the editor's median over the
    // fastest bare window of the round (a floor is a lower bound); the median of the rounds' ratios.
    constexpr int kRounds = 3;
    const int starts = fields > 5000 ? 1 : 5;
    std::vector<double> editors, windowFloors, ratios, editorPeaks, windowPeaks, serverPeaks;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> editorMs;
            double fastestWindow = -1;
            for (int i = 0; i < starts; ++i) {
                const Shown bare = timedStart(window, {}, fields, limit);
                const Shown shown = timedStart(editor, editorEnv, fields, limit);
                if (bare.readyMs < 0 || shown.readyMs < 0)
                    return state.SkipWithError("a program did not show its rows within its limit");
                fastestWindow = fastestWindow < 0 ? bare.readyMs : std::min(fastestWindow, bare.readyMs);
                editorMs.push_back(shown.readyMs);
                editors.push_back(shown.readyMs);
                editorPeaks.push_back(shown.peakKiB);
                serverPeaks.push_back(shown.serverPeakKiB);
                windowPeaks.push_back(bare.peakKiB);
            }
            windowFloors.push_back(fastestWindow);
            ratios.push_back(median(editorMs) / fastestWindow);
        }
        state.SetIterationTime(median(editors) / 1000.0);
        state.counters["figure_ms"] = median(editors);
        state.counters["floor_ms"] = median(windowFloors);
        state.counters["x_floor"] = median(ratios);
    }
    state.counters["editor_peak_mib"] = median(editorPeaks) / 1024;
    state.counters["window_peak_mib"] = median(windowPeaks) / 1024;
    state.counters["x_memory"] = median(editorPeaks) / median(windowPeaks);
    state.counters["server_peak_mib"] = median(serverPeaks) / 1024;
}
BENCHMARK(BM_StartUpProcess)
    ->ArgName("fields")
    ->Arg(2000)
    ->Arg(30000)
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
            {QStringLiteral("--db"), path}};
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
