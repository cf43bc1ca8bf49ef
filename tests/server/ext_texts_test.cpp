/*
 * Checks the text wrappers (messages, labels, questions, domains and enum sets) from both sides.
 * With the recording automation a test sets the reply first, calls a wrapper, then compares the
 * call text sent and the outputs read back. With the in-process demo server the same wrappers run
 * against real answers from a test database. Messages raised on the way collect in a list the
 * fixture owns, so a test can also prove that nothing was reported.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"
#include "support/TestDatabase.h"

namespace {

class ExtTextsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // gEXT_GetMessage takes no language from its caller, so the "2" expected in its call text
        // comes from here.
        gsUserLanguage = "2";
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                // Both texts go into one arg call, so a percent sign inside a call text is not
                // mistaken for the place of the next argument.
                shown << QString("%1/%2 %3 %4").arg(kind).arg(code).arg(a1, a2);
                return 1;
            });
    }
    void TearDown() override {
        gZINT_ResetState();
        PlatformTest::TearDown();
    }
    fake::AutomationScript& recording() {
        // The tests go on changing the script after this, so replies and errors can differ from
        // one call to the next.
        fake::installRecordingAutomation(script);
        return script;
    }
    devserver::Engine& demoServer() {
        auto object = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true});
        // The engine is fetched before the move, because object is null afterwards.
        devserver::Engine& engine = *object->engine();
        goZarnObject = std::move(object);
        return engine;
    }
    QStringList shown;
    fake::AutomationScript script;
    TestDatabase db;
};

// The blank text sent as placeholder for messages and questions; a reply such as "Ready" comes
// back padded to the same 132 characters.
const QString kMess = QString(132, ' ');

// The last call as "<library> <call text>".
QString sent(const fake::AutomationScript& server) {
    // Needs at least one recorded call, since last() may not be used on an empty list.
    return server.libraries.last() + " " + server.calls.last();
}

TEST_F(ExtTextsTest, EachWrapperSendsItsCallTextAndReadsItsOutArguments) {
    fake::AutomationScript& server = recording();
    const QString lib = "oqxdllextint ";

    // The reply is the whole call text with its out-arguments filled in; the wrapper picks the
    // message from the third one.
    server.returnCall = R"(get.message("qxqvms0401","2","Ready   "))";
    QString text = "unchanged";
    gEXT_GetMessage("qxqvms0401", text);
    EXPECT_EQ(sent(server), lib + R"(get.message("qxqvms0401","2",")" + kMess + R"("))");
    EXPECT_EQ(text, "Ready   ");

    // A quote inside an argument is doubled, so this reply carries Say ""hi"" and the label
    // wrapper hands back Say "hi".
    server.returnCall = R"(get.label("2","qx","x",")"
                        "Say \"\"hi\"\""
                        R"(",20,2,1,0,1))";
    server.returnValue = "0";
    // Length and height go both ways: 10 and 1 are sent, 20 and 2 come back from the reply.
    int16_t length = 10, height = 1;
    EXPECT_EQ(gEXT_GetLabel("qx", "x", "2", text, length, height, 0, 1), 0);
    EXPECT_EQ(sent(server), lib + R"(get.label("2","qx","x",")" + QString(70, ' ') + R"(",10,1,1,0,1))");
    EXPECT_EQ(text, "Say \"hi\"");  // label texts are collapsed
    EXPECT_EQ(length, 20);
    EXPECT_EQ(height, 2);

    // The label reply is still set, so a call sent by mistake would raise the count and fill the
    // text again.
    const qsizetype sentBefore = server.calls.size();
    length = 0;
    EXPECT_EQ(gEXT_GetLabel("qx", "x", "2", text, length, height, 0, 1), 0);
    EXPECT_EQ(server.calls.size(), sentBefore);  // length 0 asks nothing
    EXPECT_TRUE(text.isEmpty());

    // The question code q" must go out with its quote doubled. The three blank arguments after the
    // 2 are filled by the server, but the caller receives only the question text.
    server.returnCall = R"(get.question.vrc("2","qx","q""",2,"7.0 ","b ","std ","Go on? ""x"""))";
    server.returnValue = "0";
    EXPECT_TRUE(gEXT_GetQuestionVrc("qx", "q\"", 2, text));
    EXPECT_EQ(sent(server),
              lib + R"(get.question.vrc("2","qx","q""",2,"    ","  ","    ",")" + kMess + R"("))");
    EXPECT_EQ(text, R"(Go on? ""x"")");  // question texts are not collapsed

    for (const QString& function : {QString("get.domains"), QString("get.enum.set")}) {
        server.returnCall = function + R"(("reply"))";
        server.returnValue = "0";
        // One buffer serves as request and reply: its content is sent as the only argument and is
        // then overwritten.
        QString buffer = "ask";
        EXPECT_TRUE(function == "get.domains" ? gEXT_GetDomains(buffer) : gEXT_GetEnumSet(buffer));
        EXPECT_EQ(sent(server), lib + function + R"(("ask"))");
        EXPECT_EQ(buffer, "reply");
    }
    // A number other than 0 is a valid "no": the wrapper returns false and no message is raised.
    server.returnValue = "3";
    QString buffer = "ask";
    EXPECT_FALSE(gEXT_GetDomains(buffer));  // a return value other than 0
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(ExtTextsTest, AFailedCallLeavesEveryOutputAsItWas) {
    fake::AutomationScript& server = recording();
    // The error stays set for the whole test, so the four calls below give four messages, one
    // each.
    server.zarnError = 5;
    QString text = "kept";
    int16_t length = 60, height = 1;
    gEXT_GetMessage("qxqvms0401", text);
    EXPECT_EQ(gEXT_GetLabel("qx", "x", "2", text, length, height, 1, 11), kLabelCallFailed);
    EXPECT_FALSE(gEXT_GetQuestionVrc("qx", "qvms0003", 2, text));
    QString buffer = "request";
    EXPECT_FALSE(gEXT_GetEnumSet(buffer));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(buffer, "request");
    EXPECT_EQ(length, 60);
    EXPECT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown.first().startsWith("3/3 get.message(")) << shown.first().toStdString();
}

// A text's call answered with a return value that is no number says nothing on whether the server has
// the text: it is told as a failed call naming the function and the answer, never taken for a missing text.
TEST_F(ExtTextsTest, AnAnswerThatIsNoNumberIsToldAsAFailedCall) {
    fake::AutomationScript& server = recording();
    server.returnValue = "busy";
    struct Case {
        const char* function;
        const char* returnCall;
        std::function<bool()> missingOrFound;  // true when the wrapper took the answer for one
    };
    const Case cases[] = {
        {"get.label", R"(get.label("2","qx","x","Text",20,1,1,0,1))",
         [] {
             QString text;
             int16_t length = 20, height = 1;
             // Found is 0 and missing is 1, so any result from 0 up would mean the answer was
             // accepted; a failed call has to be negative.
             return gEXT_GetLabel("qx", "x", "2", text, length, height, 0, 1) >= 0;
         }},
        {"get.group.labels", R"(get.group.labels("2","tc","x",40,"Frame","Tab"))",
         [] {
             QString frame, tab;
             return gEXT_LookUpGroupLabels("tc", "x", frame, tab) >= 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        server.returnCall = c.returnCall;
        // The box has to be announced before the call that raises it.
        dialogs().expectBoxContaining(QString("The server's answer to ") + c.function +
                                          " is no answer: it returned busy, where a whole",
                                      platform::Ok);
        EXPECT_FALSE(c.missingOrFound());
        dialogs().verifyAllShown();
    }
    // This wrapper returns only true or false, so the box is what tells a failed call from a
    // missing question.
    server.returnCall = R"(get.question.vrc("2","qx","q",2,"7.0 ","b ","std ","Go on?"))";
    dialogs().expectBoxContaining("The server's answer to get.question.vrc is no answer: it returned busy",
                                  platform::Ok);
    QString text;
    EXPECT_FALSE(gEXT_GetQuestionVrc("qx", "q", 2, text));
    dialogs().verifyAllShown();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(ExtTextsTest, TheDemoServerAnswersTextsAndReportsWhatItDoesNotHave) {
    demoServer();
    QString text;
    gEXT_GetMessage("qxqvms0401", text);
    EXPECT_EQ(text, "Ready" + QString(127, ' '));
    gEXT_GetMessage("qxqvms9999", text);
    // For an unknown message the text is the code padded to 15 columns, followed by question
    // marks.
    EXPECT_EQ(text.left(25), "qxqvms9999     ??????????");

    int16_t length = 20, height = 1;
    EXPECT_EQ(gEXT_GetLabel("qx", "qzfrm.NoSuchLabel", "2", text, length, height, 0, 1), 1);
    // A size the label has no variant of is answered by the variant the label sets give for it, here
    // its only one, with that variant's size.
    EXPECT_EQ(gEXT_GetLabel("qx", "qzfrm.DelGroup", "2", text, length, height, 0, 1), 0);
    EXPECT_EQ(text.trimmed(), "Delete Group");
    EXPECT_EQ(length, 60);
    EXPECT_EQ(height, 1);
    // Emptied so that the match below cannot be left over from the call before. The length is now
    // 60, as that call returned it, and the blanks after the label name must not matter.
    text.clear();
    EXPECT_EQ(gEXT_GetLabel("qx", "qzfrm.DelGroup   ", "2", text, length, height, 1, 11), 0);
    EXPECT_EQ(text.trimmed(), "Delete Group");

    EXPECT_TRUE(gEXT_GetQuestionVrc("qx", "qvms0003", 2, text));
    EXPECT_EQ(text.trimmed(), "The form has been changed. Save the changes?");
    // The text still holds the question found above, so getting blanks back shows that a "not
    // found" overwrites it, whereas a failed call keeps it.
    EXPECT_FALSE(gEXT_GetQuestionVrc("qx", "qvms9999", 2, text));
    EXPECT_EQ(text, kMess);  // answered, not found: the placeholder comes back
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(ExtTextsTest, TheDemoServerFillsTheDictionarySets) {
    devserver::Engine& engine = demoServer();
    // Each domain takes a record of 63 columns, so two make 126 and the second starts at offset
    // 63.
    QString domains = QString("tcstat").leftJustified(63) + QString("tcnothing").leftJustified(63);
    ASSERT_TRUE(gEXT_GetDomains(domains));
    ASSERT_EQ(domains.size(), 126);
    // The data type ends in column 16, here 7, and the check box digit 2 follows in column 17.
    EXPECT_EQ(domains.left(17), "tcstat         72");    // pacd, dtyp, chkb (2: no check box)
    EXPECT_EQ(domains.mid(60, 3), "  3");                // ncns
    EXPECT_EQ(domains.mid(63, 16), "tcnothing     -1");  // unknown: data type -1

    // A request is a head of 17 columns plus 60 for each constant wanted: four for tcstat, none
    // for tcyeno. In the reply each description ends with character 1 instead of filling its 60
    // columns.
    QString enums = QString("tcstat").leftJustified(17 + 4 * 60) + QString("tcyeno").leftJustified(17);
    ASSERT_TRUE(gEXT_GetEnumSet(enums));
    const QChar end(1);
    EXPECT_TRUE(enums.startsWith("tcstat          0   1open           Open" + QString(end) +
                                 "   2blocked        Blocked" + end))
        << enums.toStdString();
    EXPECT_TRUE(enums.contains(QString(end) + "    " + QString(15, ' ') + end + "tcyeno" + QString(10, ' ') +
                               "1"));  // 4th asked, none there

    // Added only now, because the fault hits the next get.domains call and the one above had to
    // succeed.
    engine.execute(devserver::library::kControl,
                   devserver::control::addFault("get.domains", 1, devserver::FaultKind::Error, "8"));
    QString request = "tcstat";
    EXPECT_FALSE(gEXT_GetDomains(request));
    EXPECT_EQ(request, "tcstat");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), R"(3/3 get.domains("tcstat")  8)");
}

}  // namespace
