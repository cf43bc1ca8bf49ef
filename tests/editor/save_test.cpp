/*
 * Drives save, save-and-exit, exit and the close of the main window, and checks which steps run,
 * in which order, which messages come and whether gbModified survives. The fixture binds the
 * entries of gCVR_SaveServices to lambdas that append a word to calls, so a whole run can be
 * compared as one list. The message handler records codes and answers questions from a queue,
 * while switches such as storeSucceeds and findings decide how a step turns out. The faked unload
 * throws ProgramExit, which ends() turns into a true result. Tests with several cases clear the
 * recordings they compare between the cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <deque>
#include <stdexcept>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_Calvoro_Sessions.h"
#include "editor/frm_ModelessErrors.h"
#include "platform/ProgramExit.h"
#include "save_fixture.h"
#include "server/mod_ZarnInterface.h"
#include "support/DesignInMemory.h"

namespace {

const QString kWindowKey = gsProgramKey + "\\Window";

// The message code the service makes of a kind and number.
QString codeOf(int kind, int number) {
    // Number 11 becomes 13, so it gives "qvms0013"; other numbers are only padded, as 3 gives
    // "qvms0003".
    if (kind == 0) return QString("qvms%1").arg(number == 11 ? 13 : number, 4, 10, QChar('0'));
    // Two digits after the fixed "04": number 8 gives "qvms0408".
    if (kind == 4) return QString("qvms04%1").arg(number, 2, 10, QChar('0'));
    return mGLOB_MessageCode(kind, number);
}

// Save, save-and-exit and exit over the main window, with every service they call faked except the
// position check. Messages are recorded by code; questions take their answers from a script.
class SaveTest : public SaveWindowTest {
  protected:
    void SetUp() override {
        SaveWindowTest::SetUp();
        gPTR_ResetState();
        // The window exists only once the base class's SetUp has run. TearDown resets the pointers
        // before the base class destroys the window, so the binding never outlives the tree it
        // points to.
        gPTR_Bindings().designTree = &window->tree();
        gZINT_SetCommandLine("zzmod form command line");
        gGLOB_SetMessageHandler(
            [this](int kind, int number, int buttons, const QString& a1, const QString&, const QString&) {
                const QString code = codeOf(kind, number);
                messages << code;
                // This message carries the offending column as its first argument, which the tests
                // of the last column compare.
                if (kind == 2 && number == 29) positionArgument = a1;
                // Only kind 0 is a question and goes on to the script; the other kinds are
                // answered at once.
                if (kind != 0) return kind == 4 ? 0 : int(platform::Ok);
                activeAtQuestion = QApplication::activeWindow();
                EXPECT_EQ(buttons, 51) << code.toStdString();
                // An unscripted question fails the test and is answered with Cancel, the answer
                // that neither stores nor ends the program.
                if (answers.empty()) {
                    ADD_FAILURE() << "unexpected question " << code.toStdString();
                    return int(platform::Cancel);
                }
                // The pair is copied, not referenced, so it stays valid after pop_front removes it
                // from the queue.
                const auto [expected, answer] = answers.front();
                answers.pop_front();
                EXPECT_EQ(code, expected);
                return answer;
            });
        bindFakes();
    }
    void TearDown() override {
        // An answer left over means that a question the test counted on was never asked.
        EXPECT_TRUE(answers.empty()) << "questions not asked";
        gPTR_ResetState();
        SaveWindowTest::TearDown();
    }

    // The lambdas capture this and read the switches when they are called, so a test can change a
    // switch between two commands without binding again.
    void bindFakes() {
        SaveServices& s = gCVR_SaveServices();
        s.align = [this](const DesignTree&) {
            calls << "align";
            // Moves field 1 during the alignment, so that the real position check meets the column
            // a test asks for. With 0 the design is left alone and no field is created.
            if (fieldColumn) field(1).iFieldXPos = int16_t(fieldColumn);
        };
        s.updateStructure = [this] {
            calls << "update";
            return updateSucceeds;
        };
        s.clearOptionValues = [this](const DesignTree&, DesignNode root) {
            calls << "clearOptions";
            EXPECT_EQ(window->tree().key(root), "g_0");
        };
        s.checkStructure = [this](const DesignTree&, DesignNode, const MessageListAccess& list) {
            calls << "check";
            // Taken before any finding is added, so it tells what the previous run left in the
            // list; -1 means there was no list at all.
            linesWhenChecked = gCVR_MessageList() ? gCVR_MessageList()->lineCount() : -1;
            // The list is asked for only when there is a finding, so a passing check never calls
            // list().
            for (const QString& finding : findings) list().mAddLine(finding, "g_0");
            return findings.isEmpty();
        };
        // As the real store does at its commit, one that stored keeps the design as it stored it.
        s.store = [this] {
            calls << "store";
            // Runs before the outcome is decided, so a hook can change records and then have the
            // store fail, or throw so that the design is never kept.
            if (onStore) onStore();
            if (storeSucceeds) gDD_KeepStoredDesign();
            return StoreResult::succeededIf(storeSucceeds);
        };
        s.abortTransaction = [this] {
            calls << "abort";
            return abortResult;
        };
        s.dumpForm = [this] {
            calls << "dump";
            return DumpResult::succeededIf(dumpSucceeds);
        };
        s.removeFileFromServer = [this](const QString&, const QString& name) { calls << "remove " + name; };
        s.closeQueryObjectSet = [this] { calls << "closeObjectSet"; };
        s.unloadTableFields = [this] { calls << "unloadTableFields"; };
        // Throwing here means that nothing after the unload runs in the command, while the window
        // object itself stays alive for further checks.
        s.unloadMainWindow = [this] {
            calls << "unload";
            throw platform::ProgramExit{0};
        };
    }

    // Gives field id, growing gaFields when it is too short and raising giNrOfFields, which never
    // shrinks here. Growing can move the records and leave earlier references dangling, so a test
    // that needs several fields asks for the highest id first. A repeated call resets only the id
    // and the name; the other members keep their values.
    FieldDefinition& field(int id) {
        if (int(gaFields.size()) <= id) gaFields.resize(size_t(id + 1));
        giNrOfFields = int16_t(std::max<int>(giNrOfFields, id));
        FieldDefinition& f = gaFields[size_t(id)];
        f.lFieldId = int16_t(id);
        f.sFieldName = QString("fld%1").arg(id);
        return f;
    }
    void answer(const QString& code, int button) { answers.emplace_back(code, button); }
    // Runs a command; true when it ended the program.
    bool ends(const std::function<void()>& command) {
        // Exceptions other than ProgramExit pass through and fail the test, so false means that
        // the command returned normally.
        try {
            command();
        } catch (const platform::ProgramExit& exit) {
            EXPECT_EQ(exit.code, 0);
            return true;
        }
        return false;
    }
    bool exitEnds() {
        return ends([this] { mExitCVR(*window); });
    }
    bool saveAndExitEnds() {
        return ends([this] { mSaveAndExitCVR(*window); });
    }
    // The default "unset" tells a value that was never written from a written "0".
    QString placement(const char* name) {
        return gREG_GetString(HKEY_LOCAL_MACHINE, kWindowKey, name, "unset");
    }

    QStringList calls;
    QStringList messages;
    // Pairs of the expected question code and the button to return, used up in the order the
    // questions come.
    std::deque<std::pair<QString, int>> answers;
    QStringList findings;
    QString positionArgument;
    QWidget* activeAtQuestion = nullptr;  // the window a question box would stand over
    int linesWhenChecked = -1;
    int fieldColumn = 0;
    bool updateSucceeds = true;
    bool storeSucceeds = true;
    // Zero is a successful abort; any other value stands for a refusal by the server.
    int32_t abortResult = 0;
    bool dumpSucceeds = true;
    std::function<void()> onStore;
};

// ---- Save ---------------------------------------------------------------------------------------

TEST_F(SaveTest, UnchangedSaveStoresNothingButStillAsksForTheDump) {
    // gbModified is false here, which leaves out the store but neither the structure check nor the
    // dump.
    mSaveCVR(*window);
    EXPECT_EQ(calls, QStringList({"align", "update", "clearOptions", "check", "dump"}));
    // The first pair belongs to align and update, which an exit runs as well. The second pair
    // frames the later part of the save, and qvms0411 stays away when the position check refuses.
    EXPECT_EQ(messages, QStringList({"qvms0408", "qvms0401", "qvms0411", "qvms0401"}));
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
}

TEST_F(SaveTest, ChangedSaveStoresThenDumpsAndClearsTheFlag) {
    gbModified = true;
    // The flag must still be set while the store runs; cleared any earlier, it would be lost when
    // the store fails.
    onStore = [] { EXPECT_TRUE(gbModified); };
    mSaveCVR(*window);
    EXPECT_EQ(calls, QStringList({"align", "update", "clearOptions", "check", "store", "dump"}));
    EXPECT_FALSE(gbModified);
}

// Mode "a" leaves out the structure check but dumps, mode "i" checks but does not dump, and the
// developer switch suppresses the dump in mode "w". The store runs in all three.
TEST_F(SaveTest, AccessModeAndDeveloperSwitchDecideChecksAndDump) {
    struct Case {
        const char* mode;
        bool developerSwitch;
        QStringList calls;
    };
    const Case cases[] = {
        {"a", false, {"align", "update", "clearOptions", "store", "dump"}},
        {"i", false, {"align", "update", "clearOptions", "check", "store"}},
        {"w", true, {"align", "update", "clearOptions", "check", "store"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        calls.clear();
        gsAccessMode = c.mode;
        // Set anew for each case, because the command line is global and a switch from one case
        // would carry over to the next.
        gZINT_SetCommandLine(c.developerSwitch ? gREG_DeveloperSwitch() : QString("zzmod form command line"));
        gbModified = true;
        mSaveCVR(*window);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(gbModified);
    }
}

TEST_F(SaveTest, ModeAAsksNothingAndShowsNoListEvenWithFindings) {
    gsAccessMode = "a";
    // The faked check would report this finding if it were called, and no answer is scripted, so a
    // question would fail the test too.
    findings = {"misplaced"};
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_FALSE(calls.contains("check"));
    EXPECT_EQ(gCVR_MessageList(), nullptr);
    EXPECT_FALSE(gbModified);
}

TEST_F(SaveTest, FindingsAskWhetherToStoreAllTheSame) {
    // No and Cancel both leave the design unstored and the flag set. They differ in
    // mbSaveCancelled, which matters to save-and-exit: on an unchanged design No still ends the
    // program and Cancel does not.
    struct Case {
        int answer;
        bool stored;
        bool cancelled;
    };
    for (const Case& c : {Case{platform::Yes, true, false}, Case{platform::No, false, false},
                          Case{platform::Cancel, false, true}}) {
        SCOPED_TRACE(c.answer);
        calls.clear();
        findings = {"misplaced"};
        gbModified = true;
        answer("qvms0013", c.answer);
        mSaveCVR(*window);
        EXPECT_EQ(calls.contains("store"), c.stored);
        EXPECT_EQ(gbModified, !c.stored);
        EXPECT_EQ(gCVR_SaveState().mbSaveCancelled, c.cancelled);
        // The list stays open whatever the answer, even after Yes has stored the design.
        EXPECT_TRUE(gCVR_SaveState().mbErrorListShown);
        ASSERT_NE(gCVR_MessageList(), nullptr);
        EXPECT_TRUE(gCVR_MessageList()->isVisible());
        EXPECT_EQ(gCVR_MessageList()->lineCount(), 1);  // the earlier run's line was cleared
    }
}

// A box stands over the active window. The question is asked with the main window active, so that it
// stands beside the docked list of the findings it speaks of; the list takes the focus afterwards.
TEST_F(SaveTest, TheQuestionStandsBesideTheListOfFindingsWhichTakesTheFocusAfterIt) {
    window->show();
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    findings = {"misplaced", "overlapping"};
    // The window system activates what the checks showed before the question comes.
    const auto checks = gCVR_SaveServices().checkStructure;
    // Wraps the faked check instead of replacing it, so the call and the findings are still
    // recorded. The wrapper holds a copy of the old entry; calling through the service entry would
    // make it call itself without end.
    gCVR_SaveServices().checkStructure = [checks](const DesignTree& tree, DesignNode root,
                                                  const MessageListAccess& list) {
        const bool passed = checks(tree, root, list);
        QApplication::processEvents();
        return passed;
    };
    answer("qvms0013", platform::No);
    gbModified = true;
    // The save is started by its shortcut, so the window has the focus it would have in real use.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_NE(gCVR_MessageList(), nullptr);
    frm_ModelessErrors& list = *gCVR_MessageList();
    EXPECT_EQ(activeAtQuestion, window.get());
    EXPECT_TRUE(list.isVisible());
    EXPECT_FALSE(list.frameGeometry().intersects(window->frameGeometry())) << "the list is docked beside";
    // The change of the active window arrives as an event, so the queue is worked off before the
    // focus is checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &list);
    EXPECT_TRUE(list.lstErrors()->hasFocus());
}

TEST_F(SaveTest, NextSaveEmptiesTheListAndUnloadsItWhenTheCheckPasses) {
    findings = {"one", "two"};
    answer("qvms0013", platform::No);
    mSaveCVR(*window);
    ASSERT_NE(gCVR_MessageList(), nullptr);
    findings.clear();
    mSaveCVR(*window);
    // Zero shows that the list of the first save was still there but already emptied when the
    // second check began; -1 would mean it had been unloaded before the check.
    EXPECT_EQ(linesWhenChecked, 0);
    EXPECT_EQ(gCVR_MessageList(), nullptr);
    EXPECT_FALSE(gCVR_SaveState().mbErrorListShown);
}

TEST_F(SaveTest, PositionBeyondColumn255StoresNothingAndKeepsTheFlag) {
    // Both values are tried because the refused save must neither set nor clear the flag.
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        calls.clear();
        messages.clear();
        gbModified = modified;
        fieldColumn = 256;
        mSaveCVR(*window);
        EXPECT_FALSE(calls.contains("store"));
        EXPECT_FALSE(calls.contains("dump"));
        EXPECT_EQ(messages, QStringList({"qvms0408", "qvms0401", "qvms0128", "qvms0401"}));
        EXPECT_EQ(positionArgument, "256");
        EXPECT_EQ(gbModified, modified);
    }
    // 255 is the last column that passes: the save goes through and clears the flag, where 256 was
    // refused.
    fieldColumn = 255;
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_FALSE(gbModified);
}

TEST_F(SaveTest, RefusedStructureUpdateStopsTheSave) {
    updateSucceeds = false;
    gbModified = true;
    mSaveCVR(*window);
    // The refusal comes before the option values are cleared and the structure is checked, so
    // neither step appears.
    EXPECT_EQ(calls, QStringList({"align", "update"}));
    EXPECT_TRUE(gbModified);
}

TEST_F(SaveTest, FailedStoreSetsBackWhatItChangedAndTheNextSaveResends) {
    // Makes gaFields long enough for fields 1 and 2 before the references below are taken. It
    // fills in only field 2, which is why field 1 gets its id by hand.
    field(2);
    gaSpecificCommands.resize(2);
    // The checks after each save read through these references, so they rely on the records being
    // set back in place and the vectors not being moved.
    GroupDefinition& inserted = gaGroups[0];
    FieldDefinition& deleted = gaFields[1];
    FieldDefinition& untouched = gaFields[2];
    deleted.lFieldId = 1;
    deleted.bInDatabase = true;
    untouched.bInDatabase = true;
    // A change mark from before the save must survive the failure, or the field's pending change
    // would be forgotten.
    untouched.bChanged = true;
    onStore = [&] {
        // The store inserted the form's group and deleted field 1 before the commit failed.
        inserted.bInDatabase = true;
        deleted.bInDatabase = false;
        gaSpecificCommands[1].bInDatabase = true;
    };
    storeSucceeds = false;
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_EQ(calls, QStringList({"align", "update", "clearOptions", "check", "store", "abort"}));
    EXPECT_TRUE(messages.contains("qvms0217"));
    EXPECT_FALSE(inserted.bInDatabase);
    EXPECT_TRUE(deleted.bInDatabase);
    EXPECT_FALSE(gaSpecificCommands[1].bInDatabase);
    EXPECT_TRUE(untouched.bInDatabase);
    EXPECT_TRUE(untouched.bChanged);
    EXPECT_TRUE(gbModified);

    // A refused abort changes nothing of it: nothing was committed, so the flags are set back all the
    // same; the message comes as well.
    calls.clear();
    messages.clear();
    // The hook is still bound, so the second store flips the same three flags again and the
    // set-back has to work a second time.
    abortResult = 1;
    mSaveCVR(*window);
    EXPECT_TRUE(calls.contains("store"));
    EXPECT_FALSE(inserted.bInDatabase);
    EXPECT_TRUE(deleted.bInDatabase);
    EXPECT_TRUE(messages.contains("qvms0217"));

    storeSucceeds = true;
    // The hook has to go as well, since it would mark field 1 as deleted again in the store that
    // now succeeds.
    onStore = nullptr;
    mSaveCVR(*window);
    EXPECT_FALSE(gbModified);
}

// Every way a save, or the exit or session start that chains one, ends without a store: whatever its
// steps changed of the design (the alignment's positions, the update's order numbers, links, changed
// marks, virtual group and pending reload, the store's record of what exists on the server) is set
// back, each record in its place, while the changes stay unsaved. A store that committed keeps it all,
// and so does the program's end, which leaves no next save.
TEST_F(SaveTest, ASaveThatStoresNothingLeavesTheDesignAsItFoundIt) {
    // The starting values 4 and 10 differ from the 30 and 20 written by the faked steps, so a
    // member that is not set back shows up in the comparison.
    field(1).iFieldXPos = 4;
    field(1).nOmod = 10;
    gaSpecificCommands.resize(2);
    gaSpecificCommands[1].lLinkId = 10;
    int alignedColumn = 30;
    SaveServices& s = gCVR_SaveServices();
    // alignedColumn is captured by reference, so a case can move the field to 256 after the
    // binding is done.
    s.align = [&alignedColumn](const DesignTree&) { gaFields[1].iFieldXPos = int16_t(alignedColumn); };
    s.updateStructure = [this] {
        gaFields[1].nOmod = 20;
        gaFields[1].bChanged = gaFields[1].bChanged308 = true;
        gaSpecificCommands[1].lLinkId = 20;
        gaSpecificCommands[1].bChanged = true;
        // Adds a record instead of changing one, so setting back must also shorten gaGroups to its
        // former length.
        GroupDefinition run;
        run.Grpi = int16_t(gaGroups.size() + 1);
        run.bVirtualGroup = true;
        gaGroups.push_back(run);
        gaFieldOrder.assign(2, FieldOrderEntry{20, 1, 0});
        gbReloadFormCommands = false;
        // The result is returned after the changes were made, so a refused update leaves changes
        // behind as well.
        return updateSucceeds;
    };
    s.store = [this]() -> StoreResult {
        gaFields[1].bInDatabase = gaGroups.back().bInDatabase = true;
        // A hook that throws leaves before gDD_KeepStoredDesign, so the design does not count as
        // stored.
        if (onStore) onStore();
        if (storeSucceeds) gDD_KeepStoredDesign();
        return StoreResult::succeededIf(storeSucceeds);
    };
    // Copies of the prepared design, from which each case starts again whatever the case before it
    // left behind.
    const std::vector<GroupDefinition> groups = gaGroups;
    const std::vector<FieldDefinition> fields = gaFields;
    const std::vector<SpecificCommandDefinition> commands = gaSpecificCommands;
    // Field 1 must still be at this address after each command, which shows that the set-back
    // writes into the existing records; a replaced vector would leave pointers held elsewhere
    // dangling.
    const FieldDefinition* const place = &gaFields[1];

    const auto save = [this] { mSaveCVR(*window); };
    const auto exit = [this] { mExitCVR(*window); };
    const auto startSession = [this] { mnuOSO_Click(*window); };
    const auto fail = [] { throw std::runtime_error("a failure of the store's own"); };
    // arrange changes only switches, findings and answers, never the design, so the snapshot taken
    // before it is still the state the command meets. setBack is false for the two cases that keep
    // what the steps changed.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> command;
        bool setBack = true;
    };
    const Case cases[] = {
        {"the structure update refuses", [this] { updateSucceeds = false; }, save},
        {"No to the structure's findings",
         [this] {
             findings = {"misplaced"};
             answer("qvms0013", platform::No);
         },
         save},
        {"a field beyond the last column", [&alignedColumn] { alignedColumn = 256; }, save},
        {"the store refused", [this] { storeSucceeds = false; }, save},
        {"an exception out of the store", [this, fail] { onStore = fail; }, save},
        {"the exit cancelled", [this] { answer("qvms0003", platform::Cancel); }, exit},
        {"the exit's save refused",
         [this] {
             answer("qvms0003", platform::Yes);
             storeSucceeds = false;
         },
         exit},
        {"the session start cancelled", [this] { answer("qvms0003", platform::Cancel); }, startSession},
        {"an exception out of the session start's save",
         [this, fail] {
             answer("qvms0003", platform::Yes);
             onStore = fail;
         },
         startSession},
        {"a store that committed", [] {}, save, false},
        {"the program's end out of the store", [this] { onStore = [] { throw platform::ProgramExit{3}; }; },
         save, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gaGroups = groups;
        gaFields = fields;
        gaSpecificCommands = commands;
        // One blank order entry and a pending reload, because the faked update replaces the first
        // and clears the second; both must come back.
        gaFieldOrder.assign(1, FieldOrderEntry{});
        gbReloadFormCommands = true;
        alignedColumn = 30;
        updateSucceeds = storeSucceeds = true;
        onStore = nullptr;
        findings.clear();
        gbModified = true;
        const QStringList before = testsupport::designInMemory();
        c.arrange();
        // The exceptions leave the command itself, so the set-back has to happen while the stack
        // unwinds, before control arrives here.
        try {
            c.command();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "a failure of the store's own");
        } catch (const platform::ProgramExit& e) {
            EXPECT_EQ(e.code, 3);
        }
        EXPECT_FALSE(gCVR_SaveState().mbChainedCommand) << "the next save runs every step";
        EXPECT_EQ(&gaFields[1], place);
        const QStringList after = testsupport::designInMemory();
        // The design keeps the aligned column 30, the order number 20 and the server mark. The
        // flag is not checked, since a committed store clears it and the program's end never gets
        // that far.
        if (!c.setBack) {
            EXPECT_EQ(gaFields[1].iFieldXPos, 30);
            EXPECT_EQ(gaFields[1].nOmod, 20);
            EXPECT_EQ(gaSpecificCommands[1].lLinkId, 20);
            EXPECT_TRUE(gaFields[1].bInDatabase);
            continue;
        }
        EXPECT_TRUE(after == before) << testsupport::changedMembers(after, before).toStdString();
        EXPECT_TRUE(gbModified) << "the changes are still unsaved";
    }
}

TEST_F(SaveTest, FailedDumpIsReportedAndTheStoredDataStaysStored) {
    dumpSucceeds = false;
    gbModified = true;
    mSaveCVR(*window);
    EXPECT_EQ(messages, QStringList({"qvms0408", "qvms0401", "qvms0411", "qvms0202", "qvms0401"}));
    // The store had committed before the dump failed, so there is nothing left unsaved and the
    // flag is clear.
    EXPECT_FALSE(gbModified);
}

// ---- Save and exit --------------------------------------------------------------------------------

TEST_F(SaveTest, SaveAndExitEndsAfterAStoreWithoutAskingAgain) {
    gbModified = true;
    EXPECT_TRUE(saveAndExitEnds());
    // align and update appear once although an exit runs them too: the exit chained to the save
    // skips what the save has just done.
    EXPECT_EQ(calls, QStringList({"align", "update", "clearOptions", "check", "store", "dump",
                                  "closeObjectSet", "unloadTableFields", "unload"}));
    EXPECT_FALSE(gCVR_SaveState().mbChainedCommand);
}

TEST_F(SaveTest, SaveAndExitAfterTheStructureQuestion) {
    // Without changes No loses nothing, so the program may end; with changes the flag is still set
    // and the window stays open.
    struct Case {
        bool modified;
        int answer;
        bool ends;
    };
    // No on a design without changes still ends; Cancel always stays.
    for (const Case& c : {Case{false, platform::No, true}, Case{true, platform::No, false},
                          Case{false, platform::Cancel, false}}) {
        SCOPED_TRACE(testing::Message() << c.modified << c.answer);
        gbModified = c.modified;
        findings = {"misplaced"};
        answer("qvms0013", c.answer);
        EXPECT_EQ(saveAndExitEnds(), c.ends);
    }
}

TEST_F(SaveTest, SaveAndExitStaysOpenAfterAFailedStore) {
    storeSucceeds = false;
    gbModified = true;
    EXPECT_FALSE(saveAndExitEnds());
    EXPECT_TRUE(gbModified);
    EXPECT_FALSE(calls.contains("unload"));
}

// ---- Exit -----------------------------------------------------------------------------------------

TEST_F(SaveTest, ExitWithoutChangesRunsThePreludeAndEnds) {
    EXPECT_TRUE(exitEnds());
    // An exit without changes stops after the prelude: it clears no option values, checks no
    // structure, stores nothing and asks for no dump.
    EXPECT_EQ(calls, QStringList({"align", "update", "closeObjectSet", "unloadTableFields", "unload"}));
    EXPECT_EQ(messages, QStringList({"qvms0408", "qvms0401"}));
    EXPECT_NE(placement("WindowWidth"), "unset");
}

TEST_F(SaveTest, ExitAsksAboutUnsavedChanges) {
    struct Case {
        int answer;
        bool storeSucceeds;
        bool ends;
        bool stored;
    };
    // Only a store that fails after Yes, or Cancel, keeps the window open; No ends without a
    // store.
    const Case cases[] = {
        {platform::Yes, true, true, true},
        {platform::Yes, false, false, true},
        {platform::No, true, true, false},
        {platform::Cancel, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << c.storeSucceeds);
        calls.clear();
        gbModified = true;
        storeSucceeds = c.storeSucceeds;
        answer("qvms0003", c.answer);
        EXPECT_EQ(exitEnds(), c.ends);
        EXPECT_EQ(calls.contains("store"), c.stored);
        // The save after Yes skips the prelude the exit has just run.
        EXPECT_EQ(calls.count("align"), 1);
        // The flag falls on both ways that end, No included. A close from code is refused while it
        // is set, so the exit must clear it before it unloads the window.
        EXPECT_EQ(gbModified, !c.ends);
        EXPECT_FALSE(gCVR_SaveState().mbChainedCommand);
    }
}

// Here the refusal sets the flag on a design that had no changes, unlike a refused save, which
// leaves the flag as it was.
TEST_F(SaveTest, ExitWithAFieldBeyondColumn255MarksTheDesignAndStaysOpen) {
    fieldColumn = 256;
    EXPECT_FALSE(exitEnds());
    EXPECT_TRUE(messages.contains("qvms0128"));
    EXPECT_TRUE(gbModified);
    EXPECT_FALSE(calls.contains("store"));
    // Every further close is refused the same way.
    EXPECT_TRUE(mbQueryUnloadCVR(*window, UnloadMode::CloseBox));
    EXPECT_EQ(messages.count("qvms0128"), 2);
}

TEST_F(SaveTest, ExitInReadOnlyModeDropsChangesWithoutAsking) {
    gsAccessMode = "r";
    gbModified = true;
    EXPECT_TRUE(exitEnds());
    // In mode "r" even the prelude is left out, so nothing touches the design and no message
    // comes; the window's placement is still written.
    EXPECT_EQ(calls, QStringList({"closeObjectSet", "unloadTableFields", "unload"}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(placement("WindowState"), "0");
}

TEST_F(SaveTest, UnattendedModesWriteNoPlacement) {
    // Both exits can run on the same window because the faked unload only throws and destroys
    // nothing.
    for (const char* mode : {"a", "i"}) {
        gsAccessMode = mode;
        EXPECT_TRUE(exitEnds());
        EXPECT_EQ(placement("WindowState"), "unset");
    }
}

TEST_F(SaveTest, ExitUnloadsTheMessageListAndRemovesTheServersIconCopies) {
    // The folder is not tmp, so no local file is concerned; the server is still asked to remove
    // "ok", the name less its extension.
    gaIconFiles.push_back(IconFile{"ok", "/nowhere", "ok.gif"});
    findings = {"misplaced"};
    // Answers the save's question only. The exit asks nothing, because the design has no changes
    // and an exit does not run the structure check.
    answer("qvms0013", platform::No);
    mSaveCVR(*window);
    ASSERT_NE(gCVR_MessageList(), nullptr);
    EXPECT_TRUE(exitEnds());
    EXPECT_EQ(gCVR_MessageList(), nullptr);
    EXPECT_TRUE(calls.contains("remove ok"));
}

TEST_F(SaveTest, PlacementKeepsTheLastNormalGeometry) {
    window->show();
    window->setGeometry(100, 120, 800, 600);
    mWriteExitPlacement(*window);
    const QStringList normal{placement("WindowLeft"), placement("WindowTop"), placement("WindowWidth"),
                             placement("WindowHeight")};
    EXPECT_EQ(placement("WindowState"), "0");
    // Maximizing changes the window's actual size, but the four values must stay those of the
    // normal geometry and only the state becomes "2".
    window->showMaximized();
    mWriteExitPlacement(*window);
    EXPECT_EQ(placement("WindowState"), "2");
    EXPECT_EQ(normal, QStringList({placement("WindowLeft"), placement("WindowTop"), placement("WindowWidth"),
                                   placement("WindowHeight")}));
    window->showMinimized();
    mWriteExitPlacement(*window);
    // A minimized window is written with the same state as a normal one, "0".
    EXPECT_EQ(placement("WindowState"), "0");
}

// ---- The close of the main window ------------------------------------------------------------------

TEST_F(SaveTest, CloseRequestsByMode) {
    struct Case {
        UnloadMode mode;
        const char* access;
        bool modified;
        bool refused;
        QStringList messages;
    };
    // A session end is refused with a message and a task manager close without one. A close from
    // code is refused only for unsaved changes, and mode "r" lets even those go.
    const Case cases[] = {
        {UnloadMode::SessionEnd, "w", false, true, {"qvms0110"}},
        {UnloadMode::TaskManager, "w", false, true, {}},
        {UnloadMode::FromCode, "w", false, false, {}},
        {UnloadMode::FromCode, "w", true, true, {}},
        {UnloadMode::FromCode, "r", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        messages.clear();
        gsAccessMode = c.access;
        gbModified = c.modified;
        EXPECT_EQ(mbQueryUnloadCVR(*window, c.mode), c.refused);
        EXPECT_EQ(messages, c.messages);
        EXPECT_FALSE(calls.contains("unload"));
    }
}

TEST_F(SaveTest, CloseBoxRunsTheExit) {
    // With nothing to save the close box ends the program from inside the call, so no result is
    // returned; after Cancel it returns true, which refuses the close.
    EXPECT_TRUE(ends([this] { mbQueryUnloadCVR(*window, UnloadMode::CloseBox); }));
    gbModified = true;
    answer("qvms0003", platform::Cancel);
    EXPECT_TRUE(mbQueryUnloadCVR(*window, UnloadMode::CloseBox));
}

}  // namespace
