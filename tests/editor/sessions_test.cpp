// The runtime start and the tools sessions through their menu items, against the stand-in server's
// sessions (unscripted, a session answers as cancelled); what the server was asked is read from its
// journal.
#include <vector>

#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_Calvoro_Sessions.h"
#include "editor/picker_fixture.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

// The number after the three leading strings is what tells the two starts apart: 1 from mnuOSO, 0
// from Ctrl+F4. The code is the demo form's, 1100m0001, without its last character and with tc and
// dem in front.
const QString kRuntimeSO = R"(start.zarn.session("tcdem1100m000","","",1,"","",""))";
const QString kRuntimeMO = R"(start.zarn.session("tcdem1100m000","","",0,"","",""))";

class SessionsTest : public PickerWindowTest {
  protected:
    // The journal and the messages are emptied only after the form is open, so the calls and boxes
    // of the opening itself are not counted in a test's exact comparisons.
    void openForm(const QString& commandLine = kTwoViewForm) {
        open(commandLine);
        resetJournal();
        messages.clear();
        // What the windows went through while a session ran.
        gEXT_SetMainWindowEnabler([this](bool enabled) {
            // The recorder stands in for the real switch, so it must still enable and disable the
            // window itself, or the later checks of isEnabled would prove nothing.
            enabling.push_back(enabled);
            window->setEnabled(enabled);
        });
    }
    // A failed ASSERT here leaves only this helper, not the calling test: the item is then not
    // triggered, and the caller's own checks still run. Events are processed before returning, so
    // work posted by the handler is done when the caller looks.
    void run(Command item) {
        QAction* action = window->item(item);
        ASSERT_TRUE(action->isEnabled()) << commandName(item);
        action->trigger();
        QApplication::processEvents();
    }
    QStringList sessions() { return callsTo("start.zarn.session"); }

    // A std::vector: comparing two empty QList<bool> hands memcmp a null pointer.
    std::vector<bool> enabling;
};

// --- the runtime start ---------------------------------------------------------------------------

TEST_F(SessionsTest, StartSingleAndMultiOccurrenceOfASavedForm) {
    openForm();
    ASSERT_FALSE(gbModified);
    run("mnuOSO");
    EXPECT_EQ(sessions(), QStringList{kRuntimeSO});
    EXPECT_EQ(callsTo("check.runtime.form.vrc"),
              QStringList{R"(check.runtime.form.vrc("tcdem1100m000","7.0 ","b ","dev "))"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_TRUE(enabling.empty()) << "the windows stay on for the runtime";
    // Without this reset the list compared below would still hold the single-occurrence call as
    // well.
    resetJournal();
    QTest::keyClick(window->tvwGroups(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(sessions(), QStringList{kRuntimeMO});
}

// Unsaved changes are offered for saving: Yes saves first, No starts with them still unsaved,
// Cancel and a failed save start nothing.
TEST_F(SessionsTest, UnsavedChangesAreAskedAbout) {
    struct Case {
        const char* name;
        int answer;
        bool storeFails;
        bool started;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {"yes", platform::Yes, false, true, false},
        {"yes, the save fails", platform::Yes, true, false, true},
        {"no", platform::No, false, true, true},
        {"cancel", platform::Cancel, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openForm();
        // A form just opened counts as unmodified, so the flag is set by hand, and only after
        // openForm.
        gbModified = true;
        // Only boxes of kind 0 get the case's answer; a box of another kind that follows is
        // answered Ok, so it cannot change which path the case takes.
        answer = [&](int kind, int) { return kind == 0 ? c.answer : int(platform::Ok); };
        if (c.storeFails) gCVR_SaveServices().store = [] { return StoreResult::failed(); };
        run("mnuOSO");
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0], "0/3");
        EXPECT_EQ(sessions().size(), c.started ? 1 : 0);
        EXPECT_EQ(gbModified, c.modifiedAfter);
    }
}

// The position check is replaced by one that fails, so the demo form needs no field that is really
// out of range. The flag was not set beforehand: the refused start is what turns it on.
TEST_F(SessionsTest, AFieldBeyondColumn255StartsNothingAndMarksTheDesignModified) {
    openForm();
    gCVR_SaveServices().checkFieldPositions = [] { return false; };
    run("mnuOSO");
    EXPECT_TRUE(sessions().isEmpty());
    EXPECT_TRUE(gbModified);
    EXPECT_FALSE(messages.contains("0/3")) << "no question once the start is refused";
}

TEST_F(SessionsTest, ReadOnlyStartsAtOnceWithoutAlignmentOrQuestion) {
    openForm(QString(kTwoViewForm).replace(" 1n,", " 1r,"));
    // Guards the replacement above, which would silently change nothing if the line did not
    // contain the pattern, and the test would then run in an editing window.
    ASSERT_EQ(gsAccessMode, "r");
    // With changes pending an editing window would ask 0/3, so the absence of messages below shows
    // that read-only mode skips the question.
    gbModified = true;
    bool aligned = false;
    gCVR_SaveServices().align = [&](const DesignTree&) { aligned = true; };
    run("mnuOSO");
    EXPECT_FALSE(aligned);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(sessions(), QStringList{kRuntimeSO});
}

// A runtime form the server does not know by this version: the warning, then the start all the same.
TEST_F(SessionsTest, AFailedVersionCheckWarnsAndStartsAllTheSame) {
    openForm();
    control(
        devserver::control::addFault("check.runtime.form.vrc", 1, devserver::FaultKind::ReturnValue, "0"));
    run("mnuOSO");
    EXPECT_EQ(messages, QStringList{"2/31"});
    EXPECT_EQ(sessions(), QStringList{kRuntimeSO});
}

// Needs no open form, as the code is built from three globals. Trailing blanks go before the last
// character does: "1100m0001 " gives 1100m000, not 1100m0001. A code of one character or none
// leaves just the package and module.
TEST_F(SessionsTest, TheSessionCodeDropsTheLastCharacterOfTheFormCode) {
    gsPackage = "tc";
    gsModule = "dem";
    struct Case {
        const char* formCode;
        const char* code;
    };
    for (const Case& c : {Case{"1100m0001", "tcdem1100m000"}, Case{"1100m0001 ", "tcdem1100m000"},
                          Case{"x", "tcdem"}, Case{"", "tcdem"}}) {
        gsFormCode = c.formCode;
        EXPECT_EQ(gCVR_RuntimeSessionCode(), c.code) << c.formCode;
    }
}

// --- the tools sessions ----------------------------------------------------------------------------

TEST_F(SessionsTest, EachToolsEntryOpensItsSessionOnTheEditedForm) {
    // Both keys are fixed-width, so their blanks count: 13 characters of session code, then 4, 2
    // and 4 for "7.0 ", "b " and "dev " make 23. The form key puts the language 2 in front and
    // keeps the whole form code, 1 + 14 + 10 = 25. The size checks catch a lost blank before it
    // shows up as six failed calls.
    const QString session = "tcdem1100m0007.0 b dev ";  // qxlmd200_1: the form's session
    const QString form = "2tcdem1100m00017.0 b dev ";   // qxlmd300_1: the form in its language
    ASSERT_EQ(session.size(), 23);
    ASSERT_EQ(form.size(), 25);
    struct Case {
        Command item;
        QString call;
        bool disables;
    };
    // The second argument decides which key follows: qxlmd200 takes the session key, qxlmd300 the
    // form key, and qxlmd420 is sent with an empty one. Only mnu_Tses passes a last argument, "2".
    const Case cases[] = {
        {"mnu_Tprs", R"(start.zarn.session("qxlmd2530m000","qxlmd200",")" + session + R"(",0,"","",""))",
         false},
        {"mnu_Tdal", R"(start.zarn.session("qxlmd2530m000","qxlmd420","",0,"","",""))", false},
        {"mnu_Tstc", R"(start.zarn.session("qxlmd3110s000","qxlmd300",")" + form + R"(",0,"","",""))", true},
        {"mnu_Tcmd", R"(start.zarn.session("qxlmd3518m000","qxlmd300",")" + form + R"(",0,"","",""))", false},
        {"mnu_Tses", R"(start.zarn.session("qxlmd2100s000","qxlmd200",")" + session + R"(",0,"","","2"))",
         true},
        {"mnu_Tind", R"(start.zarn.session("qxlmd2101s000","qxlmd200",")" + session + R"(",0,"","",""))",
         true},
    };
    openForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(commandName(c.item));
        resetJournal();
        enabling.clear();
        run(c.item);
        EXPECT_EQ(sessions(), QStringList{c.call});
        // The order matters as well as the count: off before the session, on after it. An entry
        // that does not disable must not touch the switch at all.
        EXPECT_EQ(enabling, (c.disables ? std::vector<bool>{false, true} : std::vector<bool>{}));
        EXPECT_TRUE(window->isEnabled());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_FALSE(window->item("mnu_Tvtd")->isVisible());
    // The form data entry is there only while the form's type has not been checked.
    EXPECT_FALSE(window->item("mnu_Tfrm")->isVisible());
    // The flag is changed behind the window's back, so the menu entries have to be worked out
    // again before the form data entry can be run.
    gbFormTypeChecked = false;
    window->mSetFormDataCommands();
    resetJournal();
    enabling.clear();
    run("mnu_Tfrm");
    EXPECT_EQ(sessions(),
              QStringList{R"(start.zarn.session("qxlmd3100s000","qxlmd300",")" + form + R"(",0,"","",""))"});
    EXPECT_EQ(enabling, (std::vector<bool>{false, true}));
}

// Three runs of the same entry: the first call fails and leaves the version empty, the second asks
// again and fills it, the third finds it known and does not ask.
TEST_F(SessionsTest, TheDalEntryAsksForTheMainTablesVersionUntilItIsKnown) {
    openForm();
    gsMainTableVersion.clear();  // nothing has listed the main table yet
    // The fault is used up by one call, which is why the second run gets a real answer.
    control(devserver::control::addFault("get.table.vrc", 1, devserver::FaultKind::Error, "5"));
    answer = [](int, int) { return int(platform::Ok); };
    run("mnu_Tdal");
    EXPECT_EQ(callsTo("get.table.vrc").size(), 1);
    EXPECT_TRUE(gsMainTableVersion.isEmpty()) << "a failed call fills nothing";
    EXPECT_EQ(sessions().size(), 1) << "the session starts all the same";
    resetJournal();
    run("mnu_Tdal");
    // The last three arguments are blanks of widths 4, 2 and 4, the same as those of "7.0 ", "b "
    // and "dev ".
    EXPECT_EQ(callsTo("get.table.vrc"),
              QStringList{R"(get.table.vrc("tc","dem","001",0,"    ","  ","    "))"});
    EXPECT_EQ(gsMainTableVersion.trimmed(), "7.0");
    resetJournal();
    run("mnu_Tdal");
    EXPECT_TRUE(callsTo("get.table.vrc").isEmpty());
}

TEST_F(SessionsTest, TheFormCommandsAreReadAgainAfterTheirSessionWhateverItDid) {
    openForm();
    gbReloadFormCommands = false;
    run("mnu_Tcmd");  // unscripted: the session is cancelled
    EXPECT_TRUE(gbReloadFormCommands);
}

TEST_F(SessionsTest, TheViewScriptOpensTheScriptEditorOnTheFormsScript) {
    openForm();
    // With an empty module the expected call below would be built from nothing and could match a
    // call that names no script.
    ASSERT_FALSE(gsScriptModule.trimmed().isEmpty());
    run("mnu_Tscr");
    EXPECT_EQ(callsTo("ext.edit.script"),
              QStringList{QString(R"(ext.edit.script("tc","%1","%2"))").arg(gsScriptModule, gsScriptName)});
    EXPECT_TRUE(sessions().isEmpty());
}

}  // namespace
