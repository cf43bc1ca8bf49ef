#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "BenchForm.h"
#include "core/mod_Global_State.h"
#include "engine/Engine.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"

namespace {

constexpr int kFieldRows = 2000;
constexpr int kLargeFieldRows = 30000;
const QString kFormKey = QStringLiteral("'2','tb','7.0 ','b ','dev ','ben','1000m0001'");

// The demo database with one more form of `rows` field rows.
void fillFieldRows(const QString& path, int rows) {
    devserver::createDatabase(path);
    devserver::Store store(path);
    store.beginWrite();
    for (int sequ = 1; sequ <= rows; ++sequ)
        store.exec(
            QStringLiteral("INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, fldn, "
                           "pacd, cdom, omod, labl) VALUES ('tb', 'ben', '1000m0001', '2', '7.0', 'b', "
                           "'dev', ?, ?, 'tc', 'dsca', ?, 'tcdem001.dsca')"),
            {sequ, QStringLiteral("tcdem001.f%1").arg(sequ), sequ * 3});
    store.commitWrite();
}

// Every column of the field table's layout, in layout order, as the design load asks for them.
QString fieldColumns() {
    QStringList names;
    for (const TableLayout& layout : gZGLOB_LayoutCatalogue())
        if (layout.name == QLatin1String("qxlmd301"))
            for (const LayoutColumn& column : layout.columns)
                names << QStringLiteral("qxlmd301.") + column.name;
    return names.join(QStringLiteral(", "));
}

// The floor: the same rows read with one prepared statement, every value's width looked at (the
// server answers a value too wide for its column before any block goes out) and the first
// `renderedRows` rows each put into its fixed-width record, the records after one another in one
// text, as the fetch hands them over. The number of rows read.
qsizetype readRowsDirectly(devserver::Store& store, qsizetype renderedRows) {
    QStringList names;
    QList<int> widths;
    for (const TableLayout& layout : gZGLOB_LayoutCatalogue())
        if (layout.name == QLatin1String("qxlmd301"))
            for (const LayoutColumn& column : layout.columns) {
                names << QStringLiteral("\"%1\"").arg(column.name);
                widths << column.length;
            }
    devserver::Statement select(
        store, QStringLiteral("SELECT %1 FROM qxlmd301 WHERE clan = ?1 AND cpac = ?2 AND vers = ?3 AND "
                              "rele = ?4 AND cust = ?5 AND cmod = ?6 AND cfrm = ?7 ORDER BY omod, rowid")
                   .arg(names.join(QLatin1Char(','))));
    select.bindAll({QStringLiteral("2"), QStringLiteral("tb"), QStringLiteral("7.0"), QStringLiteral("b"),
                    QStringLiteral("dev"), QStringLiteral("ben"), QStringLiteral("1000m0001")});
    QString block;
    qsizetype rows = 0;
    qsizetype tooWide = 0;
    while (select.step()) {
        for (int i = 0; i < widths.size(); ++i)
            tooWide += sqlite3_column_bytes(select.handle(), i) > 2 * widths[i] ? 1 : 0;
        if (rows++ >= renderedRows) continue;
        for (int i = 0; i < widths.size(); ++i) {
            const QString value = select.isInteger(i) ? QString::number(select.integer(i)) : select.text(i);
            block += value;
            block.resize(block.size() + std::max<qsizetype>(0, widths[i] - value.size()), QLatin1Char(' '));
        }
    }
    benchmark::DoNotOptimize(block.size());
    benchmark::DoNotOptimize(tooWide);
    return rows;
}

// The in-process server on a temporary database of `rows` field rows, the field table's set open.
struct QueryServer {
    explicit QueryServer(int rows) {
        fillFieldRows(path, rows);
        goZarnObject = std::make_unique<devserver::InProcessAutomation>(path, devserver::ServerOptions{});
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
        mZGLOB_RecordLength(QStringLiteral("qxlmd301"), recordLength);
    }
    ~QueryServer() { gZINT_ResetState(); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    int16_t recordLength = 0;
    const QString fields = fieldColumns();
    const QString where = QStringLiteral("qxlmd301._index1 = {") + kFormKey + QLatin1Char('}');
};

}  // namespace

// The field rows of one large form fetched block by block through the query protocol, from the
// in-process server on a temporary database.
static void BM_FetchAllFieldRows(benchmark::State& state) {
    QueryServer server(kFieldRows);
    int64_t rows = 0;
    const auto fetchAll = [&] {
        rows = 0;
        gHULM_FetchAll(server.recordLength, server.fields, QStringLiteral("qxlmd301"), server.where,
                       QStringLiteral("qxlmd301.omod"), [&rows](const QString&, int32_t count) {
                           rows += count;
                           return true;
                       });
    };
    for (auto _ : state) fetchAll();
    if (rows != kFieldRows) state.SkipWithError("not every field row came back");
    devserver::Store direct(server.path);
    if (readRowsDirectly(direct, kFieldRows) != kFieldRows) state.SkipWithError("the floor read other rows");
    bench::report(state, bench::interleaved(5, fetchAll, [&] { readRowsDirectly(direct, kFieldRows); }));
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FetchAllFieldRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the editor waits for before the first records of a large form arrive: the query defined, its
// first block fetched (every value of every row checked first) and the query closed.
static void BM_FirstBlockOfLargeQuery(benchmark::State& state) {
    QueryServer server(kLargeFieldRows);
    const int32_t blockRows = gHULM_RecordsPerBlock(server.recordLength);
    int32_t fetched = 0;
    // The editor's own fetch loop, stopped by its handler after the first block.
    const auto firstBlock = [&] {
        gHULM_FetchAll(server.recordLength, server.fields, QStringLiteral("qxlmd301"), server.where,
                       QStringLiteral("qxlmd301.omod"), [&fetched](const QString&, int32_t count) {
                           fetched = count;
                           return false;
                       });
    };
    for (auto _ : state) firstBlock();
    if (fetched != blockRows) state.SkipWithError("the first block did not come back whole");
    devserver::Store direct(server.path);
    if (readRowsDirectly(direct, blockRows) != kLargeFieldRows)
        state.SkipWithError("the floor read other rows");
    bench::report(state, bench::interleaved(5, firstBlock, [&] { readRowsDirectly(direct, blockRows); }));
    state.counters["rows"] = double(kLargeFieldRows);
}
BENCHMARK(BM_FirstBlockOfLargeQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Whether the open statement earns its second connection: the field rows of a form fetched through the
// kept rows that a query started inside the write transaction reads at once (the figure) beside the
// same query through its open statement (the "floor"), all the blocks (arg 1) or the first (arg 0), at
// 2,000 and 30,000 fields. A ratio above 1 is what the open statement saves.
static void BM_KeptRowsBesideTheOpenStatement(benchmark::State& state) {
    const int fieldRows = int(state.range(0));
    const bool allBlocks = state.range(1) != 0;
    QueryServer server(fieldRows);
    int64_t rows = 0;
    const auto fetch = [&] {
        rows = 0;
        gHULM_FetchAll(server.recordLength, server.fields, QStringLiteral("qxlmd301"), server.where,
                       QStringLiteral("qxlmd301.omod"), [&](const QString&, int32_t count) {
                           rows += count;
                           return allBlocks;
                       });
    };
    auto* inProcess = dynamic_cast<devserver::InProcessAutomation*>(goZarnObject.get());
    bool keptRows = false;
    const auto kept = [&] {
        goZarnObject->execute(ext::kLibExtInt, QStringLiteral("execute.hulm.set(\"\",0,0)"));
        keptRows = inProcess && inProcess->engine()->state().store.inWriteTransaction();
        fetch();
        gHULM_AbortTransaction();
    };
    for (auto _ : state) fetch();
    const int64_t open = rows;
    kept();
    if (!keptRows) state.SkipWithError("the query did not start inside the write transaction");
    if (rows != open || (allBlocks && rows != fieldRows)) state.SkipWithError("the two read other rows");
    bench::report(state, bench::interleaved(9, kept, fetch));
}
BENCHMARK(BM_KeptRowsBesideTheOpenStatement)
    ->Args({kFieldRows, 1})
    ->Args({kFieldRows, 0})
    ->Args({kLargeFieldRows, 1})
    ->Args({kLargeFieldRows, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
