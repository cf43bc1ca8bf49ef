#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/IniSettings.h"

#include "core/mod_Global_Log.h"
#include "platform/ProgramExit.h"
#include "server/mod_Enumerate_Fill.h"
#include "texts_fixture.h"

namespace {

using EnumListsTest = ServerRunTest;

QString cacheValue(const QString& domain, const QString& key) {
    return platform::userSettings().value(gENUM_CacheApplication(), domain, key, "<none>");
}

TEST_F(EnumListsTest, AnEmptyCacheIsFilledFromTheServerWithTwoCalls) {
    gENUM_FillEnums();

    const QStringList calls = serverCalls();
    ASSERT_EQ(calls.filter("get.domains(").size(), 1);
    ASSERT_EQ(calls.filter("get.enum.set(").size(), 1);
    // Six requests of 63 characters, then per domain 17 + 60 per constant (4, 3, 4, 3, 14, 4 constants).
    const QString domains = calls.filter("get.domains(").first();
    EXPECT_EQ(domains, "get.domains(\"" + QString("qxlmd.typf").leftJustified(63) +
                           QString("qxlmd.zoom").leftJustified(63) + QString("qxlmd.adju").leftJustified(63) +
                           QString("qxlmd.lpos").leftJustified(63) + QString("qxlmd.type").leftJustified(63) +
                           QString("qxlmd.btyp").leftJustified(63) + "\")");
    const QString enumSet = calls.filter("get.enum.set(").first();
    EXPECT_TRUE(enumSet.startsWith("get.enum.set(\"" + QString("qxlmd.typf").leftJustified(17 + 4 * 60) +
                                   "qxlmd.zoom"));

    ASSERT_EQ(gaFieldTypes.size(), 5u);
    EXPECT_EQ(gaFieldTypes[1].sName, "input");
    EXPECT_EQ(gaFieldTypes[1].sDescription, "Input");
    EXPECT_EQ(gaFieldTypes[1].lValue, 1);
    EXPECT_TRUE(gaFieldTypes[3].sName.isEmpty());  // "input.alone" is not offered
    EXPECT_EQ(gaFieldTypes[4].sName, "display.alone");
    EXPECT_EQ(gaAdjustments[0].sName, "none");
    EXPECT_EQ(gaAdjustments[0].sDescription, "Linked to Domain");
    EXPECT_EQ(gaAdjustments[0].lValue, 1);
    EXPECT_EQ(gaZoomTypes[2].sName, "session");
    EXPECT_EQ(gaDataTypes[7].sName, "enum");
    EXPECT_EQ(gaCommandTypes[3].sName, "field");
    EXPECT_TRUE(gaLabelPositions[0].sName.isEmpty());

    EXPECT_EQ(cacheValue("lmd.typf", "3"), "input.alone    Input alone");  // cached all the same
    EXPECT_EQ(cacheValue("lmd.adju", "1").left(15), "none           ");
    EXPECT_EQ(platform_.dialogs->mousePointer(), platform::PointerHourglass);
}

TEST_F(EnumListsTest, AFilledCacheAnswersTheNextRunAlone) {
    gENUM_FillEnums();
    const std::vector<EnumValue> fieldTypes = gaFieldTypes;
    const std::vector<EnumValue> dataTypes = gaDataTypes;
    const std::vector<EnumValue> adjustments = gaAdjustments;

    startRun();
    gENUM_FillEnums();

    EXPECT_TRUE(serverCalls().isEmpty())
        << serverCalls().join('\n').toStdString();  // the label is cached too
    auto same = [](const std::vector<EnumValue>& a, const std::vector<EnumValue>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].sName != b[i].sName || a[i].sDescription != b[i].sDescription ||
                a[i].lValue != b[i].lValue)
                return false;
        return true;
    };
    EXPECT_TRUE(same(gaFieldTypes, fieldTypes));
    EXPECT_TRUE(same(gaDataTypes, dataTypes));
    EXPECT_TRUE(same(gaAdjustments, adjustments));
}

TEST_F(EnumListsTest, AConstantWithoutDescriptionIsDescribedByItsName) {
    db.exec("UPDATE qxlmd402 SET edes = '' WHERE cpac = 'qx' AND cdom = 'lmd.zoom' AND cnst = 2");
    gENUM_FillEnums();
    EXPECT_EQ(gaZoomTypes[2].sDescription, "session");
    EXPECT_EQ(cacheValue("lmd.zoom", "2"), "session        session");
}

// A run that died while it wrote the cache file left it cut short at some line, inside a section or
// between two. Whatever line it ends on, the next run fetches every enumeration again and writes the
// cache whole; only the whole file answers alone.
TEST_F(EnumListsTest, ACacheFileCutAtAnyLineIsFetchedAgainAndWrittenWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath("user.ini");
    const auto readFile = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    platform::install(std::make_unique<platform::IniUserSettings>(file));
    gENUM_FillEnums();
    const QByteArray whole = readFile();
    QList<QByteArray> lines = whole.split('\n');
    ASSERT_TRUE(lines.last().isEmpty()) << "the file ends with its last line";
    lines.removeLast();
    ASSERT_GT(lines.size(), 40);
    ASSERT_TRUE(lines.contains("[Calvoro\\Enums\\Language.2][lmd.btyp]")) << whole.toStdString();

    for (qsizetype kept = 0; kept <= lines.size(); ++kept) {
        SCOPED_TRACE(kept < lines.size() ? "cut before: " + lines[kept].toStdString() : "whole");
        startRun();
        {
            QFile cut(file);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (qsizetype k = 0; k < kept; ++k) cut.write(lines[k] + '\n');
        }
        platform::install(std::make_unique<platform::IniUserSettings>(file));
        gENUM_FillEnums();
        EXPECT_EQ(serverCalls().filter("get.enum.set(").size(), kept < lines.size() ? 1 : 0);
        EXPECT_EQ(readFile(), whole);
        ASSERT_GT(gaCommandTypes.size(), 4u);
        EXPECT_EQ(gaCommandTypes[3].sName, "field");
        EXPECT_EQ(gaCommandTypes[4].sName, "choice");
    }
}

// A value changed by hand after the cache was written no longer matches the cache's mark.
TEST_F(EnumListsTest, ACacheChangedAfterItWasWrittenIsFetchedAgain) {
    gENUM_FillEnums();
    startRun();
    platform::userSettings().setValue(gENUM_CacheApplication(), "lmd.typf", "1", "stale          Stale");
    gENUM_FillEnums();
    EXPECT_EQ(serverCalls().filter("get.enum.set(").size(), 1);
    EXPECT_EQ(cacheValue("lmd.typf", "1"), "input          Input");
    EXPECT_EQ(gaFieldTypes[1].sName, "input");
}

// A constant the arrays have no place for is left out, when it is fetched and when the cache gives it.
TEST_F(EnumListsTest, AConstantThatNamesNoIndexIsLeftOutFetchedAndCached) {
    db.exec(
        "INSERT INTO qxlmd401 (cpac, cdom, cnst, ctnm) VALUES ('qx', 'lmd.adju', 0, 'zero');"
        "INSERT INTO qxlmd402 (clan, cpac, cdom, cnst, edes) VALUES ('2', 'qx', 'lmd.adju', 0, 'Zero')");
    for (const bool fromCache : {false, true}) {
        SCOPED_TRACE(fromCache ? "from the cache" : "from the server");
        startRun();
        gENUM_FillEnums();
        EXPECT_EQ(serverCalls().isEmpty(), fromCache);
        EXPECT_EQ(cacheValue("lmd.adju", "0"), "zero           Zero");
        ASSERT_EQ(gaAdjustments.size(), 4u);
        EXPECT_EQ(gaAdjustments[0].sName, "none");
        EXPECT_EQ(gaAdjustments[0].sDescription, "Linked to Domain");
        for (const EnumValue& v : gaAdjustments) EXPECT_NE(v.sName, "zero");
    }
}

// A run that died while the cache was written value by value left some enumerations out: such a cache
// is fetched again and written whole, stale entries included.
TEST_F(EnumListsTest, ACacheWithoutEveryEnumerationIsFetchedAgainAndWrittenWhole) {
    const QStringList enumerations = {"lmd.typf", "lmd.zoom", "lmd.adju", "lmd.lpos", "lmd.type", "lmd.btyp"};
    gENUM_FillEnums();
    const QString app = gENUM_CacheApplication();
    QList<QList<QPair<QString, QString>>> whole;
    for (const QString& e : enumerations) whole << platform::userSettings().section(app, e);
    for (const QString& missing : enumerations) {
        SCOPED_TRACE(missing.toStdString());
        startRun();
        platform::install(std::make_unique<fake::UserSettings>());
        for (qsizetype k = 0; k < enumerations.size(); ++k)
            if (enumerations[k] != missing)
                for (const auto& [key, value] : whole[k])
                    platform::userSettings().setValue(app, enumerations[k], key, value);
        const QString stale = missing == "lmd.typf" ? "lmd.zoom" : "lmd.typf";
        platform::userSettings().setValue(app, stale, "77", "stale          Stale");

        gENUM_FillEnums();
        EXPECT_EQ(serverCalls().filter("get.enum.set(").size(), 1);
        for (qsizetype k = 0; k < enumerations.size(); ++k)
            EXPECT_EQ(platform::userSettings().section(app, enumerations[k]), whole[k])
                << enumerations[k].toStdString();
        EXPECT_EQ(gaCommandTypes[3].sName, "field");
    }
}

// Without every list the start-up cannot go on: each enumeration that could not be read is named, with
// the call and what the server said, the run ends with status 3 and nothing is cached. A call the server
// fails reads none of them (its error has its own box first); an answer of 0 that left records unfilled
// reads none of those records; a domain the dictionary holds without constants, or does not hold,
// gives none.
TEST_F(EnumListsTest, EachEnumerationThatCouldNotBeReadIsNamedAndTheStartUpEndsWithNothingCached) {
    const QString all = "qxlmd.typf, qxlmd.zoom, qxlmd.adju, qxlmd.lpos, qxlmd.type, qxlmd.btyp";
    const struct {
        const char* name;
        QString function;  // faulted at its first call, when given
        devserver::FaultKind kind;
        QString value;
        QString sql;   // the dictionary changed so, when given
        QString undo;  // and set back so
        QString named;
    } cases[] = {
        {"DomainsError",
         "get.domains",
         devserver::FaultKind::Error,
         "42",
         {},
         {},
         all + " (get.domains: server error 42)"},
        {"EnumSetError",
         "get.enum.set",
         devserver::FaultKind::Error,
         "42",
         {},
         {},
         all + " (get.enum.set: server error 42)"},
        {"DomainsAnswerNotZero",
         "get.domains",
         devserver::FaultKind::ReturnValue,
         "3",
         {},
         {},
         all + " (get.domains: it returned 3)"},
        {"DomainsUnfilled",
         "get.domains",
         devserver::FaultKind::ReturnValue,
         "0",
         {},
         {},
         all + " (get.domains gave no constants for them)"},
        {"EnumSetUnfilled",
         "get.enum.set",
         devserver::FaultKind::ReturnValue,
         "0",
         {},
         {},
         all + " (get.enum.set gave no constants for them)"},
        {"ADomainWithoutConstants",
         {},
         {},
         {},
         "UPDATE qxlmd401 SET cdom = 'lmd.gone' WHERE cpac = 'qx' AND cdom = 'lmd.lpos'",
         "UPDATE qxlmd401 SET cdom = 'lmd.lpos' WHERE cpac = 'qx' AND cdom = 'lmd.gone'",
         "qxlmd.lpos (get.domains gave no constants for them)"},
        {"ADomainTheDictionaryLacks",
         {},
         {},
         {},
         "UPDATE qxlmd400 SET cdom = 'lmd.gone' WHERE cpac = 'qx' AND cdom = 'lmd.btyp'",
         "UPDATE qxlmd400 SET cdom = 'lmd.btyp' WHERE cpac = 'qx' AND cdom = 'lmd.gone'",
         "qxlmd.btyp (get.domains gave no constants for them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRun();
        platform::install(std::make_unique<fake::UserSettings>());
        if (!c.sql.isEmpty()) db.exec(c.sql);
        if (!c.function.isEmpty()) control(devserver::control::addFault(c.function, 1, c.kind, c.value));
        if (c.kind == devserver::FaultKind::Error && !c.function.isEmpty())
            dialogs().expectBoxContaining("error 42", platform::Ok);
        dialogs().expectBox("The enumeration constants of " + c.named + " could not be read. Calvoro stops.",
                            48, "Calvoro", platform::Ok);
        try {
            gENUM_FillEnums();
            ADD_FAILURE() << "the start-up went on";
        } catch (const platform::ProgramExit& exit) {
            EXPECT_EQ(exit.code, kExitEnumerationsMissing);
        }
        dialogs().verifyAllShown();
        for (const char* enumeration : {"lmd.typf", "lmd.btyp", "whole"})
            EXPECT_TRUE(platform::userSettings().section(gENUM_CacheApplication(), enumeration).isEmpty())
                << enumeration;
        control(devserver::control::clearFaults());
        if (!c.undo.isEmpty()) db.exec(c.undo);
    }
}

}  // namespace
