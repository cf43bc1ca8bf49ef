#pragma once
// What the whole-process benchmarks share: a database holding a large form, the stand-in server as a
// process or in this process, and the floors the figures are held against (the same rows read or
// written directly with prepared statements, the same frames echoed through a pipe).
#include <benchmark/benchmark.h>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Automation.h"
#include "platform/Dialogs.h"

struct sqlite3;
struct sqlite3_stmt;
namespace devserver {
class Store;
}

namespace bench {

// Boxes that show nothing and answer OK: a benchmark runs without a person.
class SilentDialogs : public platform::Dialogs {
  public:
    int messageBox(const QString&, int, const QString&) override { return platform::Ok; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void setStatusText(int, const QString&) override {}
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    int mousePointer() const override { return pointer_; }

  private:
    int pointer_ = 0;
};

// The stand-in server in this process, with its default options, as the main window asks for it.
class InProcessServers : public platform::AutomationFactory {
  public:
    explicit InProcessServers(QString database) : database_(std::move(database)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString&) override;

  private:
    QString database_;
};

// The bench form tc dem 1900m0001 (language 2, 7.0/b/dev, main table tcdem001): a root with
// `groups` groups of `fieldsPerGroup` fields each, every field a copy of one of the demo form's
// fields (with its table-field default row), so that its domains, labels and formats are real.
struct FormSize {
    int groups = 100;
    int fieldsPerGroup = 20;
    int fields() const { return groups * fieldsPerGroup; }
};

// The command line that opens the bench form in the normal edit mode.
extern const QString kFormLine;

// A temporary database built from the seed with the bench form in it.
class FormDatabase {
  public:
    explicit FormDatabase(FormSize size);
    const QString& path() const { return path_; }
    FormSize size() const { return size_; }

  private:
    QTemporaryDir dir_;
    QString path_;
    FormSize size_;
};

// The form identity globals of the bench form, as the command line would set them.
void setFormIdentity();
// The platform services of a run without a person: the program's own settings stores in a fresh
// folder, every box answered with OK.
void installSilentPlatform(const QString& configFolder);

// The round trips of a server process as they went through its pipes, kept by the relay program
// (calvoro-bench-relay) that sits between the editor and the server: only their sizes and times, so
// that the echo floor moves as many bytes whatever the frames look like.
struct Exchange {
    qint64 request = 0;  // bytes the editor sent
    qint64 reply = 0;    // bytes the server answered
    qint64 startNs = 0;  // when the request began, on the clock of nowNs()
};

// The monotonic clock the relay stamps its round trips with, in nanoseconds.
qint64 nowNs();

// Where a relay writes the round trips of one server process. The file is complete once the
// server object is gone (the relay writes it when the editor closes its side).
class FrameRecording {
  public:
    FrameRecording();
    const QString& path() const { return path_; }
    // The round trips that began in [fromNs, toNs]; waits a little for the relay's file.
    QList<Exchange> between(qint64 fromNs, qint64 toNs) const;

  private:
    QTemporaryDir dir_;
    QString path_;
};

// The queries that read the bench form's design rows (groups, fields with their layout rows,
// table-field defaults and commands) directly, every column of the layouts the load reads; the table
// layouts must be known (gZGLOB_InitTableLayouts).
QStringList designLoadQueries();
// Runs them on a store's connection straight through SQLite's own calls, prepared once, each row
// kept with every value copied out as its type (numbers as numbers, texts as texts), as the load
// keeps its rows: the least a read of these rows costs.
class DirectReader {
  public:
    DirectReader(devserver::Store& store, const QStringList& queries);
    ~DirectReader();
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;
    // The number of values read, or -1 when a query could not be prepared or stepped.
    qint64 read();

  private:
    std::vector<sqlite3_stmt*> statements_;
    bool ok_ = true;
};

// The bench form's field rows (tables qxlmd301, qxlmd302 and qxlmd308) written back straight through
// SQLite on a connection of its own: per table one UPDATE of every column but the key, prepared and
// bound with SQLite's own calls, every row in one transaction, each field's position moved on by one
// as the store's change moves it. The rows are read when it is made, outside any clock.
class DirectWriter {
  public:
    explicit DirectWriter(const QString& databasePath);
    ~DirectWriter();
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;
    // The rows read, over the three tables (0 when the database could not be read).
    qint64 rows() const;
    // One write of every row: the milliseconds of the preparing, the updates and the commit, or -1
    // when a statement failed or a row was not found.
    double write();

  private:
    struct Table;
    sqlite3* db_ = nullptr;
    std::vector<Table> tables_;
};

// calvoro-devserver on the database, started as the editor starts it (outside test mode); with a
// recording, through the relay that writes its round trips there.
std::unique_ptr<platform::AutomationObject> startServerProcess(const QString& database,
                                                               const FrameRecording* recording = nullptr);

// One call as the editor made it: the call text and what came back. The texts are the server's
// calls, which stay what they are whatever the transport.
struct Call {
    QString library;
    QString callText;
    qint32 result = 0;
    QString returnValue;
};

// Wraps an automation object and keeps every call it carries out.
class RecordingObject : public platform::AutomationObject {
  public:
    explicit RecordingObject(std::unique_ptr<platform::AutomationObject> inner) : inner_(std::move(inner)) {}
    void setFirstSetting(qint32 value) override { inner_->setFirstSetting(value); }
    void setSecondSetting(qint32 value) override { inner_->setSecondSetting(value); }
    qint32 zarnError() override { return inner_->zarnError(); }
    QString returnValue() override { return inner_->returnValue(); }
    QString returnCall() override { return inner_->returnCall(); }
    void quit() override { inner_->quit(); }
    qint32 execute(const QString& library, const QString& callText) override;

    QList<Call> calls;

  private:
    std::unique_ptr<platform::AutomationObject> inner_;
};

// The round trips written to a child through one pipe and answered through another, each request and
// reply as long as the recorded one: the least the transport of these calls can cost. The child is
// made and the buffers filled before the clock starts; the milliseconds are those of the round trips
// alone, or -1 when the child failed. bytesMoved, when given, receives the bytes moved both ways.
double echoFrames(const QList<Exchange>& exchanges, qint64* bytesMoved = nullptr);
// The same round trips echoed `runs` times through one child, in turn: each run's milliseconds, or
// none when the child failed.
std::vector<double> echoRuns(const QList<Exchange>& exchanges, int runs, qint64* bytesMoved = nullptr);
// The least of a few echoes of the same round trips through one child (a floor is a lower bound; a
// pipe's time flips between two modes from one run to the next); -1 when the child failed.
double leastEchoMs(const QList<Exchange>& exchanges, int runs);

// The median of a few runs of work, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);
// The least of a few runs of work, in milliseconds.
double leastMs(int runs, const std::function<void()>& work);

// A figure and its floor timed in interleaved rounds (figure, floor, figure, floor, ...), so that
// both meet the same state of the machine. The ratio is taken in each round and its median reported;
// the times are the medians and the least over the rounds, in milliseconds.
struct Pair {
    double figureMs = 0;
    double floorMs = 0;
    double figureMinMs = 0;
    double floorMinMs = 0;
    double ratioMedian = 0;
    double ratio() const { return ratioMedian; }
};
Pair interleaved(int rounds, const std::function<void()>& figure, const std::function<void()>& floor);
// The same for work that times itself (a floor that prepares outside its clock): each returns its
// milliseconds.
Pair interleavedMs(int rounds, const std::function<double()>& figure, const std::function<double()>& floor);

// Probes: work run alone in a child process, which then prints its peak resident memory, so that two
// kinds of work can be compared without one's memory standing in the other's. A benchmark program
// registers its probes by name; bench/main.cpp runs the one named by $CALVORO_BENCH_PROBE
// ("name:argument") instead of the benchmarks.
void addProbe(const QString& name, std::function<void(const QString& argument)> work);
// Runs the probe of the environment, if any; its exit status, or nullopt when no probe was asked for.
std::optional<int> runProbeOfEnvironment();
// Runs a probe of this program in a child process; its peak resident memory in KiB, or -1.
double probePeakKiB(const QString& name, const QString& argument);

// Puts a pair on a benchmark's line: figure_ms, floor_ms and x_floor, which scripts/bench prints.
void report(benchmark::State& state, const Pair& pair);

}  // namespace bench
