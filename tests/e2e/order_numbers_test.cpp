// The demo form's order numbers moved out of the tree's order, every column that names one made to
// agree, through the real programs: calvoro unattended on its own copy of the database. The save hands
// out order numbers that ascend along the tree and writes every link with them; the run tells each
// column it writes otherwise in the load's one box, and stores exactly that.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "e2e/program_run.h"
#include "e2e/sweep.h"

namespace {

using namespace e2e;

const QString kForm = "cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'";

QString demoLine(QChar mode) {
    return QString("tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1%1,Demo items").arg(mode);
}

QList<QStringList> rowsOf(const QString& path, const QString& sql) {
    QList<QStringList> rows;
    for (const QString& row : labelledRows(path, QString(), sql)) rows << row.split('|');
    return rows;
}

// A column of a row, as the box names it ("qxlmd301 sequ 1 omod"), with its value.
using Column = std::pair<QString, int>;

// Every column of the demo form's rows that holds a group number or an order number, in the order of
// the box: the groups' links, each field's order number and links, the form commands' kind and link.
std::vector<Column> structureOf(const QString& path) {
    std::vector<Column> columns;
    const auto add = [&](const QString& sql, const QStringList& names) {
        for (const QStringList& r : rowsOf(path, sql))
            for (int i = 0; i < names.size(); ++i) columns.push_back({names[i].arg(r[0]), r[i + 1].toInt()});
    };
    add("SELECT grpi, pare, prev, next, chld, fld1 FROM qxlmd315 WHERE " + kForm + " ORDER BY grpi",
        {"qxlmd315 grpi %1 pare", "qxlmd315 grpi %1 prev", "qxlmd315 grpi %1 next", "qxlmd315 grpi %1 chld",
         "qxlmd315 grpi %1 fld1"});
    add("SELECT a.sequ, a.omod, b.grpi, b.pare, b.next, b.chld FROM qxlmd301 a JOIN qxlmd308 b USING (cpac, "
        "cmod, cfrm, clan, vers, rele, cust, sequ) WHERE a.cpac = 'tc' AND a.cmod = 'dem' AND a.cfrm = "
        "'1100m0001' ORDER BY a.sequ",
        {"qxlmd301 sequ %1 omod", "qxlmd308 sequ %1 grpi", "qxlmd308 sequ %1 pare", "qxlmd308 sequ %1 next",
         "qxlmd308 sequ %1 chld"});
    add("SELECT sern, btyp, sequ FROM qxlmd316 WHERE " + kForm + " ORDER BY sern",
        {"qxlmd316 sern %1 btyp", "qxlmd316 sern %1 sequ"});
    return columns;
}

// Each column whose value differs, as the box tells it ("… = 20 becomes 5").
QStringList changes(const std::vector<Column>& before, const std::vector<Column>& after) {
    QStringList lines;
    if (before.size() != after.size()) return {"rows added or removed"};
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].first != after[i].first) return {"rows added or removed"};
        if (before[i].second != after[i].second)
            lines << QString("%1 = %2 becomes %3")
                         .arg(before[i].first)
                         .arg(before[i].second)
                         .arg(after[i].second);
    }
    return lines;
}

// A change as a statement on the database: "qxlmd301 sequ 1 omod = 20 becomes 5".
QString statementOf(const QString& change) {
    const QStringList w = change.split(' ');
    return QString("UPDATE %1 SET %2 = %3 WHERE %4 AND %5 = %6;\n").arg(w[0], w[3], w[7], kForm, w[1], w[2]);
}

// The field command kind of the seed's enumeration.
int fieldCommandKind(const QString& path) {
    return rowsOf(path,
                  "SELECT cnst FROM qxlmd401 WHERE cpac = 'qx' AND cdom = 'lmd.btyp' AND ctnm = 'field'")
        .value(0)
        .value(0)
        .toInt();
}

// The structure with every order number named by the field (sequ) it belongs to: what the links say
// of the tree, whatever numbers the fields carry.
std::vector<Column> structureBySequ(const QString& path) {
    std::vector<Column> columns = structureOf(path);
    std::map<int, int> sequOf;
    for (const Column& c : columns)
        if (c.first.endsWith(" omod")) sequOf[c.second] = c.first.split(' ')[2].toInt();
    const int fieldKind = fieldCommandKind(path);
    int kind = 0;
    for (Column& c : columns) {
        if (c.first.endsWith(" btyp")) kind = c.second;
        const bool namesOrder =
            c.first.endsWith(" omod") || c.first.endsWith(" fld1") ||
            (c.first.startsWith("qxlmd308") && !c.first.endsWith(" grpi")) ||
            (c.first.startsWith("qxlmd316") && c.first.endsWith(" sequ") && kind == fieldKind);
        if (namesOrder && c.second != 0) c.second = sequOf.count(c.second) ? sequOf[c.second] : -1;
    }
    return columns;
}

// The order numbers of the fields in the seed's tree order: the seed's numbers ascend along its tree.
std::vector<int> sequsInTreeOrder(const QString& seed) {
    std::vector<int> sequs;
    for (const QStringList& r : rowsOf(seed, "SELECT sequ FROM qxlmd301 WHERE " + kForm + " ORDER BY omod"))
        sequs.push_back(r[0].toInt());
    return sequs;
}

// Every order number of the seed taken through `to` (a number not in it stays), and every column that
// names one: the groups' first fields, the fields' links and the field commands.
QString moveOrderNumbers(const QString& seed, const std::map<int, int>& to) {
    QString cases;
    for (const auto& [from, into] : to) cases += QString(" WHEN %1 THEN %2").arg(from).arg(into);
    const auto moved = [&](const QString& column) {
        return QString("%1 = CASE %1%2 ELSE %1 END").arg(column, cases);
    };
    return QString("UPDATE qxlmd301 SET %1 WHERE %2;\n").arg(moved("omod"), kForm) +
           QString("UPDATE qxlmd315 SET %1 WHERE %2;\n").arg(moved("fld1"), kForm) +
           QString("UPDATE qxlmd308 SET %1, %2, %3 WHERE %4;\n")
               .arg(moved("pare"), moved("next"), moved("chld"), kForm) +
           QString("UPDATE qxlmd316 SET %1 WHERE %2 AND btyp = %3;\n")
               .arg(moved("sequ"), kForm)
               .arg(fieldCommandKind(seed));
}

// What one unattended run on a copy of the seed with the statements made of it.
struct OrderRun {
    Result result;
    std::vector<Column> before;  // as the run found the rows
    std::vector<Column> after;
    QString beforePath;  // a copy of the database as the run found it
    QString afterPath;
    int boxes = 0;
    QStringList told;  // the lines of the box of mended links
};

const QRegularExpression kBoxLines("stored mended at the next save:\n((?:(?:qxlmd|and )[^\n]*\n?)+)");

OrderRun runOn(const QTemporaryDir& dir, const QString& seed, const QProcessEnvironment& base,
               const QString& statements, QChar mode = 'a') {
    OrderRun run;
    run.beforePath = dir.filePath("before.db");
    run.afterPath = dir.filePath("after.db");
    QFile::copy(seed, run.afterPath);
    devserver::Store(run.afterPath).execScript(statements);
    QFile::copy(run.afterPath, run.beforePath);
    run.before = structureOf(run.afterPath);
    QProcessEnvironment env = base;
    env.insert("CALVORO_CONFIG_DIR", dir.path());
    env.insert("CALVORO_DEVSERVER_DB", run.afterPath);
    run.result = runProcess(binDir() + "/calvoro", {demoLine(mode)}, env);
    run.after = structureOf(run.afterPath);
    const QString errors = QString(run.result.errors).remove('\r');
    run.boxes = int(errors.count("stored mended at the next save"));
    const QRegularExpressionMatch box = kBoxLines.match(errors);
    if (box.hasMatch()) run.told = box.captured(1).split('\n', Qt::SkipEmptyParts);
    return run;
}

// The box names twenty lines and counts the rest.
QStringList asTheBoxTellsThem(const QStringList& lines) {
    constexpr int kNamed = 20;
    if (lines.size() <= kNamed) return lines;
    return lines.mid(0, kNamed)
           << QString("and %1 more, which the log lists when it is switched on").arg(lines.size() - kNamed);
}

// What a run of a design whose order numbers were moved must show: status 0, one box whose lines are
// the columns the save changed, the rows stored with exactly those changed, order numbers that ascend
// along the seed's tree, and each link naming the field it named before the run.
void expectToldAsStored(const OrderRun& run, const QString& seed) {
    ASSERT_TRUE(run.result.finished) << run.result.errors.toStdString();
    EXPECT_EQ(run.result.status, 0) << run.result.errors.toStdString();
    const QStringList changed = changes(run.before, run.after);
    EXPECT_FALSE(changed.isEmpty()) << "nothing was rewritten";
    EXPECT_EQ(run.boxes, 1) << run.result.errors.toStdString();
    EXPECT_EQ(run.told, asTheBoxTellsThem(changed)) << run.result.errors.toStdString();
    EXPECT_EQ(structureBySequ(run.afterPath), structureBySequ(run.beforePath));
    // Nothing else of the design was stored otherwise.
    QString statements;
    for (const QString& change : changed) statements += statementOf(change);
    devserver::Store(run.beforePath).execScript(statements);
    EXPECT_EQ(storedDesign(run.beforePath), storedDesign(run.afterPath));
    std::vector<int> omods;
    for (const int sequ : sequsInTreeOrder(seed))
        for (const Column& c : run.after)
            if (c.first == QString("qxlmd301 sequ %1 omod").arg(sequ)) omods.push_back(c.second);
    EXPECT_TRUE(std::is_sorted(omods.begin(), omods.end()) &&
                std::adjacent_find(omods.begin(), omods.end()) == omods.end())
        << ::testing::PrintToString(omods);
}

// The case as a developer meets it: the first two fields of the form's first group swap their order
// numbers, and the group's first field and the first field's next link agree. The save numbers the
// first field 5, below the second's 10, and its group's first field with it: told, in the unattended
// modes that store (a, and i without the dump), and stored as told. The next run finds nothing to tell.
TEST(OrderNumbers, TwoFieldsOutOfTheTreesOrderAreToldAndStoredAsTold) {
    const QString swap = QString(
                             "UPDATE qxlmd301 SET omod = 20 WHERE %1 AND sequ = 1;\n"
                             "UPDATE qxlmd301 SET omod = 10 WHERE %1 AND sequ = 2;\n"
                             "UPDATE qxlmd315 SET fld1 = 20 WHERE %1 AND grpi = 2;\n"
                             "UPDATE qxlmd308 SET next = 10 WHERE %1 AND sequ = 1;\n")
                             .arg(kForm);
    for (const QChar mode : {QChar('a'), QChar('i')}) {
        SCOPED_TRACE((QString("access mode ") + mode).toStdString());
        ProgramRun seedRun;
        const QTemporaryDir dir;
        const OrderRun run = runOn(dir, seedRun.database(), seedRun.env(), swap, mode);
        expectToldAsStored(run, seedRun.database());
        EXPECT_EQ(run.told, QStringList({"qxlmd315 grpi 2 fld1 = 20 becomes 5",
                                         "qxlmd301 sequ 1 omod = 20 becomes 5"}));

        const QStringList stored = storedDesign(run.afterPath);
        QProcessEnvironment env = seedRun.env();
        env.insert("CALVORO_DEVSERVER_DB", run.afterPath);
        const Result again = runProcess(binDir() + "/calvoro", {demoLine(mode)}, env);
        EXPECT_EQ(again.status, 0) << again.errors.toStdString();
        EXPECT_FALSE(again.errors.contains("stored mended")) << again.errors.toStdString();
        EXPECT_EQ(storedDesign(run.afterPath), stored);
    }
}

// Every order number of the demo form moved: each field's swapped in turn with the next field's along
// the tree (the last with the first), which the save repairs; all of them reversed, so that most fields
// change and the save hands out every number afresh, back to the seed's; and the last past 32000, which
// asks for that too. Each run is told and stored as its rows say.
TEST(OrderNumbers, EveryOrderNumberMovedIsToldAndStoredAsTheRowsSay) {
    // Each run starts with the texts an earlier run cached, which the order numbers do not touch.
    const RunSeed& runSeed = sharedSeed(RunSeed::Settings::AfterOneRun);
    ProgramRun seedRun(runSeed);
    const QString seed = seedRun.database();
    const std::vector<int> sequs = sequsInTreeOrder(seed);
    ASSERT_EQ(sequs.size(), size_t(21));
    std::map<int, int> omodOf;
    for (const Column& c : structureOf(seed))
        if (c.first.endsWith(" omod")) omodOf[c.first.split(' ')[2].toInt()] = c.second;
    std::vector<std::pair<QString, std::map<int, int>>> moves;
    for (size_t k = 0; k < sequs.size(); ++k) {
        const int a = omodOf[sequs[k]];
        const int b = omodOf[sequs[(k + 1) % sequs.size()]];
        moves.push_back({QString("sequ %1 and %2 swapped").arg(sequs[k]).arg(sequs[(k + 1) % sequs.size()]),
                         {{a, b}, {b, a}}});
    }
    std::map<int, int> reversed;
    for (size_t k = 0; k < sequs.size(); ++k)
        reversed[omodOf[sequs[k]]] = omodOf[sequs[sequs.size() - 1 - k]];
    moves.push_back({"all reversed", reversed});
    moves.push_back({"the last past 32000", {{omodOf[sequs.back()], 32500}}});

    // Several runs at a time, each on its own copy of the seed.
    QStringList statements;
    for (const auto& move : moves) statements << moveOrderNumbers(seed, move.second);
    struct Moved {
        std::unique_ptr<QTemporaryDir> dir;
        OrderRun run;
    };
    const std::vector<Moved> runs = sweepRuns(moves.size(), [&](std::size_t i) {
        Moved moved{std::make_unique<QTemporaryDir>(memoryFolderRoot() + "/calvoro-order-XXXXXX"), {}};
        QFile machine(moved.dir->filePath("machine.ini"));
        if (!machine.open(QIODevice::WriteOnly) || machine.write(runSeed.machineSettings()) < 0)
            throw std::runtime_error("cannot write the run's machine settings");
        moved.run = runOn(*moved.dir, seed, seedRun.env(), statements[int(i)]);
        return moved;
    });
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const QString& what = moves[i].first;
        const OrderRun& run = runs[i].run;
        SCOPED_TRACE(what.toStdString());
        expectToldAsStored(run, seed);
        if (what != "all reversed" && what != "the last past 32000") continue;
        // Handed out afresh: the seed's numbers again.
        EXPECT_EQ(storedDesign(run.afterPath), storedDesign(seed));
    }
}

// The lines of the box in which the save tells the numbers it hands out that no box named; none without it.
QStringList savesBoxLines(const Result& result, int& boxes) {
    static const QRegularExpression kSavesBox(
        "gives fields other order numbers than any box has named\\. It writes these order numbers and links "
        "otherwise than they stand:\n((?:(?:qxlmd|and )[^\n]*\n?)+)");
    const QString errors = QString(result.errors).remove('\r');
    boxes = int(errors.count("gives fields other order numbers than any box has named"));
    const QRegularExpressionMatch box = kSavesBox.match(errors);
    return box.hasMatch() ? box.captured(1).split('\n', Qt::SkipEmptyParts) : QStringList();
}

// The save's own reason to hand out every order number afresh, which the load cannot see: its placing of
// the fields changes most of them. Every field moved off the place the alignment gives it (the label
// keeps its column as set), its order number 5 higher and every link that names it agreeing: the numbers
// ascend along the tree and the load's box has nothing to name, but the save places every field back
// and numbers them 10, 20, 30, ... Its box names each order number and link it writes otherwise than
// they stand before it stores them, in the unattended modes that store, and the rows are stored as it
// says: the seed's again. With the fields where the alignment puts them, nothing is renumbered, told or
// stored. Where the load's box named a renumbering the save then does otherwise (two numbers swapped,
// the fields moved), the save names the numbers it writes instead; where it named the save's own, the
// save names nothing more.
TEST(OrderNumbers, TheSaveTellsTheNumbersItHandsOutThatNoBoxNamedAndStoresThemSo) {
    ProgramRun seedRun;
    const QString seed = seedRun.database();
    std::map<int, int> fiveHigher;
    for (const Column& c : structureOf(seed))
        if (c.first.endsWith(" omod")) fiveHigher[c.second] = c.second + 5;
    ASSERT_EQ(fiveHigher.size(), size_t(21));
    // Every field off its place, the label's column as set; and back.
    const auto shifted = [](int by) {
        return QString(
                   "UPDATE qxlmd301 SET ypos = ypos + %1, xpos = xpos + CASE fldn WHEN 'label.only' THEN 0 "
                   "ELSE 3 * %1 END WHERE %2;\n")
            .arg(by)
            .arg(kForm);
    };
    const QString moved = shifted(1);
    const QString swapped = QString(
                                "UPDATE qxlmd301 SET omod = 20 WHERE %1 AND sequ = 1;\n"
                                "UPDATE qxlmd301 SET omod = 10 WHERE %1 AND sequ = 2;\n"
                                "UPDATE qxlmd315 SET fld1 = 20 WHERE %1 AND grpi = 2;\n"
                                "UPDATE qxlmd308 SET next = 10 WHERE %1 AND sequ = 1;\n")
                                .arg(kForm);
    const struct {
        const char* what;
        QString statements;
        QChar mode;
        bool savesBox;
    } cases[] = {
        {"every number 5 higher, the fields moved", moveOrderNumbers(seed, fiveHigher) + moved, 'a', true},
        {"every number 5 higher, the fields moved", moveOrderNumbers(seed, fiveHigher) + moved, 'i', true},
        {"every number 5 higher", moveOrderNumbers(seed, fiveHigher), 'a', false},
        {"two numbers swapped, the fields moved", swapped + moved, 'a', true},
        {"two numbers swapped", swapped, 'a', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QString(c.what) + ", access mode " + c.mode).toStdString());
        const QTemporaryDir dir;
        const OrderRun run = runOn(dir, seed, seedRun.env(), c.statements, c.mode);
        ASSERT_TRUE(run.result.finished) << run.result.errors.toStdString();
        EXPECT_EQ(run.result.status, 0) << run.result.errors.toStdString();
        int savesBoxes = 0;
        const QStringList saveTold = savesBoxLines(run.result, savesBoxes);
        EXPECT_EQ(savesBoxes, c.savesBox ? 1 : 0) << run.result.errors.toStdString();
        // Every column the save changed is named by one of the boxes, in its words; the save's names
        // none that the load's box named, and the load's box names none the save writes otherwise.
        const QStringList changed = changes(run.before, run.after);
        QStringList notToldByTheLoad;
        for (const QString& change : changed)
            if (!run.told.contains(change)) notToldByTheLoad << change;
        EXPECT_EQ(saveTold, asTheBoxTellsThem(notToldByTheLoad)) << run.result.errors.toStdString();
        if (!c.savesBox) {
            EXPECT_EQ(run.told, asTheBoxTellsThem(changed));
        }
        // Nothing else of the design was stored otherwise but the places the alignment gives the fields.
        QString statements = c.statements.contains("ypos") ? shifted(-1) : QString();
        for (const QString& change : changed) statements += statementOf(change);
        devserver::Store(run.beforePath).execScript(statements);
        EXPECT_EQ(storedDesign(run.beforePath), storedDesign(run.afterPath));
        if (QString(c.what) == "every number 5 higher") {
            EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
        }
        if (QString(c.what).startsWith("every number 5 higher, ")) {
            EXPECT_EQ(run.boxes, 0) << "the load has nothing to name";
            // Placed back and numbered afresh: the seed's rows.
            EXPECT_EQ(storedDesign(run.afterPath), storedDesign(seed));
            EXPECT_EQ(saveTold.value(0), "qxlmd315 grpi 2 fld1 = 15 becomes 10");
            EXPECT_TRUE(saveTold.contains("qxlmd301 sequ 1 omod = 15 becomes 10"));
            EXPECT_EQ(
                saveTold.value(20),
                QString("and %1 more, which the log lists when it is switched on").arg(changed.size() - 20));
        }
    }
}

}  // namespace
