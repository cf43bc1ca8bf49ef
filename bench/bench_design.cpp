#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "BenchForm.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/Batch.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

// The load of the bench form (2,000 fields in 100 groups) and a store that changes every field, in
// this process and through the server process. Each figure stands beside its floor: the same rows
// read or written directly with prepared statements in one transaction, plus (through the process)
// the same frames echoed through a pipe. The counters give the floor, the ratio and the calls.
namespace {

using bench::Exchange;

bench::FormDatabase& database() {
    static bench::FormDatabase db(bench::FormSize{});
    return db;
}

enum class Server { InProcess, Process };

std::unique_ptr<platform::AutomationObject> startServer(Server kind) {
    if (kind == Server::Process) return bench::startServerProcess(database().path());
    return std::make_unique<devserver::InProcessAutomation>(database().path(), devserver::ServerOptions{});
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
        return true;
    }();
    (void)once;
    static QTemporaryDir config;
    bench::installSilentPlatform(config.path());
    bench::setFormIdentity();
    giLengthFactor = 1;
    gZGLOB_InitTableLayouts();
}

bool load() {
    gGLOB_InitGlobalArrays();
    gDD_LoadDesignDefinitions();
    return giNrOfFields == database().size().fields();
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

// The calls a piece of work makes, with their frames, on a server of the given kind.
QList<Exchange> capture(Server kind, const std::function<void()>& work) {
    auto recording = std::make_unique<bench::RecordingObject>(startServer(kind));
    bench::RecordingObject* recorder = recording.get();
    goZarnObject = std::move(recording);
    gHULM_ResetState();
    glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
    recorder->exchanges.clear();
    work();
    QList<Exchange> exchanges = recorder->exchanges;
    goZarnObject.reset();
    return exchanges;
}

// --- The floor of the load: its rows read directly ----------------------------------------------

const char* const kFormKey =
    " WHERE %1.clan = '2' AND %1.cpac = 'tc' AND %1.vers = '7.0' AND %1.rele = 'b' AND %1.cust = 'dev' "
    "AND %1.cmod = 'dem' AND %1.cfrm = '1900m0001'";

QString columnList(const QString& alias, const QString& layout) {
    QStringList names;
    for (const PlanColumn& c : gZGLOB_DecodePlan(layout).columns) names << alias + ".\"" + c.name + "\"";
    return names.join(',');
}

QStringList loadQueries() {
    const QString key = QString::fromLatin1(kFormKey);
    return {
        "SELECT " + columnList("g", "qxlmd315") + " FROM qxlmd315 g" + key.arg("g") + " ORDER BY g.grpi",
        "SELECT " + columnList("f", "qxlmd301") + "," + columnList("l", "qxlmd308") +
            " FROM qxlmd301 f JOIN qxlmd308 l USING (clan, cpac, vers, rele, cust, cmod, cfrm, sequ)" +
            key.arg("f") + " ORDER BY f.omod",
        "SELECT " + columnList("d", "qxlmd302") + " FROM qxlmd302 d" + key.arg("d"),
        "SELECT " + columnList("c", "qxlmd316") + " FROM qxlmd316 c" + key.arg("c"),
    };
}

// Every value as the load keeps it: numbers as numbers, texts as texts.
qint64 readRows(devserver::Store& store, const QStringList& queries) {
    qint64 values = 0;
    std::vector<QVariant> row;
    for (const QString& sql : queries) {
        devserver::Statement select(store, sql);
        while (select.step()) {
            row.clear();
            for (int c = 0; c < select.columnCount(); ++c) row.push_back(select.value(c));
            values += qint64(row.size());
            benchmark::DoNotOptimize(row.data());
        }
    }
    return values;
}

// --- The floor of the store: its records written directly ---------------------------------------

struct Write {
    QString table;
    devserver::BatchRecord record;
};

// The records of every batch the store sent, on the tables of their object sets.
std::vector<Write> writesOf(const QList<Exchange>& exchanges) {
    QHash<qint32, QString> tables;
    std::vector<Write> writes;
    QString prefix;
    for (const Exchange& e : exchanges) {
        QByteArray requestFrame = e.request;
        QByteArray replyFrame = e.reply;
        const QString call = wire::takeRequest(requestFrame).value_or(wire::Request{}).call;
        if (call.startsWith("am_open_object_set(")) {
            const wire::Reply reply = wire::takeReply(replyFrame).value_or(wire::Reply{});
            tables.insert(reply.returnValue.toInt(), call.section('"', 1, 1));
            continue;
        }
        if (!call.startsWith("execute.hulm.set(\"")) continue;
        // The batch between the quotes, each doubled quote received as one.
        const QString batch = call.mid(18, call.lastIndexOf('"') - 18).replace("\"\"", "\"");
        const devserver::BatchParse parsed = devserver::parseBatch(batch, prefix);
        for (const devserver::BatchRecord& record : parsed.records.value_or(QList<devserver::BatchRecord>{}))
            writes.push_back({tables.value(record.objectSet), record});
    }
    return writes;
}

QVariant boundValue(const std::variant<QString, qint64>& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        QString trimmed = *text;
        while (trimmed.endsWith(' ')) trimmed.chop(1);
        return trimmed;
    }
    return std::get<qint64>(value);
}

// Each record as a statement and its values, prepared before the timing starts.
struct PreparedWrites {
    std::vector<std::unique_ptr<devserver::Statement>> statements;
    std::vector<std::pair<devserver::Statement*, QVariantList>> rows;
};

PreparedWrites prepareWrites(devserver::Store& store, const std::vector<Write>& writes) {
    PreparedWrites prepared;
    std::map<QString, devserver::Statement*> bySql;
    for (const Write& w : writes) {
        QStringList names;
        QVariantList values;
        QString sql;
        const auto& r = w.record;
        if (r.operation == devserver::BatchOperation::Insert) {
            QStringList places;
            for (const auto& p : r.values) {
                names << '"' + p.name + '"';
                places << "?";
                values << boundValue(p.value);
            }
            sql = "INSERT INTO " + w.table + " (" + names.join(',') + ") VALUES (" + places.join(',') + ")";
        } else {
            QStringList sets, where;
            // A key column keeps its value: the row is found by it.
            QHash<QString, QVariant> keyValues;
            for (const auto& p : r.key) keyValues.insert(p.name, boundValue(p.value));
            for (const auto& p : r.values) {
                if (keyValues.value(p.name) == boundValue(p.value)) continue;
                sets << '"' + p.name + "\" = ?";
                values << boundValue(p.value);
            }
            for (const auto& p : r.key) {
                where << '"' + p.name + "\" = ?";
                values << boundValue(p.value);
            }
            sql = (r.operation == devserver::BatchOperation::Update
                       ? "UPDATE " + w.table + " SET " + sets.join(',')
                       : "DELETE FROM " + w.table) +
                  " WHERE " + where.join(" AND ");
        }
        devserver::Statement*& statement = bySql[sql];
        if (!statement) {
            prepared.statements.push_back(std::make_unique<devserver::Statement>(store, sql));
            statement = prepared.statements.back().get();
        }
        prepared.rows.emplace_back(statement, values);
    }
    return prepared;
}

void writeRows(devserver::Store& store, PreparedWrites& prepared) {
    store.execScript("BEGIN IMMEDIATE");
    for (auto& [statement, values] : prepared.rows) {
        statement->reset();
        statement->bindAll(values);
        while (statement->step()) {
        }
    }
    store.execScript("COMMIT");
}

// --- The figures ------------------------------------------------------------------------------

struct Floor {
    double directMs = 0;
    double echoMs = 0;
};

// The figure is the time per iteration, which the loop measures for the ratio as well.
void report(benchmark::State& state, Server kind, const Floor& floor, qsizetype calls, double figureMs) {
    const double floorMs = floor.directMs + (kind == Server::Process ? floor.echoMs : 0);
    state.counters["floor_ms"] = floorMs;
    state.counters["direct_ms"] = floor.directMs;
    if (kind == Server::Process) state.counters["echo_ms"] = floor.echoMs;
    state.counters["x_floor"] = floorMs > 0 ? figureMs / floorMs : 0;
    state.counters["server_calls"] = double(calls);
}

void BM_LoadForm(benchmark::State& state) {
    const Server kind = Server(state.range(0));
    prepareEditor();
    const QList<Exchange> exchanges = capture(kind, [] { load(); });
    Floor floor;
    {
        devserver::Store store(database().path());
        const QStringList queries = loadQueries();
        floor.directMs = bench::medianMs(5, [&] { readRows(store, queries); });
    }
    floor.echoMs = bench::medianMs(5, [&] { bench::echoFrames(exchanges); });
    connect(startServer(kind));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        if (!load()) return state.SkipWithError("the form did not load");
    report(state, kind, floor, exchanges.size(),
           double(timer.nsecsElapsed()) / 1e6 / double(state.iterations()));
    goZarnObject.reset();
}
BENCHMARK(BM_LoadForm)
    ->ArgName("process")
    ->Arg(int(Server::InProcess))
    ->Arg(int(Server::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_StoreEveryFieldChanged(benchmark::State& state) {
    const Server kind = Server(state.range(0));
    prepareEditor();
    connect(startServer(kind));
    if (!load()) return state.SkipWithError("the form did not load");
    // The first store adds the default rows a field lacks; every later one updates what is there.
    changeEveryField();
    if (!gDD_StoreDesignDefinitions()) return state.SkipWithError("the store failed");
    goZarnObject.reset();
    changeEveryField();
    const QList<Exchange> exchanges = capture(kind, [] { gDD_StoreDesignDefinitions(); });
    Floor floor;
    {
        const std::vector<Write> writes = writesOf(exchanges);
        devserver::Store store(database().path());
        PreparedWrites prepared = prepareWrites(store, writes);
        floor.directMs = bench::medianMs(5, [&] { writeRows(store, prepared); });
    }
    floor.echoMs = bench::medianMs(5, [&] { bench::echoFrames(exchanges); });
    connect(startServer(kind));
    qint64 storing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeEveryField();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!gDD_StoreDesignDefinitions()) return state.SkipWithError("the store failed");
        storing += timer.nsecsElapsed();
    }
    report(state, kind, floor, exchanges.size(), double(storing) / 1e6 / double(state.iterations()));
    goZarnObject.reset();
}
BENCHMARK(BM_StoreEveryFieldChanged)
    ->ArgName("process")
    ->Arg(int(Server::InProcess))
    ->Arg(int(Server::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
