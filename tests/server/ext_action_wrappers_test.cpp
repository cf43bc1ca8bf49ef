/*
 * Runs the action wrappers against a recording automation object in place of the server. A test
 * sets returnValue, returnCall or zarnError on it, runs a wrapper and compares the recorded call
 * text and library, the result and the out-arguments. returnValue feeds the wrapper's result,
 * while returnCall is the call text as handed back, from which the out-arguments are taken. Server
 * errors arrive in messages through the message handler; refusals and unusable answers appear as
 * boxes, which a test announces to dialogs() before the call. A setting made for one answer has to
 * be replaced before the next.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/DemoForm.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"

namespace {

// Gives each test a fresh recording server and an empty message list. The handler installed in
// SetUp captures this fixture, so TearDown has to take it out again before the fixture is
// destroyed.
class ExtActionTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gEXT_ResetActionState();
        gZGLOB_InitTableLayouts();
        // Starts from an answer of "0" with no error number set; a test that needs another answer
        // sets it before its call.
        server.returnValue = "0";
        fake::installRecordingAutomation(server);
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString&, const QString&) {
                // Keeps the kind, the code and the first argument as one text. The tests here
                // compare how many messages came or that there were none, so one entry per
                // reported message is what matters.
                messages << QStringLiteral("%1/%2 %3").arg(kind).arg(code).arg(a1);
                return platform::Ok;
            });
        setDemoFormIdentity();
        setDemoFormScript();
    }
    void TearDown() override {
        gEXT_ResetActionState();
        gZINT_ResetState();
        gGLOB_SetMessageHandler(nullptr);
        PlatformTest::TearDown();
    }
    // The server answers the next call with a server error number.
    void failNext() { server.zarnError = 1234; }

    fake::AutomationScript server;
    QStringList messages;
};

const QString kExt = "oqxdllextint";
const QString kLabels = "oqxdlllabels";
QString spaces(int n) {
    return QString(n, ' ');
}

}  // namespace

TEST_F(ExtActionTest, EveryWrapperWritesItsCallTextCharacterForCharacter) {
    // One wrapper call with the library and call text it must produce. run throws the wrapper's
    // result away, as results are compared in the next test.
    struct Case {
        std::function<void()> run;
        QString library;
        QString call;
        // Most cases do with "0". The zarn.format cases bring a number above 0, because with a
        // format or lengths given an answer of 0 counts as no answer and would raise a box.
        QString returnValue = "0";
    };
    const QList<Case> cases = {
        {[] {
             // The record goes out behind the field list, as the argument before the last. The
             // true after the field list is not part of the call text: it decides whether the
             // windows are disabled during the call.
             QString record = spaces(14);
             gEXT_StartSession("qxlmd4500m000", "qxlmd400", "tcstat        ", record, 0, "cpac ,cdom", true,
                               "");
         },
         kExt,
         R"(start.zarn.session("qxlmd4500m000","qxlmd400","tcstat        ",0,"cpac ,cdom","              ",""))"},
        {[] {
             // An empty record goes out as an empty text; nothing is padded to a width here.
             QString record;
             gEXT_StartSession("tcdem1100m000", "", "", record, 1, "", false, "2");
         },
         kExt, R"(start.zarn.session("tcdem1100m000","","",1,"","","2"))"},
        {[] { gEXT_DumpForm(); }, kExt, R"(ext.dump.form("tc","dem","1100m0001","2","7.0 ","b ","dev "))"},
        {[] { gEXT_EditScript(); }, kExt, R"(ext.edit.script("tc","dem","1100m000 "))"},
        {[] { gEXT_CheckRuntimeFormVrc("tcdem1100m000", "7.0 ", "b ", "dev "); }, kExt,
         R"(check.runtime.form.vrc("tcdem1100m000","7.0 ","b ","dev "))"},
        {[] { (void)gEXT_AskFormatValue(4, "ZZZ9.99", 0, 0); }, kExt, R"(zarn.format(4,"ZZZ9.99",0,0))", "7"},
        {[] { (void)gEXT_AskFormatValue(-1, "", 12, -3); }, kExt, R"(zarn.format(-1,"",12,-3))", "12"},
        {[] { gEXT_CompSeak("Item \"code\""); }, kLabels, R"(comp.seak("Item ""code"""))"},
        {[] {
             // Both sizes are sent with the values the caller holds, so they are set to 0 to give
             // a fixed text.
             int16_t height = 0, length = 0;
             gEXT_CompLabelDims("Item", height, length);
         },
         kLabels, R"(comp.label.dims("Item",0,0))"},
        {[] {
             // The wrapper takes 2 before 30 but the call carries 30 before 2. Swapping them on
             // either side would still compile, since both are numbers.
             gEXT_InsertTable140("2", "tc", "tcitem.new", 2, 30, "6.1 ", "a ", "std ", "New item", "NEWITEM");
         },
         kExt, R"(insert.qxlmd140("2","tc","tcitem.new",30,2,"6.1 ","a ","std ","New item","NEWITEM"))"},
        {[] {
             // The text is already 70 characters wide, 4 + 66, and goes out as it is. The empty
             // code is filled up to 17 blanks, and the height of 0 is sent before the length of
             // 70, against the order of the parameters.
             QString text = "Item" + spaces(66), code;
             int16_t length = 70, height = 0, found = 0;
             gEXT_SearchExistingLabels("2", "tc", text, code, length, height, found);
         },
         kLabels,
         "search.existing.labels(\"2\",\"tc\",\"Item" + spaces(66) + "\",\"" + spaces(17) + "\",0,70,0)"},
        {[] { gEXT_ReadTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.item"); }, kExt,
         R"(read.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.item"))"},
        {[] { gEXT_WriteTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.item"); },
         kExt, R"(write.tech.doc("2","tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.item"))"},
        {[] { gEXT_TechDocExists("tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.item"); }, kExt,
         R"(check.tech.doc.exists("tc","dem","1100m0001","7.0 ","b ","dev ","tcdem001.item"))"},
        {[] { gEXT_UpdateTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 6, true, "", "1"); },
         kExt, R"(update.qxlmd302.hulm("2","tc","dem","1100m0001","7.0 ","b ","dev ",6,1,"","1"))"},
        {[] {
             // The flag is sent as a number, 1 for true as in the case above and 2 for false here,
             // never as 0. The quote within a"b is doubled so that it does not end the argument.
             gEXT_InsertTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 6, false, "a\"b", "");
         },
         kExt, R"(insert.qxlmd302("2","tc","dem","1100m0001","7.0 ","b ","dev ",6,2,"a""b",""))"},
        {[] { gEXT_ValidateIconName("form_tc", "demo.logo"); }, kExt,
         R"(validate.iconname("form_tc","demo.logo"))"},
        {[] { gEXT_ValidateSearchDesc("tc", "dem", "002", "7.0 ", "b ", "dev ", "tcdem002.desc"); }, kExt,
         R"(validate.searchdesc("tc","dem","002","7.0 ","b ","dev ","tcdem002.desc"))"},
        {[] {
             // Both texts that the server fills go out as blanks, 768 for the first and 256 for
             // the second; the caller's empty file is not what is sent.
             QString file;
             gEXT_GetPicture("form_tc", "demo.logo", file);
         },
         kExt, "get.picture(\"form_tc\",\"demo.logo\",\"" + spaces(768) + "\",\"" + spaces(256) + "\")"},
        {[] {
             // A short icon name is padded to 16 characters: demo gets 12 blanks.
             QString icon = "demo";
             gEXT_SelectIcon("form_tc", icon);
         },
         kExt, "select.icon(\"form_tc\",\"demo" + spaces(12) + "\")"},
        {[] {
             // An empty name is padded as well, to 16 blanks, so the server has a full-width text
             // to fill.
             QString icon;
             gEXT_SelectIcon("form_tc", icon);
         },
         kExt, "select.icon(\"form_tc\",\"" + spaces(16) + "\")"},
        {[] {
             // A name of 20 characters is longer than the padding width of 16 and goes out uncut.
             QString icon = "an.icon.name.of.20ch";
             gEXT_SelectIcon("form_tc", icon);
         },
         kExt, R"(select.icon("form_tc","an.icon.name.of.20ch"))"},
        {[] { gEXT_RemoveFileFromServer(" ", "demo_logo"); }, kExt,
         R"(remove.file.from.server("","demo_logo"))"},
        {[] { gEXT_RemoveFileFromServer("  /srv/tmp  ", "x"); }, kExt,
         R"(remove.file.from.server("/srv/tmp","x"))"},
    };
    for (const Case& c : cases) {
        // Calls recorded for the case before would break the count of 1 below and leave the wrong
        // call at index 0.
        server.clearCalls();
        server.returnValue = c.returnValue;
        c.run();
        // Has to be an ASSERT: the lines below read index 0 of both lists.
        ASSERT_EQ(server.calls.size(), 1);
        EXPECT_EQ(server.libraries[0], c.library);
        EXPECT_EQ(server.calls[0], c.call);
    }
    // messages is not cleared within the loop, so this covers the whole table.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ExtActionTest, ResultsFollowTheirKindAndFailedCallsGiveTheFailureValue) {
    struct Case {
        QString name;
        QString returnValue;  // empty with failed: the call fails with a server error
        bool failed;
        std::function<QString()> run;
        QString expected;
        // When set, the test expects a box with this text and a fixed ending; when left empty, no
        // box is announced.
        QString noAnswer = {};  // the box of an answer that is none of the call's shape
    };
    // Turns a flag into text, so that wrappers returning flags, numbers and texts can share one
    // table and one comparison.
    auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    auto session = [b] {
        QString record;
        return b(gEXT_StartSession("s", "", "", record, 0, "", false, ""));
    };
    // Here 0 means done and 1 does not, the opposite of the runtime, icon name and document
    // checks, for which 1 is the good answer.
    auto dump = [b] { return b(gEXT_DumpForm().done()); };
    auto runtime = [b] { return b(gEXT_CheckRuntimeFormVrc("tcdem1100m000", "7.0 ", "b ", "dev ")); };
    auto icon = [b] { return b(gEXT_ValidateIconName("form_tc", "x")); };
    auto search = [] {
        return QString::number(gEXT_ValidateSearchDesc("tc", "dem", "002", "", "", "", "desc"));
    };
    auto picture = [] {
        QString file;
        return QString::number(gEXT_GetPicture("form_tc", "x", file));
    };
    auto select = [] {
        QString icon;
        return QString::number(gEXT_SelectIcon("form_tc", icon));
    };
    auto remove = [] { return QString::number(gEXT_RemoveFileFromServer("", "x")); };
    // Each format case asks with arguments of its own: an answer is asked once per session. A failed call
    // gives no length at all, never one of 0.
    const auto lengthText = [](std::optional<int32_t> length) {
        // Keeps a missing length apart from a length of 0, which is a proper answer when neither a
        // format nor lengths are given.
        return length ? QString::number(*length) : QStringLiteral("none");
    };
    auto format = [lengthText] { return lengthText(gEXT_AskFormatValue(1, "", 0, 0)); };
    auto otherFormat = [lengthText] { return lengthText(gEXT_AskFormatValue(2, "", 0, 0)); };
    // An empty answer comes back as "0" and a failed call as an empty text, so a caller can tell
    // the two apart.
    auto seak = [] { return gEXT_CompSeak("x"); };
    auto exists = [b] { return b(gEXT_TechDocExists("tc", "dem", "f", "", "", "", "x")); };
    const QList<Case> cases = {
        {"session -1", "-1", false, session, "False"},
        // Nothing is no answer, never a session that went well.
        {"session empty", "", false, session, "False",
         "The server's answer to start.zarn.session is no answer: it returned nothing, where a whole number "
         "is "
         "due."},
        {"session 5", "5", false, session, "True"},
        {"session failed", "", true, session, "False"},
        {"dump 0", "0", false, dump, "True"},
        {"dump 1", "1", false, dump, "False"},
        {"dump no number", "abc", false, dump, "False",
         "The server's answer to ext.dump.form is no answer: it returned abc, where a whole number is due."},
        {"dump failed", "", true, dump, "False"},
        {"runtime 1", "1", false, runtime, "True"},
        {"runtime 0", "0", false, runtime, "False"},
        {"runtime failed", "", true, runtime, "False"},
        {"icon name 1", "1", false, icon, "True"},
        {"icon name 2", "2", false, icon, "False"},
        {"icon name failed", "", true, icon, "False"},
        {"search desc -2", "-2", false, search, "-2"},
        {"search desc failed", "", true, search, "0"},
        {"picture 0", "0", false, picture, "0"},
        {"picture failed", "", true, picture, "-1"},
        {"select failed", "", true, select, "-1"},
        {"remove failed", "", true, remove, "0"},
        {"format 70000", "70000", false, format, "70000"},
        // Without a format and its lengths, a length of 0 is the answer.
        {"no format 0", "0", false, [lengthText] { return lengthText(gEXT_AskFormatValue(6, "", 0, 0)); },
         "0"},
        {"format 0", "0", false, [lengthText] { return lengthText(gEXT_AskFormatValue(3, "Z9", 0, 0)); },
         "none",
         "The server's answer to zarn.format is no answer: it returned 0, where a whole number above 0 is "
         "due."},
        {"format fraction", "1.5", false,
         [lengthText] { return lengthText(gEXT_AskFormatValue(5, "Z9", 0, 0)); }, "none",
         "The server's answer to zarn.format is no answer: it returned 1.5, where a whole number above 0 is "
         "due."},
        {"format failed", "", true, otherFormat, "none"},
        {"seak empty", "", false, seak, "0"},
        {"seak", "ITEM", false, seak, "ITEM"},
        {"seak failed", "", true, seak, ""},
        {"doc exists 1", "1", false, exists, "True"},
        {"doc exists failed", "", true, exists, "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Sets the error number for good and bad cases alike; otherwise a failed case would make
        // those after it fail too.
        server.zarnError = c.failed ? 1234 : 0;
        server.returnValue = c.returnValue;
        messages.clear();
        if (!c.noAnswer.isEmpty())
            dialogs().expectBox(c.noAnswer + " Nothing of it was read.", 16, "Calvoro", platform::Ok);
        EXPECT_EQ(c.run(), c.expected);
        // Checked within the loop so that a box that did not appear is reported under the name of
        // its own case.
        dialogs().verifyAllShown();
        // The primitive reports a server error once; the wrappers add nothing of their own.
        EXPECT_EQ(messages.size(), c.failed ? 1 : 0);
    }
}

TEST_F(ExtActionTest, DirectWritesAndLabelInsertShowTheRefusalButNotAServerError) {
    auto insert = [] { return gEXT_InsertTable140("2", "tc", "c", 1, 10, "", "", "", "d", "D"); };
    auto update = [] { return gEXT_UpdateTable302("2", "tc", "dem", "f", "", "", "", 1, true, "", ""); };
    auto add = [] { return gEXT_InsertTable302("2", "tc", "dem", "f", "", "", "", 1, true, "", ""); };
    // Each lambda has a type of its own, so the list needs std::function to hold the three side by
    // side.
    for (const auto& write :
         {std::function<bool()>(insert), std::function<bool()>(update), std::function<bool()>(add)}) {
        // Clears the error number that failNext() set for the write before.
        server.zarnError = 0;
        server.returnValue = "0";
        EXPECT_TRUE(write());
        server.returnValue = "3";
        // A refusal is an answer other than 0, here 3, which the box repeats. It does not go
        // through the message handler, so messages does not grow.
        dialogs().expectBox("HUlm error occurred : 3", platform::BoxStyle::OkOnly, "", platform::Ok);
        EXPECT_FALSE(write());
        failNext();
        EXPECT_FALSE(write());  // no box beyond the primitive's message
    }
    // One message for the server error of each of the three writes; the refusals add none.
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(ExtActionTest, OutArgumentsGoToTheirParametersAndStayAfterAFailedCall) {
    int16_t height = 0, length = 0;
    // The arguments of this text are what the wrapper takes its outputs from, position by
    // position.
    server.returnCall = R"(comp.label.dims("Item",4,1))";
    gEXT_CompLabelDims("Item", height, length);
    EXPECT_EQ(length, 4);  // the length comes back where the height went
    EXPECT_EQ(height, 1);

    QString text = "Item", code;
    int16_t found = 0;
    // The height of 2 stands before the length of 30 here, while the parameters come in the order
    // length, height. The doubled quotes around hi are made one, and trailing blanks stay.
    server.returnCall = R"(search.existing.labels("2","tc","Say ""hi"" ","tcitem           ",2,30,1))";
    gEXT_SearchExistingLabels("2", "tc", text, code, length, height, found);
    EXPECT_EQ(text, "Say \"hi\" ");
    EXPECT_EQ(code, "tcitem           ");
    EXPECT_EQ(height, 2);
    EXPECT_EQ(length, 30);
    EXPECT_EQ(found, 1);

    QString icon = "demo";
    server.returnCall = R"(select.icon("form_tc","demo.logo       "))";
    EXPECT_EQ(gEXT_SelectIcon("form_tc", icon), 0);
    EXPECT_EQ(icon, "demo.logo       ");

    QString file;
    // Only the fourth argument reaches the caller, as the file; the third has no parameter to go
    // to.
    server.returnCall = R"(get.picture("form_tc","demo.logo","","demo_logo.bmp"))";
    EXPECT_EQ(gEXT_GetPicture("form_tc", "demo.logo", file), 0);
    EXPECT_EQ(file, "demo_logo.bmp");

    // A session answered -1 still hands its record over; a failed one leaves the caller's record.
    QString record = spaces(4);
    // With -1 the session counts as failed, yet the call itself was answered, so the outputs are
    // still taken over. After a server error they are not.
    server.returnValue = "-1";
    server.returnCall = R"(start.zarn.session("s","t","",0,"f","ab  ",""))";
    EXPECT_FALSE(gEXT_StartSession("s", "t", "", record, 0, "f", false, ""));
    EXPECT_EQ(record, "ab  ");
    failNext();
    record = "mine";
    EXPECT_FALSE(gEXT_StartSession("s", "t", "", record, 0, "f", false, ""));
    EXPECT_EQ(record, "mine");

    failNext();
    icon = "keep";
    file = "keep";
    text = "keep";
    // Values that none of the returned calls above would give, so an output touched after a
    // failure is noticed.
    height = length = found = 7;
    // The failure value is -1, while 0 is the result of a selection that worked.
    EXPECT_EQ(gEXT_SelectIcon("form_tc", icon), kEXT_IconCallFailed);
    failNext();
    EXPECT_EQ(gEXT_GetPicture("form_tc", "x", file), kEXT_IconCallFailed);
    failNext();
    gEXT_SearchExistingLabels("2", "tc", text, code, length, height, found);
    failNext();
    gEXT_CompLabelDims("x", height, length);
    EXPECT_EQ(icon, "keep");
    EXPECT_EQ(file, "keep");
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(height, 7);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(found, 7);
}

TEST_F(ExtActionTest, SessionShowsTheHourglassAndDisablesBothWindowsOnlyForTheCall) {
    QStringList trace;
    // Both enablers write into the same trace as the call itself, which makes their order visible.
    // They hold a reference to the local trace and must not run once this test body has ended.
    gEXT_SetMainWindowEnabler([&](bool on) { trace << QStringLiteral("main=%1").arg(on); });
    gEXT_SetPropertyWindowEnabler([&](bool on) { trace << QStringLiteral("props=%1").arg(on); });
    // Runs while the call is being executed, so it records the pointer as it stands at that moment
    // and not before or after.
    server.onExecute = [&] { trace << QStringLiteral("call pointer=%1").arg(dialogs().mousePointer()); };

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        trace.clear();
        server.zarnError = fails ? 1234 : 0;
        QString record;
        gEXT_StartSession("s", "", "", record, 0, "", true, "");
        // The windows are off before the call and on again after it, main window first both times.
        // The failing pass must give the same trace, or an error would leave the user with
        // disabled windows.
        EXPECT_EQ(trace, QStringList({"main=0", "props=0", "call pointer=11", "main=1", "props=1"}));
        EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
    }

    trace.clear();
    server.zarnError = 0;
    QString record;
    // With false for the window flag neither enabler is called, but the pointer still changes for
    // the time of the call.
    gEXT_StartSession("s", "", "", record, 0, "", false, "");
    EXPECT_EQ(trace, QStringList({"call pointer=11"}));
    EXPECT_EQ(dialogs().mousePointer(), platform::PointerDefault);
}
