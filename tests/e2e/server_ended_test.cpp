// The real stand-in server process ended under the main window by a real signal, before, during and
// after a save, or answering a save with what no save answers or with a reply the editor cannot read:
// each time one box tells what happened, and what became of the save and of its dump, in every access
// mode. A server that refused its command line or crashed at the start is told by its own reason, or by
// how it ended, never by a notice or its usage text. The same for the unattended run as its own process.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "core/mod_Global_State.h"
#include "e2e/program_run.h"
#include "e2e/sweep.h"
#include "editor/server_process_fixture.h"
#include "engine/ControlLibrary.h"
#include "engine/Libraries.h"
#include "platform/ExitCodes.h"

namespace {

const QString kKilled =
    "The connection to the server is lost. The server process was ended by signal 9 (SIGKILL).\r\n";
const QString kEnds =
    "The editor cannot go on without its server and ends now: changes not saved are lost. Start the editor "
    "again from the server.";
const QString kNotCommitted =
    "A save was under way and had not been committed: nothing of it was stored.\r\n";
const QString kMayHaveBeenStored =
    "A save was being committed: the form may or may not have been stored. To see which, start the editor "
    "again from the server and look at the form.\r\n";
const QString kStored =
    "The save had stored the form: the database holds it as saved, and no change needs to be made again. "
    "What follows the store was not done: the server's dump of the form, which the next save makes.\r\n";
const QString kStoredMaybeDumped =
    "The save had stored the form: the database holds it as saved, and no change needs to be made again. "
    "The server's dump of the form may or may not have been made; the next save makes it again.\r\n";
// Access mode i makes no dump: the store is all its save does.
const QString kStoredInModeI =
    "The save had stored the form: the database holds it as saved, and no change needs to be made "
    "again.\r\n";
const QString kNothingToStoreMaybeDumped =
    "The save had nothing to store: the form stands as last stored, and no change needs to be made again. "
    "The server's dump of the form may or may not have been made; the next save makes it again.\r\n";
// Lost at the exit that follows the save, once the store and the dump have answered.
const QString kStoredAndDumped =
    "The save had stored the form: the database holds it as saved, and no change needs to be made again. "
    "The server's dump of the form was made.\r\n";
const QString kNothingToStoreDumped =
    "The save had nothing to store: the form stands as last stored, and no change needs to be made again. "
    "The server's dump of the form was made.\r\n";
// The first call of the store, made after every check of the save: it opens the store's first object
// set. The start-up opens one before it (the query set, which stays open for the run).
const QString kStoresFirstCall = "am_open_object_set";
constexpr qint32 kStoresFirstCallInTheRun = 2;
// The store closes its object sets once its commit has answered: the first sets the run closes (the
// query set stays open until the exit).
const QString kCloseAfterTheCommit = "am_close_object_set";
constexpr qint32 kCloseAfterTheCommitInTheRun = 1;
// The exit closes the query set, the last set the run closes: after the store's six, or the first of
// all when there was nothing to store.
const QString kExitsClose = kCloseAfterTheCommit;
constexpr qint32 kExitsCloseAfterAStore = 7;
constexpr qint32 kExitsCloseWithoutAStore = 1;
const QString kServerClass = "Software\\Classes\\Zarn.Application";

// The class table's entry that starts the stand-in on database with fault given at its start, as the
// control call fault.add gives it (the editor sends no control call itself); set writes one value of it.
void writeServerWithAFault(const std::function<void(const QString&, const platform::SettingValue&)>& set,
                           const QString& database, const QString& fault) {
    set("Program", platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    set("TestMode", platform::SettingValue::fromNumber(1));  // adds --headless --test
    const QStringList arguments{"--db", database, "--fault", fault};
    for (int i = 0; i < arguments.size(); ++i)
        set(QString("Argument%1").arg(i + 1), platform::SettingValue::fromText(arguments[i]));
}

// The demo form's stamp as the database holds it.
QStringList stampOf(const QString& database) {
    return e2e::labelledRows(
        database,
        "stamp: ", "SELECT stmp FROM zzstm001 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'");
}

// The dumps the server has made of the demo form.
QStringList dumpsOf(const QString& database) {
    return e2e::labelledRows(
        database, "dumps: ", "SELECT count(*) FROM zz_form_dumps WHERE cpac = 'tc' AND cfrm = '1100m0001'");
}

// A field of the demo form off its place in the database: the save aligns it and stores it.
void misplaceAField(const TestDatabase& db) {
    db.exec("UPDATE qxlmd301 SET xpos = 1, ypos = 30 WHERE cpac = 'tc' AND cfrm = '1100m0001' AND sequ = 2");
}

// Where the server was lost in a save, and what the box then says of it.
struct LostCase {
    const char* name;
    QChar mode;    // of the unattended run: a, which dumps after its store, or i, which does not
    bool changed;  // the form holds a change for the save to store
    QString function;
    // The call of function that the fault falls on, counted from the server's start: the fault is given
    // to the server as it starts, in the window as in the unattended run.
    qint32 inTheRun;
    devserver::FaultKind kind;
    QString fate;
    bool stored;
    bool dumped;  // the server made the dump before it was lost
};
void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}
using devserver::FaultKind;
// Saves that dump after their store: in the window, and unattended in access mode a. Once the dump's call
// has gone out, the server may have made the dump before it was lost, whether it crashed, dropped the
// connection or garbled its reply, and whether it had made the dump or not: the editor cannot tell which.
// Lost before the dump's call went out, the dump was not made.
const LostCase kLostCases[] = {
    {"CrashedWhileTheFormIsDumped", 'a', true, "ext.dump.form", 1, FaultKind::Crash, kStoredMaybeDumped, true,
     false},
    {"DroppedWhileTheFormIsDumped", 'a', true, "ext.dump.form", 1, FaultKind::Drop, kStoredMaybeDumped, true,
     false},
    {"CrashedAfterItDumpedTheForm", 'a', true, "ext.dump.form", 1, FaultKind::CrashAfter, kStoredMaybeDumped,
     true, true},
    {"GarbledTheDumpsReply", 'a', true, "ext.dump.form", 1, FaultKind::Garble, kStoredMaybeDumped, true,
     true},
    {"CrashedAfterTheCommitBeforeTheDump", 'a', true, kCloseAfterTheCommit, kCloseAfterTheCommitInTheRun,
     FaultKind::Crash, kStored, true, false},
    {"CrashedAtTheStoresFirstCall", 'a', true, kStoresFirstCall, kStoresFirstCallInTheRun, FaultKind::Crash,
     kNotCommitted, false, false},
    {"DroppedAtTheStoresFirstCall", 'a', true, kStoresFirstCall, kStoresFirstCallInTheRun, FaultKind::Drop,
     kNotCommitted, false, false},
    {"CrashedWhileAnUnchangedFormIsDumped", 'a', false, "ext.dump.form", 1, FaultKind::Crash,
     kNothingToStoreMaybeDumped, false, false},
    {"DroppedWhileAnUnchangedFormIsDumped", 'a', false, "ext.dump.form", 1, FaultKind::Drop,
     kNothingToStoreMaybeDumped, false, false},
    {"CrashedAfterItDumpedAnUnchangedForm", 'a', false, "ext.dump.form", 1, FaultKind::CrashAfter,
     kNothingToStoreMaybeDumped, false, true},
    {"GarbledTheDumpsReplyOfAnUnchangedForm", 'a', false, "ext.dump.form", 1, FaultKind::Garble,
     kNothingToStoreMaybeDumped, false, true},
};
// Saves in access mode i, which makes no dump: lost after the commit, the form is stored, and that is all.
const LostCase kLostInModeI[] = {
    {"CrashedAfterTheCommitInModeI", 'i', true, kCloseAfterTheCommit, kCloseAfterTheCommitInTheRun,
     FaultKind::Crash, kStoredInModeI, true, false},
    {"GarbledAReplyAfterTheCommitInModeI", 'i', true, kCloseAfterTheCommit, kCloseAfterTheCommitInTheRun,
     FaultKind::Garble, kStoredInModeI, true, false},
    {"CrashedAtTheStoresFirstCallInModeI", 'i', true, kStoresFirstCall, kStoresFirstCallInTheRun,
     FaultKind::Crash, kNotCommitted, false, false},
};

// Lost at the exit's close of the query set, after the save's store and dump (or its dump alone) have
// answered: the save is told as done, with the dump made, as the database holds it.
const LostCase kLostAtTheExit[] = {
    {"CrashedAtTheExitAfterTheStoreAndTheDump", 'a', true, kExitsClose, kExitsCloseAfterAStore,
     FaultKind::Crash, kStoredAndDumped, true, true},
    {"DroppedAtTheExitAfterTheStoreAndTheDump", 'a', true, kExitsClose, kExitsCloseAfterAStore,
     FaultKind::Drop, kStoredAndDumped, true, true},
    {"GarbledAtTheExitAfterTheStoreAndTheDump", 'a', true, kExitsClose, kExitsCloseAfterAStore,
     FaultKind::Garble, kStoredAndDumped, true, true},
    {"CrashedAtTheExitAfterTheDumpOfAnUnchangedForm", 'a', false, kExitsClose, kExitsCloseWithoutAStore,
     FaultKind::Crash, kNothingToStoreDumped, false, true},
};
const LostCase kLostAtTheExitInModeI[] = {
    {"CrashedAtTheExitAfterTheStoreInModeI", 'i', true, kExitsClose, kExitsCloseAfterAStore, FaultKind::Crash,
     kStoredInModeI, true, false},
};

// The first words of the box of a lost server: an ended process, or a reply that could not be read.
QString lostBy(const LostCase& c) {
    return c.kind == FaultKind::Garble
               ? "The connection to the server is lost. The server sent a malformed reply"
               : "The connection to the server is lost. The server process ";
}

// The database holds what the box said of the form and of its dump.
void expectTheDatabaseAsTold(const LostCase& c, const QString& database, const QStringList& design,
                             const QStringList& stamp, const QStringList& dumps) {
    if (c.stored) {
        EXPECT_NE(e2e::storedDesign(database), design);
        EXPECT_NE(stampOf(database), stamp);
    } else {
        EXPECT_EQ(e2e::storedDesign(database), design);
        EXPECT_EQ(stampOf(database), stamp);
    }
    if (c.dumped)
        EXPECT_NE(dumpsOf(database), dumps);
    else
        EXPECT_EQ(dumpsOf(database), dumps);
}

class ServerEnded : public ServerProcessWindowTest {
  protected:
    void SetUp() override {
        ServerProcessWindowTest::SetUp();
        if (startsInSetUp()) startEditing();
    }
    // A test that gives its server a fault at the start starts the editor itself.
    virtual bool startsInSetUp() const { return true; }
    void startEditing() {
        before_ = e2e::storedDesign(db);
        startForEditing(kDemoLine, true);
        const auto* server = dynamic_cast<platform::ProcessAutomationObject*>(goZarnObject.get());
        ASSERT_NE(server, nullptr);
        pid_ = pid_t(server->processId());
    }
    void serveWithAFault(const QString& fault) {
        writeServerWithAFault(
            [this](const QString& name, const platform::SettingValue& value) {
                machine().setValue(kServerClass, name, value);
            },
            db.path(), fault);
    }
    // A field moved down: the next save stores it.
    void change() {
        for (const DesignNode node : window->tree().nodesInDisplayOrder())
            if (window->tree().text(node).contains("tcdem001.dsca")) {
                clickNode(node);
                QTest::keyClick(window->tvwGroups(), Qt::Key_Down, Qt::AltModifier);
                QApplication::processEvents();
                return;
            }
        FAIL() << "no field tcdem001.dsca";
    }
    void save() {
        QTest::keyClick(window->tvwGroups(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // File > Save and Exit, by its letters.
    void saveAndExit() {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "no File menu";
        QTest::keyClick(menu, Qt::Key_A);
        QApplication::processEvents();
    }
    // The one box the run ended with: the session is gone, and no other box came.
    void expectEndedWith(const QString& box) {
        dialogs().verifyAllShown();
        ASSERT_EQ(dialogs().shown.size(), 1u);
        EXPECT_EQ(dialogs().shown.front().prompt, box);
        EXPECT_EQ(goZarnObject, nullptr);
    }

    pid_t pid_ = 0;
    QStringList before_;
};

TEST_F(ServerEnded, KilledBeforeASaveTheSaveSaysThatNothingWasStored) {
    change();
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    save();
    expectEndedWith(kKilled + kNotCommitted + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), before_);
}

// Stopped while it holds the commit, then killed: whether the commit was made cannot be known, and the
// box says how to see.
TEST_F(ServerEnded, KilledWhileTheSaveCommitsTheBoxSaysHowToSeeWhetherItWasStored) {
    change();
    control(devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::Delay,
                                         QString::number(platform::kLongWaitMs * 20)));
    bool killedDuringTheCall = false;
    // The timer runs once the editor's wait for the commit's reply has turned long.
    QTimer::singleShot(
        0, [&] { killedDuringTheCall = ::kill(pid_, SIGSTOP) == 0 && ::kill(pid_, SIGKILL) == 0; });
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    save();
    ASSERT_TRUE(killedDuringTheCall);
    expectEndedWith(kKilled + kMayHaveBeenStored + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), before_) << "killed before the delayed commit ran";
}

TEST_F(ServerEnded, KilledAfterASaveTheNextCommandSaysOnlyThatTheServerEnded) {
    change();
    save();
    ASSERT_FALSE(gbModified);
    ASSERT_TRUE(dialogs().shown.isEmpty()) << dialogs().shown.front().prompt.toStdString();
    const QStringList saved = e2e::storedDesign(db);
    ASSERT_NE(saved, before_);
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    // Insert > Table Field asks the server for the main table's fields.
    QTest::keyClick(window->tvwGroups(), Qt::Key_F9, Qt::ControlModifier);
    QApplication::processEvents();
    expectEndedWith(kKilled + kEnds);
    EXPECT_EQ(e2e::storedDesign(db), saved);
}

// Killed while the editor waits for the user, after a change: no command is needed, the end is
// told once it is seen, in the one box, and the editor ends as a command that met it would end it.
TEST_F(ServerEnded, KilledWhileIdleIsToldAtOnceAndTheEditorEnds) {
    change();
    dialogs().expectBoxContaining(kKilled, platform::Ok);
    // The editor's event loop, waiting for the user; the kill comes from outside meanwhile. A watchdog
    // ends the loop with -1 when nothing else does.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(10000);
    QTimer::singleShot(0, [this] { ::kill(pid_, SIGKILL); });
    EXPECT_EQ(QCoreApplication::exec(), kExitAutomationFailure) << "the editor did not end at the kill";
    expectEndedWith(kKilled + kEnds);
    EXPECT_NE(::kill(pid_, 0), 0) << "the ended server was not reaped";
}

// A server that ends by itself is told with its exit status.
TEST_F(ServerEnded, AServerThatEndsByItselfIsToldWithItsExitStatus) {
    control(devserver::control::addFault("ext.dump.form", 1, devserver::FaultKind::Drop));
    dialogs().expectBoxContaining("The server process has ended (exit code 5)", platform::Ok);
    save();
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    EXPECT_TRUE(dialogs().shown.front().prompt.endsWith(".\r\n" + kEnds))
        << dialogs().shown.front().prompt.toStdString();
}

// A server lost after the commit answered has stored the form: the box says so, so that nobody makes the
// edit again; lost at the store's first call, it stored nothing, and the box says that. A save with nothing
// to store leaves the form as last stored, lost during its dump. A dump answered with a reply the editor
// cannot read may have been made: here it was, and the box does not say otherwise. The same by Ctrl+S and
// by File > Save and Exit.
enum class SaveBy { CtrlS, SaveAndExit };
class LostDuringASave : public ServerEnded,
                        public ::testing::WithParamInterface<std::tuple<LostCase, SaveBy>> {
    bool startsInSetUp() const override { return false; }
};

TEST_P(LostDuringASave, TheBoxTellsWhatBecameOfTheForm) {
    const auto& [c, by] = GetParam();
    serveWithAFault(devserver::control::addFault(c.function, c.inTheRun, c.kind));
    startEditing();
    if (HasFatalFailure()) return;
    if (c.changed) change();
    const QStringList stamp = stampOf(db.path());
    const QStringList dumps = dumpsOf(db.path());
    dialogs().expectBoxContaining(c.fate, platform::Ok);
    if (by == SaveBy::CtrlS)
        save();
    else
        saveAndExit();
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    const QString box = dialogs().shown.front().prompt;
    EXPECT_TRUE(box.startsWith(lostBy(c))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(".\r\n" + c.fate + kEnds)) << box.toStdString();
    EXPECT_EQ(goZarnObject, nullptr);
    expectTheDatabaseAsTold(c, db.path(), before_, stamp, dumps);
}

INSTANTIATE_TEST_SUITE_P(Points, LostDuringASave,
                         ::testing::Combine(::testing::ValuesIn(kLostCases),
                                            ::testing::Values(SaveBy::CtrlS, SaveBy::SaveAndExit)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SaveBy::CtrlS ? "_CtrlS" : "_SaveAndExit");
                         });

// Access mode i saves as the window starts, shows no window but its boxes, and makes no dump: a server lost
// after the commit is told as a stored form and nothing more.
class LostInModeI : public ServerEnded, public ::testing::WithParamInterface<LostCase> {
    bool startsInSetUp() const override { return false; }
};

TEST_P(LostInModeI, TheBoxTellsWhatBecameOfTheFormAndNothingOfADump) {
    const LostCase& c = GetParam();
    misplaceAField(db);
    const QStringList design = e2e::storedDesign(db);
    const QStringList stamp = stampOf(db.path());
    const QStringList dumps = dumpsOf(db.path());
    serveWithAFault(devserver::control::addFault(c.function, c.inTheRun, c.kind));
    dialogs().expectBoxContaining(c.fate, platform::Ok);
    EXPECT_EQ(start(demoLineInMode(c.mode)), kExitAutomationFailure);
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    const QString box = dialogs().shown.front().prompt;
    EXPECT_TRUE(box.startsWith(lostBy(c))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(".\r\n" + c.fate + kEnds)) << box.toStdString();
    EXPECT_FALSE(box.contains("dump")) << box.toStdString();
    EXPECT_FALSE(window->isVisible());
    expectTheDatabaseAsTold(c, db.path(), design, stamp, dumps);
}

INSTANTIATE_TEST_SUITE_P(Points, LostInModeI, ::testing::ValuesIn(kLostInModeI),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(AtTheExit, LostInModeI, ::testing::ValuesIn(kLostAtTheExitInModeI),
                         [](const auto& info) { return std::string(info.param.name); });

// Lost as the exit closes what the save left open, the save's store and dump having answered: the box
// tells the save as done, by File > Save and Exit, and by File > Exit whose question's Yes saved; an
// unchanged form is asked nothing by File > Exit, which makes no save to tell.
enum class ExitBy { SaveAndExit, ExitAnsweredYes };
class LostAtTheExit : public ServerEnded, public ::testing::WithParamInterface<std::tuple<LostCase, ExitBy>> {
    bool startsInSetUp() const override { return false; }
};

TEST_P(LostAtTheExit, TheBoxTellsTheSaveAsDone) {
    const auto& [c, by] = GetParam();
    serveWithAFault(devserver::control::addFault(c.function, c.inTheRun, c.kind));
    startEditing();
    if (HasFatalFailure()) return;
    if (c.changed) change();
    const QStringList stamp = stampOf(db.path());
    const QStringList dumps = dumpsOf(db.path());
    if (by == ExitBy::ExitAnsweredYes) {
        dialogs().expectBox("The form has been changed. Save the changes?", 51, "Calvoro", platform::Yes);
        dialogs().expectBoxContaining(c.fate, platform::Ok);
        window->item("mnuFExit")->trigger();
        QApplication::processEvents();
    } else {
        dialogs().expectBoxContaining(c.fate, platform::Ok);
        saveAndExit();
    }
    dialogs().verifyAllShown();
    const QString box = dialogs().shown.back().prompt;
    EXPECT_TRUE(box.startsWith(lostBy(c))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(".\r\n" + c.fate + kEnds)) << box.toStdString();
    EXPECT_EQ(goZarnObject, nullptr);
    expectTheDatabaseAsTold(c, db.path(), before_, stamp, dumps);
}

// Every case by Save and Exit; those with a change by File > Exit too.
std::vector<std::tuple<LostCase, ExitBy>> lostAtTheExitCases() {
    std::vector<std::tuple<LostCase, ExitBy>> cases;
    for (const LostCase& c : kLostAtTheExit) {
        cases.emplace_back(c, ExitBy::SaveAndExit);
        if (c.changed) cases.emplace_back(c, ExitBy::ExitAnsweredYes);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, LostAtTheExit, ::testing::ValuesIn(lostAtTheExitCases()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ExitBy::SaveAndExit ? "_SaveAndExit"
                                                                                    : "_ExitAnsweredYes");
                         });

// ---- The unattended run ------------------------------------------------------------------------------

const QString kDemoLineUnattended = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

// Every case, in its access mode.
std::vector<LostCase> unattendedCases() {
    std::vector<LostCase> cases;
    for (const std::span<const LostCase> table :
         {std::span<const LostCase>(kLostCases), std::span<const LostCase>(kLostInModeI),
          std::span<const LostCase>(kLostAtTheExit), std::span<const LostCase>(kLostAtTheExitInModeI)})
        cases.insert(cases.end(), table.begin(), table.end());
    return cases;
}

// The unattended run as the real editor process, of a form with a field off its place, which its save
// aligns and stores, or of the form as it is, which leaves the save nothing to store: what it writes on
// standard error says what became of the form, as the box does, and the database holds what it says. The
// run ends as any run whose server was lost. Every case, several runs at a time.
TEST(UnattendedRunLost, SaysWhatBecameOfTheFormAndEndsAsALostServerEndsIt) {
    const std::vector<LostCase> cases = unattendedCases();
    struct Prepared {
        std::unique_ptr<e2e::ProgramRun> run;
        QString line;
        QStringList before;
        QStringList stamp;
        QStringList dumps;
    };
    std::vector<Prepared> prepared;
    for (const LostCase& c : cases) {
        Prepared p{std::make_unique<e2e::ProgramRun>(e2e::sharedSeed(e2e::RunSeed::Settings::None)),
                   kDemoLineUnattended,
                   {},
                   {},
                   {}};
        const e2e::ProgramRun& run = *p.run;
        if (c.changed) misplaceAField(run.demo());
        p.before = e2e::storedDesign(run.demo());
        p.stamp = stampOf(run.database());
        p.dumps = dumpsOf(run.database());
        writeServerWithAFault(
            [&run](const QString& name, const platform::SettingValue& value) {
                run.setMachine(kServerClass, name, value);
            },
            run.database(), devserver::control::addFault(c.function, c.inTheRun, c.kind));
        p.line[47] = c.mode;
        prepared.push_back(std::move(p));
    }
    const std::vector<e2e::Result> results = e2e::sweepRuns(
        cases.size(), [&](std::size_t i) { return prepared[i].run->calvoro(prepared[i].line); });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LostCase& c = cases[i];
        const e2e::Result& result = results[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(result.finished) << result.errors.toStdString();
        if (!result.finished) continue;
        EXPECT_EQ(result.status, kExitAutomationFailure) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains("box 1 (16): " + lostBy(c))) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(".\r\n" + c.fate + kEnds)) << result.errors.toStdString();
        expectTheDatabaseAsTold(c, prepared[i].run->database(), prepared[i].before, prepared[i].stamp,
                                prepared[i].dumps);
    }
}

// ---- What the server said as it ended ------------------------------------------------------------

// A server started by the class table with arguments of its own, the last a fault at its start: refused
// without --test, it ends with status 2 before it answers and writes its usage text after the reason;
// with --test and no --headless, on a machine without a display, it writes a notice and then crashes on
// the editor's first call. The box quotes the line in which the server said why it ended, and nothing
// else it wrote; a server that said nothing is told by how it ended alone.
struct LastWordsCase {
    const char* name;
    QStringList arguments;  // after --db <database>
    int status;             // of the editor
    QString told;           // how the box tells the server's end
    QString notTold;        // what the server wrote that is no reason
};
void PrintTo(const LastWordsCase& c, std::ostream* os) {
    *os << c.name;
}
const QString kFirstCall = "init.dllextint";
const LastWordsCase kLastWords[] = {
    {"RefusedCommandLine",
     {"--fault", devserver::control::addFault(kFirstCall, 1, FaultKind::Crash)},
     kExitServerUnavailable,
     "No connection could be made (error:  1001: The server process has ended (exit code 2): --fault is only "
     "for a test run: it needs --test)",
     "connection, 6 an unexpected fault."},
    {"CrashedAfterANotice",
     {"--test", "--fault", devserver::control::addFault(kFirstCall, 1, FaultKind::Crash)},
     kExitAutomationFailure,
     "The connection to the server is lost. The server process was ended by signal 6 (SIGABRT).\r\n" + kEnds,
     "no display"},
};

// The class table's entry that starts the stand-in on database with arguments; set writes one value of it.
void writeServerWith(const std::function<void(const QString&, const platform::SettingValue&)>& set,
                     const QString& database, const QStringList& arguments) {
    set("Program", platform::SettingValue::fromText(e2e::binDir() + "/calvoro-devserver"));
    set("TestMode", platform::SettingValue::fromNumber(0));  // the arguments are all it is given
    const QStringList all = QStringList{"--db", database} + arguments;
    for (int i = 0; i < all.size(); ++i)
        set(QString("Argument%1").arg(i + 1), platform::SettingValue::fromText(all[i]));
}

class ServerSaysWhyItEnded : public ServerEnded, public ::testing::WithParamInterface<LastWordsCase> {
    bool startsInSetUp() const override { return false; }
};

TEST_P(ServerSaysWhyItEnded, InTheWindowTheBoxQuotesOnlyItsReason) {
    const LastWordsCase& c = GetParam();
    writeServerWith(
        [this](const QString& name, const platform::SettingValue& value) {
            machine().setValue(kServerClass, name, value);
        },
        db.path(), c.arguments);
    dialogs().expectBoxContaining(c.told, platform::Ok);
    EXPECT_EQ(start(kDemoLine), c.status);
    dialogs().verifyAllShown();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    EXPECT_EQ(dialogs().shown.front().prompt, c.told);
}

INSTANTIATE_TEST_SUITE_P(Points, ServerSaysWhyItEnded, ::testing::ValuesIn(kLastWords),
                         [](const auto& info) { return std::string(info.param.name); });

// The text of the unattended run's box number n on its standard error: a box's lines are joined by
// "\r\n", and the box ends at the first line end that stands alone.
QString unattendedBox(const QString& errors, int n) {
    const QRegularExpression box(QString("(^|\n)box \\d+ \\(\\d+\\): "));
    QRegularExpressionMatchIterator boxes = box.globalMatch(errors);
    for (int i = 1; boxes.hasNext(); ++i) {
        const QRegularExpressionMatch at = boxes.next();
        if (i < n) continue;
        QString text = errors.mid(at.capturedEnd());
        for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', end + 1))
            if (end == 0 || text.at(end - 1) != '\r') return text.left(end);
        return text;
    }
    return {};
}

class UnattendedServerSaysWhyItEnded : public ::testing::TestWithParam<LastWordsCase> {};

// The same for the unattended run as its own process, whose server writes what it writes on the run's
// standard error: the box quotes the reason, though the server wrote more.
TEST_P(UnattendedServerSaysWhyItEnded, TheBoxQuotesOnlyItsReason) {
    const LastWordsCase& c = GetParam();
    e2e::ProgramRun run;
    writeServerWith(
        [&run](const QString& name, const platform::SettingValue& value) {
            run.setMachine(kServerClass, name, value);
        },
        run.database(), c.arguments);
    const e2e::Result result = run.calvoro(demoLineInMode('a'));
    ASSERT_TRUE(result.finished) << result.errors.toStdString();
    EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(c.notTold))
        << "the server did not write it: " << result.errors.toStdString();
    EXPECT_EQ(unattendedBox(result.errors, 1), c.told) << result.errors.toStdString();
    EXPECT_EQ(unattendedBox(result.errors, 2), QString()) << "one box only";
}

INSTANTIATE_TEST_SUITE_P(Points, UnattendedServerSaysWhyItEnded, ::testing::ValuesIn(kLastWords),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer to the store that no store gives: its box names it, and no second box repeats that nothing
// was stored.
TEST_F(ServerEnded, AnAnswerNoSaveGivesIsToldInOneBox) {
    change();
    control(devserver::control::addFault("execute.hulm.set", 1, devserver::FaultKind::ReturnValue, "x7"));
    dialogs().expectBox(
        "The server's answer to execute.hulm.set is no answer: it returned x7, where a whole number is due, "
        "with what it is about behind it. Nothing of it was read.",
        platform::BoxStyle::OkOnly + platform::BoxStyle::Critical, "Calvoro", platform::Ok);
    save();
    dialogs().verifyAllShown();
    EXPECT_EQ(dialogs().shown.size(), 1u);
    EXPECT_TRUE(gbModified);
    EXPECT_NE(goZarnObject, nullptr);
    EXPECT_EQ(e2e::storedDesign(db), before_);
}

}  // namespace
