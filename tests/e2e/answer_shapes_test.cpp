// Every call of the unattended load and save of the demo form, answered in turn with what is no answer:
// nothing, a text that is no number, a number with more behind it, a fraction, and a reply without its
// out-arguments. The calls are those the server's journal of a clean run lists, so a call the editor
// comes to make is swept without being named here. Each run ends as the clean run does, storing the
// seed's rows, or is refused naming the call, the rows as they were or as the seed's; none ends as an
// unexpected fault. The real programs run, several at a time, each on its own copy of the database.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

#include "e2e/program_run.h"
#include "e2e/sweep.h"
#include "engine/ControlLibrary.h"
#include "engine/Journal.h"
#include "platform/ExitCodes.h"

namespace {

using devserver::FaultKind;
using devserver::JournalEntry;

const QString kDemoLineA = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";
const QString kServerClass = "Software\\Classes\\Zarn.Application";

// One call of a run: the n-th call of a function, counted from the server's start.
struct Call {
    QString function;
    int occurrence = 0;
    QString named() const { return QStringLiteral("%1 #%2").arg(function).arg(occurrence); }
};

// What no answer is made of: a return value that is none, or a reply without out-arguments.
struct NoAnswer {
    const char* name;
    FaultKind kind;
    QString value;  // for a reply without out-arguments: the function's name and "()"
    QString valueFor(const QString& function) const {
        return kind == FaultKind::ReturnCall ? function + QStringLiteral("()") : value;
    }
};

const NoAnswer kNoAnswers[] = {
    {"Nothing", FaultKind::ReturnValue, ""},
    {"NoNumber", FaultKind::ReturnValue, "x"},
    {"MoreBehindTheNumber", FaultKind::ReturnValue, "1x"},
    {"Fraction", FaultKind::ReturnValue, "1.5"},
    {"NoOutArguments", FaultKind::ReturnCall, ""},
};

QString functionOf(const QString& callText) {
    return callText.section(QLatin1Char('('), 0, 0).trimmed();
}

// What one run left: how the editor ended, the form's rows, and the calls the server was asked.
struct SweptRun {
    e2e::Result result;
    QStringList stored;
    std::optional<QList<JournalEntry>> journal;

    // The server's answer to the call, when the run came to it.
    const JournalEntry* answerTo(const Call& call) const {
        if (!journal) return nullptr;
        int seen = 0;
        for (const JournalEntry& entry : *journal)
            if (entry.op == JournalEntry::Op::Execute && functionOf(entry.callText) == call.function &&
                ++seen == call.occurrence)
                return &entry;
        return nullptr;
    }
};

// The rows of one list the other lacks, for a failure's message: the design is long.
std::string rowsApart(const QStringList& expected, const QStringList& stored) {
    QStringList apart;
    for (const QString& row : expected)
        if (!stored.contains(row)) apart << "- " + row;
    for (const QString& row : stored)
        if (!expected.contains(row)) apart << "+ " + row;
    return apart.join('\n').toStdString();
}

// A run of the editor in access mode a on a copy of the database at seed, its server started through the
// class entry of machine.ini with the faults given (fault.add calls) and its journal kept.
SweptRun runWith(const QString& seed, const QStringList& faults, const QProcessEnvironment& base) {
    const QTemporaryDir dir(e2e::memoryFolderRoot() + "/calvoro-shapes-XXXXXX");
    const QString db = dir.filePath("demo.db");
    const QString journal = dir.filePath("journal.json");
    QFile::copy(seed, db);
    platform::IniMachineSettings machine(dir.filePath("machine.ini"));
    machine.setValue(kServerClass, "Program",
                     platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    machine.setValue(kServerClass, "TestMode", platform::SettingValue::fromNumber(1));
    QStringList arguments{"--db", db, "--journal", journal};
    for (const QString& fault : faults) arguments << "--fault" << fault;
    for (int i = 0; i < arguments.size(); ++i)
        machine.setValue(kServerClass, QStringLiteral("Argument%1").arg(i + 1),
                         platform::SettingValue::fromText(arguments[i]));
    QProcessEnvironment env = base;
    env.insert("CALVORO_CONFIG_DIR", dir.path());
    env.insert("CALVORO_DEVSERVER_DB", db);
    SweptRun run;
    run.result = e2e::runProcess(e2e::binDir() + "/calvoro", {kDemoLineA}, env);
    run.stored = e2e::storedDesign(db);
    run.journal = devserver::Journal::fromText(QString::fromUtf8(e2e::contentsOf(journal)));
    return run;
}

// Runs each list of faults, several at a time.
std::vector<SweptRun> runAll(const QString& seed, const std::vector<QStringList>& faultLists,
                             const QProcessEnvironment& base) {
    return e2e::sweepRuns(faultLists.size(),
                          [&](std::size_t i) { return runWith(seed, faultLists[i], base); });
}

// The demo database with a field moved off its place, so that the save has a change to store: a run
// that goes on to its save stores the seed's rows.
class TheCleanRun : public testing::Test {
  protected:
    void SetUp() override {
        seeded = e2e::storedDesign(program.demo());
        program.demo().exec(
            "UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
        changed = e2e::storedDesign(program.demo());
        ASSERT_NE(changed, seeded);
        clean = runWith(program.database(), {}, program.env());
        ASSERT_TRUE(clean.result.finished) << clean.result.errors.toStdString();
        ASSERT_EQ(clean.result.status, 0) << clean.result.errors.toStdString();
        ASSERT_EQ(clean.stored, seeded) << "the clean run stores the seed's rows";
        ASSERT_TRUE(clean.journal) << "the clean run's server wrote no journal";
        std::map<QString, int> seen;
        for (const JournalEntry& entry : *clean.journal)
            if (entry.op == JournalEntry::Op::Execute)
                calls.push_back({functionOf(entry.callText), ++seen[functionOf(entry.callText)]});
    }

    // Its calls counted from the start, the texts' among them: each run starts as the editor's first.
    e2e::ProgramRun program{e2e::sharedSeed(e2e::RunSeed::Settings::None)};
    QStringList seeded;
    QStringList changed;
    SweptRun clean;
    std::vector<Call> calls;  // every call of the clean run, in its order
};

// The clean run is the whole load and save: its first call is the start-up's, and it stores, dumps and
// closes.
TEST_F(TheCleanRun, IsTheWholeLoadAndSaveWhoseCallsAreSwept) {
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().function, "qxscm.dll.comm.is.dev.vrc");
    QStringList functions;
    for (const Call& call : calls) functions << call.function;
    for (const char* function :
         {"init.dllextint", "am_open_object_set", "check.form.type", "get.session.info", "get.label",
          "get.domains", "get.enum.set", "am_define_full_query", "am_query_fetch", "get.tablefield.set",
          "zarn.format", "get.form.stamp", "execute.hulm.set", "ext.dump.form", "am_close_object_set"})
        EXPECT_TRUE(functions.contains(function)) << function;
}

// The calls of the clean run fall into parts, each a row of its own, so that a row makes some dozens of
// runs: every function, with all its calls, in one part, the functions with the most calls first, each
// into the part with the fewest calls so far.
constexpr int kParts = 4;

std::vector<Call> callsOfPart(const std::vector<Call>& calls, int part) {
    std::map<QString, int> countOf;
    for (const Call& call : calls) ++countOf[call.function];
    std::vector<std::pair<QString, int>> byCount(countOf.begin(), countOf.end());
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<int> load(kParts, 0);
    std::map<QString, int> partOf;
    for (const auto& [function, count] : byCount) {
        const int lightest = int(std::min_element(load.begin(), load.end()) - load.begin());
        partOf[function] = lightest;
        load[lightest] += count;
    }
    std::vector<Call> ofPart;
    for (const Call& call : calls)
        if (partOf[call.function] == part) ofPart.push_back(call);
    return ofPart;
}

struct ShapeRow {
    NoAnswer noAnswer;
    int part = 0;
};
void PrintTo(const ShapeRow& row, std::ostream* os) {
    *os << row.noAnswer.name << "_part" << row.part + 1;
}

class AnswerShapes : public TheCleanRun, public testing::WithParamInterface<ShapeRow> {};

TEST_F(TheCleanRun, ItsPartsTakeEachCallOnce) {
    std::vector<Call> taken;
    for (int part = 0; part < kParts; ++part) {
        const std::vector<Call> ofPart = callsOfPart(calls, part);
        EXPECT_FALSE(ofPart.empty()) << "part " << part + 1;
        taken.insert(taken.end(), ofPart.begin(), ofPart.end());
    }
    QStringList named;
    for (const Call& call : taken) named << call.named();
    QStringList all;
    for (const Call& call : calls) all << call.named();
    named.sort();
    all.sort();
    EXPECT_EQ(named, all);
}

// Each call of the clean run, answered with no answer: first all calls of a function at once in one run,
// which proves each of them whose fault fell when that run ends as the clean run did; every call left
// then runs alone and is judged on its own.
TEST_P(AnswerShapes, EveryCallAnsweredWithNoAnswerEndsAsItsAnswerWouldOrIsRefusedNamingIt) {
    const NoAnswer& noAnswer = GetParam().noAnswer;
    const std::vector<Call> calls = callsOfPart(this->calls, GetParam().part);
    const auto faultAt = [&noAnswer](const Call& call) {
        return devserver::control::addFault(call.function, call.occurrence, noAnswer.kind,
                                            noAnswer.valueFor(call.function));
    };
    // The fault fell on the call: the server answered it with the fault's answer.
    const auto fell = [&noAnswer](const SweptRun& run, const Call& call) {
        const JournalEntry* answer = run.answerTo(call);
        if (!answer) return false;
        return noAnswer.kind == FaultKind::ReturnCall ? answer->returnCall == noAnswer.valueFor(call.function)
                                                      : answer->returnValue == noAnswer.value;
    };
    const auto endsAsTheCleanRun = [this](const SweptRun& run) {
        return run.result.finished && run.result.status == 0 && run.stored == seeded;
    };

    std::vector<QString> functions;
    for (const Call& call : calls)
        if (std::find(functions.begin(), functions.end(), call.function) == functions.end())
            functions.push_back(call.function);
    std::vector<QStringList> together;
    for (const QString& function : functions) {
        QStringList faults;
        for (const Call& call : calls)
            if (call.function == function) faults << faultAt(call);
        together.push_back(faults);
    }
    const std::vector<SweptRun> firstRuns = runAll(program.database(), together, program.env());
    std::vector<Call> alone;
    for (const Call& call : calls) {
        const size_t f =
            size_t(std::find(functions.begin(), functions.end(), call.function) - functions.begin());
        if (!(endsAsTheCleanRun(firstRuns[f]) && fell(firstRuns[f], call))) alone.push_back(call);
    }
    std::vector<QStringList> single;
    for (const Call& call : alone) single.push_back({faultAt(call)});
    const std::vector<SweptRun> runs = runAll(program.database(), single, program.env());

    for (size_t i = 0; i < alone.size(); ++i) {
        const Call& call = alone[i];
        const SweptRun& run = runs[i];
        SCOPED_TRACE(call.named().toStdString());
        ASSERT_TRUE(run.result.finished) << run.result.errors.toStdString();
        EXPECT_TRUE(fell(run, call)) << "the fault did not fall on its call";
        EXPECT_NE(run.result.status, kExitInternalError) << run.result.errors.toStdString();
        EXPECT_NE(run.result.status, -1) << "the editor crashed: " << run.result.errors.toStdString();
        if (run.result.status == 0) {
            EXPECT_TRUE(run.stored == seeded) << "stored otherwise than the clean run:\n"
                                              << rowsApart(seeded, run.stored) << "\n"
                                              << run.result.errors.toStdString();
            continue;
        }
        EXPECT_TRUE(run.result.errors.contains(call.function))
            << "the refusal does not name the call: " << run.result.errors.toStdString();
        EXPECT_TRUE(run.stored == changed || run.stored == seeded) << "stored otherwise than the seed:\n"
                                                                   << rowsApart(seeded, run.stored) << "\n"
                                                                   << run.result.errors.toStdString();
    }
    const bool aFunctionCalledTwice = functions.size() < calls.size();
    if (aFunctionCalledTwice) {
        EXPECT_GT(calls.size(), alone.size()) << "no run took several calls at once";
    }
}

// A display length of 0 is none: at each call of zarn.format the design is refused naming it, and the rows
// stay as they were, where the length would have been stored as 0.
TEST_F(TheCleanRun, ADisplayLengthOfNoneIsRefusedAtEachCallThatMeasuresOne) {
    std::vector<QStringList> faults;
    for (const Call& call : calls)
        if (call.function == "zarn.format")
            faults.push_back(
                {devserver::control::addFault(call.function, call.occurrence, FaultKind::ReturnValue, "0")});
    ASSERT_FALSE(faults.empty());
    const std::vector<SweptRun> runs = runAll(program.database(), faults, program.env());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(faults[i].join(' ').toStdString());
        const SweptRun& run = runs[i];
        ASSERT_TRUE(run.result.finished) << run.result.errors.toStdString();
        EXPECT_EQ(run.result.status, kExitLoadIncomplete) << run.result.errors.toStdString();
        EXPECT_TRUE(run.result.errors.contains("zarn.format (it returned 0)"))
            << run.result.errors.toStdString();
        EXPECT_TRUE(run.stored == changed) << rowsApart(changed, run.stored);
    }
}

std::vector<ShapeRow> shapeRows() {
    std::vector<ShapeRow> rows;
    for (const NoAnswer& noAnswer : kNoAnswers)
        for (int part = 0; part < kParts; ++part) rows.push_back({noAnswer, part});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EachKind, AnswerShapes, testing::ValuesIn(shapeRows()),
                         [](const testing::TestParamInfo<ShapeRow>& info) {
                             return std::string(info.param.noAnswer.name) + "_part" +
                                    std::to_string(info.param.part + 1);
                         });

}  // namespace
