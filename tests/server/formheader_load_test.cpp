// The form header on the demo forms through the in-process server: the session, main table, form
// type and script of each kind of form, and the form pick.
#include "../server/zint_testing.h"
#include "lookups_fixture.h"
#include "support/DemoForm.h"

namespace {

using namespace lookupstest;

class FormHeaderLoadTest : public LookupsTest {
  protected:
    void nameForm(const QString& code, const QString& version = "7.0 ", const QString& release = "b ",
                  const QString& customization = "dev ") {
        setDemoFormIdentity();
        gsFormCode = code;
        gsLinkedLanguage = " ";
        gsVersion = version;
        gsRelease = release;
        gsCustomization = customization;
        gsTableName = "";
        giFormType = 0;
        gsAccessMode = "n";
    }
    // A form record of layout qxlmd300 as the zoom hands it back.
    static QString formRecord(const QString& code, const QString& vrc) {
        return "2tcdem" + code.leftJustified(9) + vrc + "2" + QString("Picked").leftJustified(60) + QChar(1);
    }
    void answerZoom(devserver::SessionAnswerKind kind, const QString& value = {}) {
        control(devserver::control::pushSession("qxlmd3500m000", kind, value));
    }
};

TEST_F(FormHeaderLoadTest, EachKindOfDemoForm) {
    struct Case {
        QString code, table;
        int16_t type;
        bool oneView, type4;
    };
    const QList<Case> cases = {
        {"1100m0001", "tcdem001", 1, false, false},  // two views
        {"1200m0001", "tcdem001", 2, true, false},
        {"1300m0001", "tcdem001", 4, true, true},
        {"1400m0001", "", 1, true, false},  // no main table
    };
    for (const Case& c : cases) {
        nameForm(c.code);
        gZGLOB_LoadFormHeader();
        EXPECT_TRUE(gbFormTypeChecked);
        EXPECT_EQ(gsSessionCode, c.code.left(8));
        EXPECT_EQ(gsTableName, c.table) << c.code.toStdString();
        EXPECT_EQ(giFormType, c.type);
        EXPECT_EQ(gZGLOB_IsOneViewForm(), c.oneView);
        EXPECT_EQ(gZGLOB_IsType4Form(), c.type4);
        EXPECT_EQ(gsScriptModule, "dem");
        EXPECT_EQ(gsScriptName, c.code.left(8) + " ");
        EXPECT_EQ(gsSessionVersion, "7.0 ");
        EXPECT_EQ(gsFormLanguage, "2");  // no linked language: the key language
        EXPECT_EQ(gsAccessMode, "n");    // named on the command line: no pick, mode kept
    }
    EXPECT_TRUE(callsOf("start.zarn.session").isEmpty());
    EXPECT_EQ(callsOf("check.form.type").first(),
              R"(check.form.type("2","tc","dem","1100m0001","7.0 ","b ","dev "))");
    EXPECT_TRUE(callsOf("get.session.info")
                    .first()
                    .startsWith(R"(get.session.info("tc","dem","1100m000","7.0 ","b ","dev ",)"));
}

TEST_F(FormHeaderLoadTest, AFormUnknownInItsVersionTakesTheSessionOfAnyVersion) {
    nameForm("1100m0001", "6.1 ", "a ", "std ");
    gsLinkedLanguage = "1";
    gZGLOB_LoadFormHeader();
    EXPECT_FALSE(gbFormTypeChecked);
    EXPECT_TRUE(callsOf("get.session.vrc").first().startsWith(R"(get.session.vrc("tc","dem","1100m000",0,)"));
    EXPECT_EQ(gsSessionVersion, "7.0 ");
    EXPECT_EQ(gsSessionRelease, "b ");
    EXPECT_EQ(gsTableName, "tcdem001");
    EXPECT_EQ(gsScriptName, "1100m000 ");
    EXPECT_EQ(gsFormLanguage, "1");

    // No session at all: the command line's main table and form type stay.
    nameForm("9999m0001");
    gsTableName = "tcdem002";
    giFormType = 5;
    gZGLOB_LoadFormHeader();
    EXPECT_EQ(gsTableName, "tcdem002");
    EXPECT_EQ(giFormType, 5);

    // A failed server call keeps what was there.
    nameForm("1100m0001", "6.1 ", "a ", "std ");
    gsTableName = "tcdem002";
    giFormType = 5;
    gZGLOB_ResetFormHeader();
    failNext("get.session.vrc");
    gZGLOB_LoadFormHeader();
    EXPECT_EQ(giFormType, 5);
    EXPECT_EQ(gsTableName, "tcdem002");
    EXPECT_EQ(gsScriptModule, "");  // as it was: unread
}

// A read of the header that fails (the server's error, or an answer of another shape: a return value that
// is no number or nothing, a reply without its outputs, each told in the call's own box) gives
// nothing: not the form type or the main table the echoed outputs hold, not a "no" that would send the
// header to the session of any version. It is kept, with what the server said, for the design load to
// refuse the design. A "no" (a number other than 0) is an answer, and no failure.
TEST_F(FormHeaderLoadTest, AFailedReadGivesNothingAndIsKeptWithWhatTheServerSaid) {
    using devserver::FaultKind;
    const struct {
        const char* name;
        QString version;  // the form's: "6.1 " is not the demo form's, so the check answers no
        QString function;
        FaultKind kind;
        QString value;
        QString said;  // empty: no failure
        QStringList called;
    } cases[] = {
        {"CheckError",
         "7.0 ",
         "check.form.type",
         FaultKind::Error,
         "7",
         "server error 7",
         {"check.form.type"}},
        {"CheckNoNumber",
         "7.0 ",
         "check.form.type",
         FaultKind::ReturnValue,
         "yes",
         "it returned yes",
         {"check.form.type"}},
        {"InfoError",
         "7.0 ",
         "get.session.info",
         FaultKind::Error,
         "7",
         "server error 7",
         {"check.form.type", "get.session.info"}},
        {"InfoNoNumber",
         "7.0 ",
         "get.session.info",
         FaultKind::ReturnValue,
         "?",
         "it returned ?",
         {"check.form.type", "get.session.info"}},
        // Nothing is no number either, and a session found without its outputs is no session found.
        {"CheckNothing",
         "7.0 ",
         "check.form.type",
         FaultKind::ReturnValue,
         "",
         "it returned nothing",
         {"check.form.type"}},
        {"InfoNothing",
         "7.0 ",
         "get.session.info",
         FaultKind::ReturnValue,
         "",
         "it returned nothing",
         {"check.form.type", "get.session.info"}},
        {"InfoWithoutOutputs",
         "7.0 ",
         "get.session.info",
         FaultKind::ReturnCall,
         "get.session.info()",
         "it returned 0 and handed back get.session.info(), without out-argument 7",
         {"check.form.type", "get.session.info"}},
        {"InfoNo",
         "7.0 ",
         "get.session.info",
         FaultKind::ReturnValue,
         "1",
         "",
         {"check.form.type", "get.session.info"}},
        {"AnyVersionError",
         "6.1 ",
         "get.session.vrc",
         FaultKind::Error,
         "7",
         "server error 7",
         {"check.form.type", "get.session.vrc"}},
        {"AnyVersionNoNumber",
         "6.1 ",
         "get.session.vrc",
         FaultKind::ReturnValue,
         "x",
         "it returned x",
         {"check.form.type", "get.session.vrc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nameForm("1100m0001", c.version);
        gsTableName = "tcdem002";
        giFormType = 5;
        gZGLOB_ResetFormHeader();
        calls.clear();
        control(devserver::control::addFault(c.function, 1, c.kind, c.value));
        if (c.said.startsWith("it returned"))
            dialogs().expectBoxContaining("The server's answer to " + c.function + " is no answer: " + c.said,
                                          platform::Ok);
        gZGLOB_LoadFormHeader();
        dialogs().verifyAllShown();
        control(devserver::control::clearFaults());
        // Neither the echoed blanks nor the form type sent back: what the command line gave stays, and
        // the session's data stays unread.
        EXPECT_EQ(giFormType, 5);
        EXPECT_EQ(gsTableName, "tcdem002");
        EXPECT_EQ(gsScriptModule, "");
        EXPECT_EQ(gsMainTablePackage, "");
        QStringList called;
        for (const QString& call : calls) called << call.section('(', 0, 0);
        EXPECT_EQ(called, c.called);
        const std::optional<DesignReadFailure>& failure = gZGLOB_FormHeaderReadFailure();
        if (c.said.isEmpty()) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->call, c.function);
        EXPECT_EQ(failure->said, c.said);
    }
    // The next load reads afresh.
    nameForm("1100m0001");
    gZGLOB_LoadFormHeader();
    EXPECT_FALSE(gZGLOB_FormHeaderReadFailure());
    EXPECT_EQ(giFormType, 1);
}

TEST_F(FormHeaderLoadTest, SessionCodeIsTheFormCodeWithoutItsLastCharacter) {
    for (const auto& [code, session] :
         QList<QPair<QString, QString>>{{"1100m0001", "1100m000"}, {"ab12x", "ab12    "}, {"", "        "}}) {
        nameForm(code);
        gZGLOB_LoadFormHeader();
        EXPECT_EQ(gsSessionCode, session);
    }
}

TEST_F(FormHeaderLoadTest, APickedFormOpensReadOnlyUnlessItIsADevelopmentVersion) {
    struct Case {
        QString code, vrc, mode;
    };
    for (const Case& c : {Case{"1600m0001", "6.1 a std ", "r"}, Case{"1100m0001", "7.0 b dev ", " "}}) {
        nameForm("");
        gsModule = "   ";
        calls.clear();
        answerZoom(devserver::SessionAnswerKind::Record, formRecord(c.code, c.vrc));
        gZGLOB_LoadFormHeader();
        EXPECT_EQ(gsFormCode, c.code);
        EXPECT_EQ(gsModule, "dem");
        EXPECT_EQ(gsFormDescription, "Picked");
        EXPECT_EQ(gsLinkedLanguage, "2");
        EXPECT_EQ(gsUserLanguage, "2");
        EXPECT_EQ(gsAccessMode, c.mode);
        EXPECT_EQ(gsVersion + gsRelease + gsCustomization, c.vrc);
        EXPECT_TRUE(gbFormTypeChecked);
        const QStringList zoom = callsOf("start.zarn.session");
        ASSERT_EQ(zoom.size(), 1);
        EXPECT_TRUE(zoom[0].startsWith(
            R"(start.zarn.session("qxlmd3500m000","qxlmd300","2qxzzzpemmo1d  7.0 b dev ",0,)"
            R"("clan ,cpac,cmod ,cfrm ,vers ,rele ,cust ,lanl ,desc",")"))
            << zoom[0].toStdString();
    }
    EXPECT_EQ(gsTableName, "tcdem001");
}

TEST_F(FormHeaderLoadTest, NothingPickedAsksAgainAndNoEndsTheProgram) {
    nameForm("");
    gsModule = "   ";
    answerZoom(devserver::SessionAnswerKind::Cancel);
    // A quote in the picked identity is refused like no pick at all.
    answerZoom(devserver::SessionAnswerKind::Record, formRecord("11\"0m0001", "7.0 b dev "));
    dialogs()
        .expectBox("You didn't select a form; Do you want to select another?", 4 + 48, "Calvoro",
                   platform::Yes)
        .expectBox("The picked form cannot be used: its form code holds a quote or a control character.", 16,
                   "Calvoro", platform::Ok)
        .expectBox("You didn't select a form; Do you want to select another?", 4 + 48, "Calvoro",
                   platform::No);
    EXPECT_EQ(zinttest::exitCodeOf([] { gZGLOB_LoadFormHeader(); }), 0);
    EXPECT_EQ(callsOf("start.zarn.session").size(), 2);
    EXPECT_TRUE(callsOf("check.form.type").isEmpty());
}

TEST_F(FormHeaderLoadTest, TheFormKeyGoesIntoItsColumnsAndKeepsTheRest) {
    nameForm("1100m0001");
    QString record;
    gZGLOB_SetFormKeyInBuf(record);
    EXPECT_EQ(record, "2tcdem1100m00017.0 b dev ");
    record = QString(30, 'x');
    gsFormCode = "12";
    gZGLOB_SetFormKeyInBuf(record);
    EXPECT_EQ(record, "2tcdem12       7.0 b dev xxxxx");
}

}  // namespace
