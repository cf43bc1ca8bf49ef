// Calls whose answer goes into the design, failed by the stand-in's --fault as the class entry of
// machine.ini starts it, among them every query the load makes of the design's tables: the unattended
// save (access mode a) refuses the design and ends 8 with one box that names the call and what the server
// said, storing and dumping nothing. Every other call of the
// start-up and the load ends the run as its failure calls for, with the design as stored. What the dictionary
// lacks, or holds in a form no field can take, is told, and the design is stored as the dictionary has it.
// The editor and its server run as their own processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "e2e/sweep.h"
#include "engine/ControlLibrary.h"
#include "platform/ExitCodes.h"

namespace {

using devserver::FaultKind;
using e2e::Result;

const QString kDemoLineA = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";
const QString kServerClass = "Software\\Classes\\Zarn.Application";
const QString kNothingStored =
    ".\r\nNothing was stored and the form was not dumped. Mend the cause and run the unattended save again.";

// The server the class entry starts: the stand-in on the run's database, with the fault at its start.
void startTheServerWith(const e2e::ProgramRun& run, const QString& fault) {
    run.setMachine(kServerClass, "Program",
                   platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    run.setMachine(kServerClass, "TestMode", platform::SettingValue::fromNumber(1));
    const QStringList arguments{"--db", run.database(), "--fault", fault};
    for (int i = 0; i < arguments.size(); ++i)
        run.setMachine(kServerClass, QString("Argument%1").arg(i + 1),
                       platform::SettingValue::fromText(arguments[i]));
}

QStringList dumpsOf(const e2e::ProgramRun& run) {
    return e2e::labelledRows(run.database(), "dumps: ",
                             "SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'");
}

// What a run of the unattended save left: how the editor ended, the design before and after it, and the
// dumps of the form.
struct FaultedRun {
    Result result;
    QStringList before;
    QStringList after;
    QStringList dumps;
};

// The unattended save of the demo form, its server started with fault, on a fresh copy of the demo
// database that sql has changed first (where given).
FaultedRun runWithFault(const QString& fault, const QString& sql = {}) {
    const e2e::ProgramRun run(e2e::sharedSeed(e2e::RunSeed::Settings::None));
    if (!sql.isEmpty()) run.demo().exec(sql);
    startTheServerWith(run, fault);
    FaultedRun faulted;
    faulted.before = e2e::storedDesign(run.demo());
    faulted.result = run.calvoro(kDemoLineA);
    faulted.after = e2e::storedDesign(run.demo());
    faulted.dumps = dumpsOf(run);
    return faulted;
}

// The runs of calls, each call failed as it says (its function, which of its calls, how), several at a
// time.
template <class Call>
std::vector<FaultedRun> runEachFailed(const std::vector<Call>& calls, const QString& sql = {}) {
    return e2e::sweepRuns(calls.size(), [&](std::size_t i) {
        const Call& c = calls[i];
        return runWithFault(devserver::control::addFault(c.function, c.inTheRun, c.kind, c.value), sql);
    });
}

// A row's name for the cases of one server function.
std::string rowOfFunction(const QString& function) {
    return QString(function).replace('.', '_').toStdString();
}

struct FailedCall {
    std::string name;
    QString function;
    // The call of function that the fault falls on, counted from the server's start. The first
    // get.domains and get.enum.set of a run read the editor's own enumerations, before the form.
    qint32 inTheRun;
    FaultKind kind;
    QString value;
    QString said;  // as the refusal box tells it
};

// Every call of the start-up and the load whose answer goes into the design, each failed with an error
// and with an answer that is none. The form header's give the form type and the main table.
const FailedCall kFailedCalls[] = {
    {"FormTypeCheckError", "check.form.type", 1, FaultKind::Error, "7", "server error 7"},
    {"FormTypeCheckNoNumber", "check.form.type", 1, FaultKind::ReturnValue, "x", "it returned x"},
    {"SessionError", "get.session.info", 1, FaultKind::Error, "7", "server error 7"},
    {"SessionNoNumber", "get.session.info", 1, FaultKind::ReturnValue, "x", "it returned x"},
    {"TableFieldsError", "get.tablefield.set", 1, FaultKind::Error, "7", "server error 7"},
    {"TableFieldsAnswerNotZero", "get.tablefield.set", 1, FaultKind::ReturnValue, "5", "it returned 5"},
    {"FormDomainsError", "get.domains", 2, FaultKind::Error, "7", "server error 7"},
    {"FormDomainsAnswerNotZero", "get.domains", 2, FaultKind::ReturnValue, "2", "it returned 2"},
    // Answered 0, its records unfilled as the request it echoes: no answer either.
    {"FormDomainsUnfilled", "get.domains", 2, FaultKind::ReturnValue, "0",
     "it answered without filling the record of domain tcdsca"},
    {"FormEnumerationsError", "get.enum.set", 2, FaultKind::Error, "7", "server error 7"},
    {"FormEnumerationsAnswerNotZero", "get.enum.set", 2, FaultKind::ReturnValue, "3", "it returned 3"},
    {"FormEnumerationsUnfilled", "get.enum.set", 2, FaultKind::ReturnValue, "0",
     "it answered without filling the record of domain tcstat"},
    {"FormatLengthError", "zarn.format", 1, FaultKind::Error, "7", "server error 7"},
    {"FormatLengthNoLength", "zarn.format", 1, FaultKind::ReturnValue, "-1", "it returned -1"},
};

class FailedReads : public testing::TestWithParam<e2e::SweepRow<FailedCall>> {};

TEST_P(FailedReads, RefuseTheDesignEndingEightWithNothingStoredOrDumped) {
    const std::vector<FailedCall>& calls = GetParam().cases;
    // A change for the save to store: a save that went on would store it and dump the form.
    const std::vector<FaultedRun> runs = runEachFailed(
        calls,
        "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const FailedCall& c = calls[i];
        const Result& result = runs[i].result;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, kExitLoadIncomplete) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count(
                      "The design of form tcdem1100m0001 could not be loaded completely: the server "
                      "failed a call whose answer goes into the design, " +
                      c.function + " (" + c.said +
                      "); open the form again once the server answers that call" + kNothingStored),
                  1)
            << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("could not be loaded completely"), 1) << result.errors.toStdString();
        EXPECT_EQ(runs[i].after, runs[i].before);
        EXPECT_EQ(runs[i].dumps, QStringList{"dumps: 0"});
    }
}

// A row for each function.
INSTANTIATE_TEST_SUITE_P(EveryCallOfTheLoad, FailedReads,
                         testing::ValuesIn(e2e::sweepRowsBy(
                             std::vector<FailedCall>(std::begin(kFailedCalls), std::end(kFailedCalls)),
                             [](const FailedCall& c) { return rowOfFunction(c.function); })),
                         [](const auto& info) { return info.param.name; });

// The queries of the load on the demo form, in the order the load makes them: the tables each reads, how
// many fetches it takes (a full block of the fields asks for the next), and how many rows its first block
// holds.
struct LoadQuery {
    const char* tables;
    int fetches;
    int firstBlock;
};
const LoadQuery kLoadQueries[] = {
    {"qxlmd315", 1, 8},             // the groups
    {"qxlmd301, qxlmd308", 2, 12},  // the fields, both rows of each
    {"qxlmd302", 1, 5},             // the fields' defaults
    {"qxlmd301", 1, 21},            // each field's qxlmd301 row alone
    {"qxlmd308", 1, 21},            // and its qxlmd308 row
    {"qxlmd316", 1, 5},             // the form commands
};

// Every call of the query layer whose answer goes into the design, its definitions and its fetches, each
// failed with an error, with an answer that is no number, and with one that means failure; a first fetch
// also with an answer of none that the fetch asked again finds rows for. A row for each query.
std::vector<e2e::SweepRow<FailedCall>> everyQueryCallOfTheLoad() {
    std::vector<e2e::SweepRow<FailedCall>> rows;
    const auto add = [&](const QString& name, const QString& function, qint32 inTheRun, FaultKind kind,
                         const QString& value, const QString& said) {
        rows.back().cases.push_back({name.toStdString(), function, inTheRun, kind, value, said});
    };
    qint32 fetch = 0;
    for (qsizetype q = 0; q < qsizetype(std::size(kLoadQueries)); ++q) {
        const LoadQuery& query = kLoadQueries[q];
        const qint32 define = qint32(q + 1);
        rows.push_back({QString("Query%1").arg(define).toStdString(), {}});
        const QString defining = QString(" while querying ") + query.tables;
        const QString at = QString("Query%1Define").arg(define);
        add(at + "Error", "am_define_full_query", define, FaultKind::Error, "7", "server error 7" + defining);
        add(at + "NoNumber", "am_define_full_query", define, FaultKind::ReturnValue, "x",
            "it returned x" + defining);
        add(at + "NoQuery", "am_define_full_query", define, FaultKind::ReturnValue, "0",
            "it returned 0" + defining);
        for (int block = 1; block <= query.fetches; ++block) {
            ++fetch;
            const QString where =
                (block == 1 ? QString(" while reading ") : QString(" while reading more of ")) + query.tables;
            const QString name = QString("Query%1Fetch%2").arg(define).arg(block);
            add(name + "Error", "am_query_fetch", fetch, FaultKind::Error, "7", "server error 7" + where);
            add(name + "NoNumber", "am_query_fetch", fetch, FaultKind::ReturnValue, "x",
                "it returned x" + where);
            add(name + "Failed", "am_query_fetch", fetch, FaultKind::ReturnValue, "-1",
                "it returned -1" + where);
            if (block == 1)
                add(name + "NoneThenRows", "am_query_fetch", fetch, FaultKind::ReturnValue, "0",
                    "it returned 0" + where + QString(", and %1 when asked again").arg(query.firstBlock));
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryQueryCallOfTheLoad, FailedReads, testing::ValuesIn(everyQueryCallOfTheLoad()),
                         [](const auto& info) { return info.param.name; });

// The sweep above takes every query call of the load: the definition and the fetch after the load's last
// are the save's, which a fault on them does not keep from storing and dumping.
TEST(FailedReadsOfTheQueries, TheSweepTakesEveryQueryCallOfTheLoad) {
    qint32 fetches = 0;
    for (const LoadQuery& query : kLoadQueries) fetches += query.fetches;
    const std::pair<QString, qint32> afterTheLoad[] = {
        {"am_define_full_query", qint32(std::size(kLoadQueries)) + 1}, {"am_query_fetch", fetches + 1}};
    for (const auto& [function, inTheRun] : afterTheLoad) {
        SCOPED_TRACE(function.toStdString());
        const Result result =
            runWithFault(devserver::control::addFault(function, inTheRun, FaultKind::ReturnValue, "x"))
                .result;
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_FALSE(result.errors.contains("could not be loaded completely")) << result.errors.toStdString();
    }
}

// Every other call of the start-up and the load, failed in turn with an error and with an answer that is
// none (for the editor's own enumerations also an answer of 0 that fills in no record): the run ends
// with the status its failure calls for, its words name the call, and the stored design is the seed's.
// Only a run that goes on to its save (a text shown by its code, a query closed) dumps the form.
struct StartUpCall {
    const char* name;
    QString function;
    qint32 inTheRun;
    FaultKind kind;
    QString value;
    int status;
    QString words;  // told once on standard error
};

const QString kEnumerations =
    "The enumeration constants of qxlmd.typf, qxlmd.zoom, qxlmd.adju, qxlmd.lpos, "
    "qxlmd.type, qxlmd.btyp (";
QString firstCallFailed(const QString& function, const QString& said) {
    return "The server cannot be used: it failed " + function + " (" + said +
           "), one of the first calls the editor makes. Nothing was read or stored; start the editor again "
           "once "
           "the server answers that call.";
}

const StartUpCall kStartUpCalls[] = {
    {"DevVersionError", "qxscm.dll.comm.is.dev.vrc", 1, FaultKind::Error, "7", kExitServerUnavailable,
     firstCallFailed("qxscm.dll.comm.is.dev.vrc", "server error 7")},
    {"DevVersionNoNumber", "qxscm.dll.comm.is.dev.vrc", 1, FaultKind::ReturnValue, "x",
     kExitServerUnavailable, firstCallFailed("qxscm.dll.comm.is.dev.vrc", "it returned x")},
    {"HandshakeError", "init.dllextint", 1, FaultKind::Error, "7", kExitServerUnavailable,
     firstCallFailed("init.dllextint", "server error 7")},
    {"HandshakeNoNumber", "init.dllextint", 1, FaultKind::ReturnValue, "x", kExitServerUnavailable,
     firstCallFailed("init.dllextint", "it returned x")},
    {"ObjectSetError", "am_open_object_set", 1, FaultKind::Error, "7", kExitServerUnavailable,
     firstCallFailed("am_open_object_set", "server error 7")},
    {"ObjectSetNone", "am_open_object_set", 1, FaultKind::ReturnValue, "0", kExitServerUnavailable,
     firstCallFailed("am_open_object_set", "it returned 0")},
    {"OwnDomainsError", "get.domains", 1, FaultKind::Error, "7", kExitEnumerationsMissing,
     kEnumerations + "get.domains: server error 7) could not be read. Calvoro stops."},
    {"OwnDomainsAnswerNotZero", "get.domains", 1, FaultKind::ReturnValue, "3", kExitEnumerationsMissing,
     kEnumerations + "get.domains: it returned 3) could not be read. Calvoro stops."},
    {"OwnDomainsUnfilled", "get.domains", 1, FaultKind::ReturnValue, "0", kExitEnumerationsMissing,
     kEnumerations + "get.domains gave no constants for them) could not be read. Calvoro stops."},
    {"OwnEnumerationsError", "get.enum.set", 1, FaultKind::Error, "7", kExitEnumerationsMissing,
     kEnumerations + "get.enum.set: server error 7) could not be read. Calvoro stops."},
    {"OwnEnumerationsAnswerNotZero", "get.enum.set", 1, FaultKind::ReturnValue, "3", kExitEnumerationsMissing,
     kEnumerations + "get.enum.set: it returned 3) could not be read. Calvoro stops."},
    {"OwnEnumerationsUnfilled", "get.enum.set", 1, FaultKind::ReturnValue, "0", kExitEnumerationsMissing,
     kEnumerations + "get.enum.set gave no constants for them) could not be read. Calvoro stops."},
    {"StampError", "get.form.stamp", 1, FaultKind::Error, "7", kExitLoadIncomplete,
     "could not be loaded completely: the server did not tell the form's stamp"},
    {"StampAtTheEndNoNumber", "get.form.stamp", 2, FaultKind::ReturnValue, "x", kExitLoadIncomplete,
     "could not be loaded completely: the server did not tell the form's stamp"},
    // The call's own box, before the refusal of the design that names it (EveryQueryCallOfTheLoad).
    {"QueryError", "am_define_full_query", 1, FaultKind::Error, "7", kExitLoadIncomplete,
     "The server could not execute am_define_full_query"},
    {"FetchError", "am_query_fetch", 1, FaultKind::Error, "7", kExitLoadIncomplete,
     "The server could not execute am_query_fetch"},
    {"FetchFailed", "am_query_fetch", 1, FaultKind::ReturnValue, "-1", kExitLoadIncomplete,
     "Query fetch error: -1 while reading qxlmd315"},
    // No part of the design: the run goes on, tells the failure, and stores what the seed holds.
    {"QueryCloseError", "am_query_close", 1, FaultKind::Error, "7", 0,
     "The server could not execute am_query_close"},
    {"LabelError", "get.label", 1, FaultKind::Error, "7", 0, "The server could not execute get.label"},
    {"MessageError", "get.message", 1, FaultKind::Error, "7", 0, "The server could not execute get.message"},
};

class StartUpCalls : public testing::TestWithParam<e2e::SweepRow<StartUpCall>> {};

TEST_P(StartUpCalls, EndAsTheirFailureCallsForWithTheDesignAsStored) {
    const std::vector<StartUpCall>& calls = GetParam().cases;
    const std::vector<FaultedRun> runs = runEachFailed(calls);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const StartUpCall& c = calls[i];
        const Result& result = runs[i].result;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count(c.words), 1) << result.errors.toStdString();
        EXPECT_FALSE(result.errors.contains("unexpected fault")) << result.errors.toStdString();
        EXPECT_EQ(runs[i].after, runs[i].before);
        EXPECT_EQ(runs[i].dumps, QStringList{c.status == 0 ? "dumps: 1" : "dumps: 0"});
    }
}

// A row for each function.
INSTANTIATE_TEST_SUITE_P(EveryOtherCallOfTheStartUpAndTheLoad, StartUpCalls,
                         testing::ValuesIn(e2e::sweepRowsBy(
                             std::vector<StartUpCall>(std::begin(kStartUpCalls), std::end(kStartUpCalls)),
                             [](const StartUpCall& c) { return rowOfFunction(c.function); })),
                         [](const auto& info) { return info.param.name; });

// A server lost under such a call ends the run at once, its box telling the lost connection: nothing is
// stored or dumped either.
TEST(FailedReadsOfALostServer, EndTheRunWithNothingStoredOrDumped) {
    for (const FaultKind kind : {FaultKind::Drop, FaultKind::Garble}) {
        const FaultedRun run = runWithFault(devserver::control::addFault("get.domains", 2, kind));
        const Result& result = run.result;
        ASSERT_TRUE(result.finished) << result.errors.toStdString();
        EXPECT_EQ(result.status, kExitAutomationFailure) << result.errors.toStdString();
        EXPECT_EQ(result.errors.count("The connection to the server is lost."), 1)
            << result.errors.toStdString();
        EXPECT_EQ(run.after, run.before);
        EXPECT_EQ(run.dumps, QStringList{"dumps: 0"});
    }
}

// The dictionary lacks the table field of tcdem001.pric: the field is label-only, as the dictionary has
// it, and one box names it. The label-only fields of the demo, whose names name no table field, are not
// named.
TEST(WhatTheDictionaryLacks, ATableFieldItDoesNotHoldIsToldOnceByTheFieldsName) {
    const e2e::ProgramRun run;
    run.demo().exec(
        "DELETE FROM qxlmd422 WHERE cpac = 'tc' AND cmod = 'dem' AND flno = '001' AND fdnm = 'pric'");
    const Result result = run.calvoro(kDemoLineA);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("The data dictionary holds no table field for these fields of form "
                                  "tcdem1100m0001: tcdem001.pric.\r\nThey are shown as label-only fields"),
              1)
        << result.errors.toStdString();
    EXPECT_EQ(result.errors.count("holds no table field"), 1) << result.errors.toStdString();
    EXPECT_EQ(e2e::labelledRows(run.database(), "pric: ",
                                "SELECT difo, maxi FROM qxlmd301 WHERE cpac = 'tc' AND cfrm = '1100m0001' "
                                "AND fldn = 'tcdem001.pric'"),
              QStringList{"pric: |0"});
}

// Domain tcdsca with a negative length: told by name, and its fields (sequ 2 and 12) keep their own
// lengths; the run stores nothing of them.
TEST(WhatTheDictionaryLacks, ADomainWithValuesNoFieldCanTakeIsToldAndItsFieldsKeepTheirOwn) {
    const e2e::ProgramRun run;
    run.demo().exec("UPDATE qxlmd400 SET leng = -5 WHERE cpac = 'tc' AND cdom = 'dsca'");
    const QStringList before = e2e::storedDesign(run.demo());
    const Result result = run.calvoro(kDemoLineA);
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_EQ(
        result.errors.count("The data dictionary holds domain tcdsca with values no field can take "
                            "(leng = -5).\r\nThe fields of this domain keep their own display format and "
                            "lengths."),
        1)
        << result.errors.toStdString();
    EXPECT_EQ(e2e::storedDesign(run.demo()), before);
}

}  // namespace
