// Every link of the demo form, changed in turn to every value that names a record, through the real
// programs: calvoro in access mode a on its own copy of the database, several runs at a time.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "e2e/sweep.h"
#include "platform/ExitCodes.h"

namespace {

using namespace e2e;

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

// The link columns of the demo form's rows, by table: a group's (qxlmd315, key grpi) and a field's
// (qxlmd308, key sequ).
const QStringList kGroupLinks{"pare", "prev", "next", "chld", "fld1"};
const QStringList kFieldLinks{"grpi", "pare", "next", "chld"};

// One link column of one row of the demo form: qxlmd315 grpi or qxlmd308 sequ.
struct LinkColumn {
    QString table;
    int number;
    QString column;
    QString key() const { return table == "qxlmd315" ? "grpi" : "sequ"; }
};
void PrintTo(const LinkColumn& link, std::ostream* os) {
    *os << link.table.toStdString() << ' ' << link.number << ' ' << link.column.toStdString();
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

// A link column of a row of the demo form with every value that names a group (0 to the highest group
// number) or an order number of the form (or 0); none where the form has no such row.
std::vector<LinkChange> everyLinkChange(const QString& path, const LinkColumn& link) {
    QList<int> groups{0};
    QList<int> omods{0};
    for (const QStringList& r : rowsOf(path, "SELECT grpi FROM qxlmd315 WHERE " + kForm + " ORDER BY grpi"))
        groups << r[0].toInt();
    for (const QStringList& r : rowsOf(path, "SELECT omod FROM qxlmd301 WHERE " + kForm + " ORDER BY omod"))
        omods << r[0].toInt();
    const bool toGroup = link.table == "qxlmd315" ? link.column != "fld1" : link.column == "grpi";
    std::vector<LinkChange> changes;
    for (const QStringList& r : rowsOf(path, QString("SELECT %1 FROM %2 WHERE %3 AND %4 = %5")
                                                 .arg(link.column, link.table, kForm, link.key())
                                                 .arg(link.number)))
        for (const int value : toGroup ? groups : omods) {
            if (value == r[0].toInt() || (link.column == "grpi" && value == 0)) continue;
            changes.push_back({link.table, link.number, link.column, value, r[0].toInt()});
        }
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

LinkRun runWithChange(const LinkChange& change, const RunSeed& seed) {
    LinkRun run;
    const ProgramRun program(seed);
    const QString db = program.database();
    program.demo().exec(change.sql());
    run.changed = storedDesign(db);
    run.result = program.calvoro(kUnattendedDemoLine);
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

class LinkSweep : public ::testing::TestWithParam<LinkColumn> {};

// Every link column of every row of the demo form, set in turn to every value that names a record: each
// run either refuses the form with a reason that names the changed link, a record's own anchor link
// first and at least one other link, each as it stands, and stores nothing; or tells in one box the one
// link the save writes otherwise, with what it writes, and stores the form exactly as the seed holds
// it. Whether a change is refused or mended follows from the rule alone, so the one run of each change
// is its whole verdict. A row of the sweep is one link column of one row of the form; the rows are every
// link column of every row of the demo form, the form's own included (LinkSweepRows). Each run starts as
// an editor's second run on the machine, its texts cached, which the rule does not touch.
TEST_P(LinkSweep, EveryValueOfEveryLinkIsRefusedNamingItOrToldAndStoredAsTheSeed) {
    const RunSeed& seed = sharedSeed(RunSeed::Settings::AfterOneRun);
    const QStringList seeded = storedDesign(seed.demo());
    const std::vector<LinkChange> changes = everyLinkChange(seed.demo().path(), GetParam());
    ASSERT_FALSE(changes.empty()) << "the seed has no such row";
    const std::vector<LinkRun> runs =
        sweepRuns(changes.size(), [&](std::size_t i) { return runWithChange(changes[i], seed); });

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

std::vector<LinkColumn> sweptLinks() {
    std::vector<LinkColumn> links;
    for (int grpi = 1; grpi <= 8; ++grpi)
        for (const QString& column : kGroupLinks) links.push_back({"qxlmd315", grpi, column});
    for (int sequ = 1; sequ <= 21; ++sequ)
        for (const QString& column : kFieldLinks) links.push_back({"qxlmd308", sequ, column});
    return links;
}

INSTANTIATE_TEST_SUITE_P(DemoForm, LinkSweep, ::testing::ValuesIn(sweptLinks()), [](const auto& info) {
    return QString("%1_%2_%3")
        .arg(info.param.table)
        .arg(info.param.number)
        .arg(info.param.column)
        .toStdString();
});

// The sweep's rows are the demo form's rows, every one of them.
TEST(LinkSweepRows, AreEveryRowOfTheDemoForm) {
    const TestDatabase seed;
    QList<int> groups;
    QList<int> fields;
    for (const LinkColumn& link : sweptLinks()) {
        QList<int>& rows = link.table == "qxlmd315" ? groups : fields;
        if (rows.isEmpty() || rows.last() != link.number) rows << link.number;
    }
    EXPECT_EQ(rowNumbers(seed.path(), "qxlmd315"), groups);
    EXPECT_EQ(rowNumbers(seed.path(), "qxlmd308"), fields);
}

}  // namespace
