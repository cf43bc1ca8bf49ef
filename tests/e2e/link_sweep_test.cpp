// Every link of the demo form, changed in turn to every value that names a record, through the real
// programs: calvoro in access mode a on its own copy of the database, several runs at a time.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "e2e/machine_slot.h"
#include "e2e/program_run.h"
#include "platform/ExitCodes.h"

namespace {

using namespace e2e;

const QString kDemoLineA = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";
const QString kForm = "cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'";

// One link column of one row of the demo form set to a value, and the value the seed holds there.
struct LinkChange {
    QString table;  // qxlmd315 (key grpi) or qxlmd308 (key sequ)
    int number = 0;
    QString column;
    int value = 0;
    int seed = 0;
    QString key() const { return table == "qxlmd315" ? "grpi" : "sequ"; }
    // As a box names the link.
    QString named() const {
        return QString("%1 %2 %3 %4 = %5").arg(table, key()).arg(number).arg(column).arg(value);
    }
    QString sql() const {
        return QString("UPDATE %1 SET %2 = %3 WHERE %4 AND %5 = %6")
            .arg(table, column)
            .arg(value)
            .arg(kForm, key())
            .arg(number);
    }
};

QList<QStringList> rowsOf(const QString& path, const QString& sql) {
    QList<QStringList> rows;
    for (const QString& row : labelledRows(path, QString(), sql)) rows << row.split('|');
    return rows;
}

// A row of the demo form's links: qxlmd315 grpi or qxlmd308 sequ.
struct LinkRow {
    const char* table;
    int number;
};
void PrintTo(const LinkRow& row, std::ostream* os) {
    *os << row.table << ' ' << row.number;
}

// The rows of the seed's demo form, the form's own included.
QList<int> rowNumbers(const QString& path, const QString& table) {
    QList<int> numbers;
    const QString key = table == "qxlmd315" ? "grpi" : "sequ";
    for (const QStringList& r :
         rowsOf(path, QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(key, table, kForm)))
        numbers << r[0].toInt();
    return numbers;
}

// Every link column of a row of the demo form with every value that names a group (0 to the highest
// group number) or an order number of the form (or 0).
std::vector<LinkChange> everyLinkChange(const QString& path, const LinkRow& row) {
    QList<int> groups{0};
    QList<int> omods{0};
    for (const QStringList& r : rowsOf(path, "SELECT grpi FROM qxlmd315 WHERE " + kForm + " ORDER BY grpi"))
        groups << r[0].toInt();
    for (const QStringList& r : rowsOf(path, "SELECT omod FROM qxlmd301 WHERE " + kForm + " ORDER BY omod"))
        omods << r[0].toInt();
    std::vector<LinkChange> changes;
    const auto sweep = [&](const QString& table, const QStringList& columns, const QString& select) {
        if (table != QLatin1String(row.table)) return;
        for (const QStringList& r : rowsOf(path, select))
            for (int c = 0; c < columns.size(); ++c) {
                const bool toGroup = table == "qxlmd315" ? columns[c] != "fld1" : columns[c] == "grpi";
                for (const int value : toGroup ? groups : omods) {
                    if (value == r[c + 1].toInt() || (columns[c] == "grpi" && value == 0)) continue;
                    changes.push_back({table, r[0].toInt(), columns[c], value, r[c + 1].toInt()});
                }
            }
    };
    sweep("qxlmd315", {"pare", "prev", "next", "chld", "fld1"},
          QString("SELECT grpi, pare, prev, next, chld, fld1 FROM qxlmd315 WHERE %1 AND grpi = %2")
              .arg(kForm)
              .arg(row.number));
    sweep("qxlmd308", {"grpi", "pare", "next", "chld"},
          QString("SELECT sequ, grpi, pare, next, chld FROM qxlmd308 WHERE %1 AND sequ = %2")
              .arg(kForm)
              .arg(row.number));
    return changes;
}

// What one run left: the program's end, the form's rows before and after it, and each link the
// refusal named with its value as stored.
struct LinkRun {
    Result result;
    QStringList changed;
    QStringList after;
    QString reason;
    QStringList namedLinks;   // as the refusal names them
    QStringList storedLinks;  // the same links with the value the database holds
    QStringList mendedLines;  // the lines of the box of mended links
    int mendedBoxes = 0;
};

const QRegularExpression kNamedLink("(qxlmd315 grpi|qxlmd308 sequ) (\\d+) (\\w+) = (-?\\d+)");

LinkRun runWithChange(const LinkChange& change, const QString& seedPath, const QProcessEnvironment& base) {
    LinkRun run;
    QTemporaryDir dir;
    const QString db = dir.filePath("demo.db");
    QFile::copy(seedPath, db);
    devserver::Store(db).execScript(change.sql());
    run.changed = storedDesign(db);
    QProcessEnvironment env = base;
    env.insert("CALVORO_CONFIG_DIR", dir.path());
    env.insert("CALVORO_DEVSERVER_DB", db);
    run.result = runProcess(binDir() + "/calvoro", {kDemoLineA}, env);
    run.after = storedDesign(db);
    const QString errors = QString(run.result.errors).remove('\r');
    run.mendedBoxes = int(errors.count("stored mended at the next save"));
    const QRegularExpressionMatch mended =
        QRegularExpression("stored mended at the next save:\n((?:qxlmd[^\n]*\n)+)").match(errors);
    if (mended.hasMatch()) run.mendedLines = mended.captured(1).split('\n', Qt::SkipEmptyParts);
    const QRegularExpressionMatch refused =
        QRegularExpression("could not be loaded completely: ([^\n]*)\\.\n").match(errors);
    if (!refused.hasMatch()) return run;
    run.reason = refused.captured(1);
    for (QRegularExpressionMatchIterator it = kNamedLink.globalMatch(run.reason); it.hasNext();) {
        const QRegularExpressionMatch link = it.next();
        const QString table = link.captured(1).left(8);
        const QString key = link.captured(1).mid(9);
        const QList<QStringList> stored =
            rowsOf(db, QString("SELECT %1 FROM %2 WHERE %3 AND %4 = %5")
                           .arg(link.captured(3), table, kForm, key, link.captured(2)));
        run.namedLinks << link.captured(0);
        run.storedLinks << QString("%1 %2 %3 = %4")
                               .arg(link.captured(1), link.captured(2), link.captured(3),
                                    stored.isEmpty() ? "<no row>" : stored[0][0]);
    }
    return run;
}

class LinkSweep : public ::testing::TestWithParam<LinkRow> {};

// Every link column of a row of the demo form, set in turn to every value that names a record: each
// run either refuses the form with a reason that names the changed link, a record's own anchor link
// first and at least one other link, each as it stands, and stores nothing; or tells in one box the one
// link the save writes otherwise, with what it writes, and stores the form exactly as the seed holds
// it. Whether a change is refused or mended follows from the rule alone, so the one run of each change
// is its whole verdict. The rows of the sweep are every row of the demo form, the form's own included
// (LinkSweepRows).
TEST_P(LinkSweep, EveryValueOfEveryLinkIsRefusedNamingItOrToldAndStoredAsTheSeed) {
    ProgramRun seedRun;
    const QString seedPath = seedRun.database();
    const QStringList seeded = storedDesign(seedPath);
    const std::vector<LinkChange> changes = everyLinkChange(seedPath, GetParam());
    ASSERT_GT(changes.size(), size_t(30)) << "the seed has no such row";
    std::vector<LinkRun> runs(changes.size());
    std::atomic<size_t> next{0};
    const QProcessEnvironment base = seedRun.env();
    std::vector<std::thread> workers;
    const int parallel = std::clamp(QThread::idealThreadCount(), 2, 8);
    for (int w = 0; w < parallel; ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < changes.size(); i = next++) {
                const MachineSlot slot;
                runs[i] = runWithChange(changes[i], seedPath, base);
            }
        });
    for (std::thread& worker : workers) worker.join();

    int refused = 0;
    int mended = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        const LinkChange& change = changes[i];
        const LinkRun& run = runs[i];
        SCOPED_TRACE(change.named().toStdString());
        ASSERT_TRUE(run.result.finished) << run.result.errors.toStdString();
        if (run.result.status == kExitLoadIncomplete) {
            ++refused;
            EXPECT_TRUE(std::any_of(run.namedLinks.begin(), run.namedLinks.end(), [&](const QString& link) {
                return link == change.named();
            })) << run.reason.toStdString();
            ASSERT_GE(run.namedLinks.size(), 2) << run.reason.toStdString();
            const QRegularExpressionMatch first = kNamedLink.match(run.namedLinks[0]);
            EXPECT_TRUE(first.captured(1) == "qxlmd315 grpi"
                            ? first.captured(3) == "pare" || first.captured(3) == "prev"
                            : first.captured(3) == "grpi" || first.captured(3) == "pare")
                << "the first link is not the record's own anchor: " << run.reason.toStdString();
            EXPECT_EQ(run.namedLinks, run.storedLinks) << "a link named otherwise than it stands";
            EXPECT_EQ(run.after, run.changed) << "a refused form was stored";
        } else {
            ++mended;
            EXPECT_EQ(run.result.status, 0) << run.result.errors.toStdString();
            EXPECT_EQ(run.mendedBoxes, 1) << run.result.errors.toStdString();
            EXPECT_EQ(run.mendedLines,
                      QStringList{change.named() + " becomes " + QString::number(change.seed)})
                << run.result.errors.toStdString();
            EXPECT_EQ(run.after, seeded) << "a mended form was not stored as the seed";
        }
    }
    EXPECT_EQ(refused + mended, int(changes.size()));
}

std::vector<LinkRow> sweptRows() {
    std::vector<LinkRow> rows;
    for (int grpi = 1; grpi <= 8; ++grpi) rows.push_back({"qxlmd315", grpi});
    for (int sequ = 1; sequ <= 21; ++sequ) rows.push_back({"qxlmd308", sequ});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(DemoForm, LinkSweep, ::testing::ValuesIn(sweptRows()), [](const auto& info) {
    return std::string(info.param.table) + "_" + std::to_string(info.param.number);
});

// The sweep's rows are the demo form's rows, every one of them.
TEST(LinkSweepRows, AreEveryRowOfTheDemoForm) {
    const ProgramRun seedRun;
    QList<int> groups;
    QList<int> fields;
    for (const LinkRow& row : sweptRows())
        (QLatin1String(row.table) == "qxlmd315" ? groups : fields) << row.number;
    EXPECT_EQ(rowNumbers(seedRun.database(), "qxlmd315"), groups);
    EXPECT_EQ(rowNumbers(seedRun.database(), "qxlmd308"), fields);
}

}  // namespace
