#pragma once
// Sweeps: a rule proved over every record of a kind, each case one run of the real editor and its
// server on a copy of the demo database of its own, several runs at a time.
//
// How to use it:
//   const e2e::RunSeed& seed = e2e::sharedSeed(e2e::RunSeed::Settings::AfterOneRun);
//   struct Outcome { e2e::Result result; QStringList after; };
//   const std::vector<Outcome> outcomes = e2e::sweepRuns(cases.size(), [&](std::size_t i) {
//       const e2e::ProgramRun run(seed);              // the seed copied, the run's files in memory
//       run.demo().exec(cases[i].sql);                // the case's change, on the run's copy
//       Outcome outcome{run.calvoro(e2e::kUnattendedDemoLine), {}};
//       outcome.after = e2e::storedDesign(run.demo());
//       return outcome;
//   });
//   for (std::size_t i = 0; i < cases.size(); ++i) { SCOPED_TRACE(cases[i].name); EXPECT_...; }
// The work runs on threads of the sweep's own: it gathers what the test checks, makes no assertion
// (gtest's belong to the test's thread) and touches nothing of the test's Qt objects. A case whose
// preparation asserts (writeFile, a prepare function of a table) is prepared on the test's thread
// first, each ProgramRun kept in a std::unique_ptr, and only run in the sweep. A sweep whose calls are
// counted from the start (a fault on the nth get.label) takes RunSeed::Settings::None, under which each
// run fetches its texts as the editor's first run does.
//
// Keep the cases of one test to about twenty runs: ctest gives a test 300 s (CALVORO_TEST_TIMEOUT) on
// a machine that runs other tests and sweeps beside it, and in the sanitized build a run costs about
// five times the processor time it costs in the plain build. A sweep over many records is a
// parameterised test whose rows each sweep a part (one column of one record, the calls of one function:
// SweepRow, sweepRowsBy).
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "e2e/machine_slot.h"
#include "e2e/program_run.h"

namespace e2e {

// The seed of the program's sweeps, made once for all of them when the first asks for it: what the
// runs of a sweep start from is the same whichever test comes first, and no run changes it.
inline const RunSeed& sharedSeed(RunSeed::Settings settings) {
    if (settings == RunSeed::Settings::None) {
        static const RunSeed firstRuns(RunSeed::Settings::None);
        return firstRuns;
    }
    static const RunSeed laterRuns(RunSeed::Settings::AfterOneRun);
    return laterRuns;
}

// Runs work(i) for each i below count, as many at a time as the machine has processors (2 to 8), each in
// a slot of the machine's, and returns what each gave, in the order of i. The first exception that a
// work throws ends the sweep once the runs under way have ended, and is thrown again here.
template <class Work>
auto sweepRuns(std::size_t count, const Work& work)
    -> std::vector<std::invoke_result_t<const Work&, std::size_t>> {
    std::vector<std::invoke_result_t<const Work&, std::size_t>> outcomes(count);
    std::atomic<std::size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    const std::size_t parallel = std::min<std::size_t>(count, std::clamp(QThread::idealThreadCount(), 2, 8));
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < parallel; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) {
                try {
                    const MachineSlot slot;
                    outcomes[i] = work(i);
                } catch (...) {
                    const std::lock_guard<std::mutex> hold(failing);
                    if (!failure) failure = std::current_exception();
                    next = count;
                }
            }
        });
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
    return outcomes;
}

// A row of a parameterised sweep over a table of cases: the cases it runs at once, and its name.
template <class Case>
struct SweepRow {
    std::string name;
    std::vector<Case> cases;
};
template <class Case>
void PrintTo(const SweepRow<Case>& row, std::ostream* os) {
    *os << row.name;
}

// The cases of a table gathered into rows: the cases of the same key (rowOf(case): a function, a query,
// as a name of letters, digits and underscores) make one row, which ctest runs as a test of its own and
// which runs its cases at once. The rows, and the cases in each, keep the table's order.
template <class Case, class RowOf>
std::vector<SweepRow<Case>> sweepRowsBy(const std::vector<Case>& cases, const RowOf& rowOf) {
    std::vector<SweepRow<Case>> rows;
    for (const Case& c : cases) {
        const std::string name = rowOf(c);
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const SweepRow<Case>& r) { return r.name == name; });
        if (row == rows.end()) row = rows.insert(rows.end(), SweepRow<Case>{name, {}});
        row->cases.push_back(c);
    }
    return rows;
}

}  // namespace e2e
