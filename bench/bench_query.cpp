#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "BenchForm.h"
#include "core/mod_Global_State.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"

namespace {

constexpr int kFieldRows = 2000;
const QString kFormKey = QStringLiteral("'2','tb','7.0 ','b ','dev ','ben','1000m0001'");

// The demo database with one more form of kFieldRows field rows.
void fillFieldRows(const QString& path) {
    devserver::createDatabase(path);
    devserver::Store store(path);
    store.execScript(QStringLiteral("BEGIN"));
    for (int sequ = 1; sequ <= kFieldRows; ++sequ)
        store.exec(
            QStringLiteral("INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, fldn, "
                           "pacd, cdom, omod, labl) VALUES ('tb', 'ben', '1000m0001', '2', '7.0', 'b', "
                           "'dev', ?, ?, 'tc', 'dsca', ?, 'tcdem001.dsca')"),
            {sequ, QStringLiteral("tcdem001.f%1").arg(sequ), sequ * 10});
    store.execScript(QStringLiteral("COMMIT"));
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

// The floor: the same rows read with one prepared statement and each put into its fixed-width record,
// the records of a block after one another in one text, as the fetch hands them over.
qsizetype readRowsDirectly(devserver::Store& store) {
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
    while (select.step()) {
        for (int i = 0; i < widths.size(); ++i) {
            const QString value = select.isInteger(i) ? QString::number(select.integer(i)) : select.text(i);
            block += value;
            block.resize(block.size() + std::max<qsizetype>(0, widths[i] - value.size()), QLatin1Char(' '));
        }
        ++rows;
    }
    benchmark::DoNotOptimize(block.size());
    return rows;
}

}  // namespace

// The field rows of one large form fetched block by block through the query protocol, from the
// in-process server on a temporary database.
static void BM_FetchAllFieldRows(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    fillFieldRows(path);
    goZarnObject = std::make_unique<devserver::InProcessAutomation>(path, devserver::ServerOptions{});
    giLengthFactor = 1;
    gZGLOB_InitTableLayouts();
    glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
    int16_t recordLength = 0;
    mZGLOB_RecordLength(QStringLiteral("qxlmd301"), recordLength);
    const QString fields = fieldColumns();
    const QString where = QStringLiteral("qxlmd301._index1 = {") + kFormKey + QLatin1Char('}');
    int64_t rows = 0;
    const auto fetchAll = [&] {
        rows = 0;
        gHULM_FetchAll(recordLength, fields, QStringLiteral("qxlmd301"), where,
                       QStringLiteral("qxlmd301.omod"), [&rows](const QString&, int32_t count) {
                           rows += count;
                           return true;
                       });
    };
    for (auto _ : state) fetchAll();
    if (rows != kFieldRows) state.SkipWithError("not every field row came back");
    devserver::Store direct(path);
    if (readRowsDirectly(direct) != kFieldRows) state.SkipWithError("the floor read other rows");
    bench::report(state, bench::interleaved(5, fetchAll, [&] { readRowsDirectly(direct); }));
    state.counters["rows"] = double(rows);
    gZINT_ResetState();
}
BENCHMARK(BM_FetchAllFieldRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
