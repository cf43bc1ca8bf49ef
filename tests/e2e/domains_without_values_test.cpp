// Every domain of the demo form, deleted from the dictionary and made unusable by a value its data type
// cannot take, and every domain with a display format, given one the save refuses in a field, each in
// turn: the unattended save (access mode a) tells the domain, ends 0, and stores the form as the seed has
// it, since a field whose domain gives no values keeps every value of its own. The editor and its server
// run as their own processes, several runs at a time.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "e2e/program_run.h"
#include "e2e/sweep.h"

namespace {

using e2e::Result;

const QString kDemoLineA = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

struct Unusable {
    const char* domain;  // the code in package tc
    const char* set;     // what makes it unusable for its data type
    const char* told;    // the values the box names
};

// Each domain of the demo form, with a value of its own data type's rule (docs/databases.md).
const Unusable kDomains[] = {
    {"qty", "digb = 0", "digb = 0"},                 // whole number: its lengths are digb
    {"amnt", "leng = -1", "leng = -1"},              // decimal: only a negative value
    {"rate", "diga = -1", "diga = -1"},              // decimal
    {"item", "leng = 0", "leng = 0"},                // text: its length is leng
    {"dsca", "leng = 0", "leng = 0"},                // the text of tcdem001.dsca and grp.desc
    {"grp", "leng = 0", "leng = 0"},                 // text
    {"wrhs", "leng = 0", "leng = 0"},                // text
    {"stat", "leng = 0", "leng = 0"},                // enumeration
    {"yeno", "leng = 0", "leng = 0"},                // a check-box enumeration
    {"prio", "difo = 'XXX', difl = 0", "difl = 0"},  // enumeration with a format: its display length
    {"zone", "leng = 0", "leng = 0"},                // enumeration
    {"date", "difl = 0", "difl = 0"},                // date: its display length is difl
    {"time", "leng = 0", "leng = 0"},                // time: its input length is leng
    {"text", "leng = -1", "leng = -1"},  // multi-line text: a leng of 0 is no limit, a negative one is none
    {"name", "leng = 0", "leng = 0"},    // multibyte text
};

// The domains of the demo form's fields, as the dictionary gives them: the table field's for a field named
// by one, else the field's own.
QStringList domainsOfTheDemoForm(const QString& database) {
    return e2e::labelledRows(
        database, "",
        "SELECT t.cdom FROM qxlmd301 f JOIN qxlmd422 t ON t.cpac = 'tc' AND t.cmod = 'dem' AND t.flno = "
        "'001' "
        "AND f.fldn = 'tcdem001.' || t.fdnm WHERE f.cpac = 'tc' AND f.cfrm = '1100m0001' AND t.pacd = 'tc' "
        "UNION SELECT cdom FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND pacd = 'tc' ORDER BY "
        "1");
}

TEST(DomainsWithoutValues, TheSweepTakesEveryDomainOfTheDemoForm) {
    const e2e::ProgramRun run;
    QStringList swept;
    for (const Unusable& u : kDomains) swept << u.domain;
    swept.sort();
    EXPECT_EQ(domainsOfTheDemoForm(run.database()), swept);
}

// The run after each change (SQL on the demo database, and the words that must tell it): each must tell
// its change by its words once, end 0, and store the seed's rows. Each run starts as an editor's second
// run on the machine, its texts cached, which the domains do not touch.
void expectEachToldAndTheSeedStored(const std::vector<std::pair<QString, QString>>& changes) {
    const e2e::RunSeed& seed = e2e::sharedSeed(e2e::RunSeed::Settings::AfterOneRun);
    const QStringList seeded = e2e::storedDesign(seed.demo());
    struct Saved {
        Result result;
        QStringList stored;
    };
    const std::vector<Saved> runs = e2e::sweepRuns(changes.size(), [&](std::size_t i) {
        const e2e::ProgramRun run(seed);
        run.demo().exec(changes[i].first);
        Saved saved{run.calvoro(kDemoLineA), {}};
        saved.stored = e2e::storedDesign(run.demo());
        return saved;
    });
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Result& result = runs[i].result;
        SCOPED_TRACE(changes[i].first.toStdString());
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count(changes[i].second), 1) << result.errors.toStdString();
        EXPECT_EQ(runs[i].stored, seeded);
    }
}

TEST(DomainsWithoutValues, ADeletedDomainChangesNoStoredRow) {
    std::vector<std::pair<QString, QString>> changes;
    for (const Unusable& u : kDomains)
        changes.emplace_back(QString("DELETE FROM qxlmd400 WHERE cpac = 'tc' AND cdom = '%1'").arg(u.domain),
                             QString("Domain \"tc%1\" does not exist.").arg(u.domain));
    expectEachToldAndTheSeedStored(changes);
}

TEST(DomainsWithoutValues, AnUnusableDomainChangesNoStoredRow) {
    std::vector<std::pair<QString, QString>> changes;
    for (const Unusable& u : kDomains)
        changes.emplace_back(
            QString("UPDATE qxlmd400 SET %1 WHERE cpac = 'tc' AND cdom = '%2'").arg(u.set, u.domain),
            QString("The data dictionary holds domain tc%1 with values no field can take (%2).\r\n"
                    "The fields of this domain keep their own display format and lengths.")
                .arg(u.domain, u.told));
    expectEachToldAndTheSeedStored(changes);
}

// Every domain of the demo dictionary with a display format, its format made one that the save's own check
// refuses in a field, each in turn: the unattended save tells the domain, ends 0 and stores the seed's
// rows, where taken as it stands the format failed every save, blaming a field that nothing can mend.
struct RefusedFormat {
    const char* domain;
    const char* format;  // an SQL expression
    const char* why;     // what the box says of it
};

const RefusedFormat kFormats[] = {
    {"amnt", "'äöü€'", "äöü€, which holds the character U+00E4, where only ASCII is accepted"},
    {"date", "'DD-MM-' || char(9) || 'YYYY'", "DD-MM-\tYYYY, which holds the control character U+0009"},
    {"perc", "'ZZ9‰'", "ZZ9‰, which holds the character U+2030, where only ASCII is accepted"},
    {"qty", "'ZZZZZ9 Stück'", "ZZZZZ9 Stück, which holds the character U+00FC, where only ASCII is accepted"},
    {"rate", "'ZZ9·9999'", "ZZ9·9999, which holds the character U+00B7, where only ASCII is accepted"},
    {"seqn", "'ZZZZZZZZ9' || char(127)", "ZZZZZZZZ9\x7f, which holds the control character U+007F"},
    {"time", "'HH∶MM'", "HH∶MM, which holds the character U+2236, where only ASCII is accepted"},
};

TEST(DomainsWithARefusedFormat, TheSweepTakesEveryDomainWithADisplayFormat) {
    const e2e::ProgramRun run;
    QStringList swept;
    for (const RefusedFormat& r : kFormats) swept << r.domain;
    EXPECT_EQ(e2e::labelledRows(run.database(), "",
                                "SELECT cdom FROM qxlmd400 WHERE cpac = 'tc' AND difo <> '' ORDER BY 1"),
              swept);
}

TEST(DomainsWithARefusedFormat, EachChangesNoStoredRow) {
    const QStringList ofTheForm =
        domainsOfTheDemoForm(e2e::sharedSeed(e2e::RunSeed::Settings::AfterOneRun).demo().path());
    std::vector<std::pair<QString, QString>> changes;
    for (const RefusedFormat& r : kFormats) {
        QString sql;
        // A domain that no field of the demo form has becomes the domain of tcdem001.qty's table field: the
        // field then takes it as the form opens, and keeps its own values where the domain gives none.
        if (!ofTheForm.contains(r.domain))
            sql = QString(
                      "UPDATE qxlmd422 SET cdom = '%1' WHERE cpac = 'tc' AND cmod = 'dem' AND flno = '001' "
                      "AND fdnm = 'qty';\n")
                      .arg(r.domain);
        sql += QString("UPDATE qxlmd400 SET difo = %1 WHERE cpac = 'tc' AND cdom = '%2'")
                   .arg(r.format, r.domain);
        changes.emplace_back(sql,
                             QString("The data dictionary holds domain tc%1 with values no field can take "
                                     "(difo = %2).\r\nThe fields of this domain keep their own display "
                                     "format and lengths.")
                                 .arg(r.domain, QString::fromUtf8(r.why)));
    }
    expectEachToldAndTheSeedStored(changes);
}

}  // namespace
