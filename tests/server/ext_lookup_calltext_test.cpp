// The look-up wrappers against a recording server object: the exact call text and library of each,
// the out-arguments taken over from a recorded returned call, and the results of each kind.
#include <gtest/gtest.h>

#include <functional>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"

namespace {

// Builds the blank text that a call carries where the server is to write an output, with its
// quotes: B(2) is a quote, two blanks and a quote.
QString B(int n) {
    return '"' + QString(n, ' ') + '"';
}
// Fills up with blanks on the right; a text longer than n is not cut.
QString pad(const QString& s, int n) {
    return s.leftJustified(n, ' ');
}

// Brings the global state that the call texts depend on to fixed values and records calls and
// messages. Since the message handler captures this fixture, TearDown takes it out again.
class ExtLookupTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gEXT_ResetState();
        gGLOB_ResetRunState();
        gbLogging = false;
        // Shows up as the first argument of calls such as get.label.set and get.menu.vrc, whose
        // wrappers do not take a language from the caller.
        gsFormKeyLanguage = "2";
        // Goes out as the first argument of init.dllextint. Setting it here undoes the -3 that one
        // of the cases assigns.
        giInitArgument = 0;
        setFactor(1);
        fake::installRecordingAutomation(server);
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                // The two texts are filled in by a single arg() call, so a percent sign followed
                // by a digit inside a1 is not taken as a place for a2.
                messages << QString("%1/%2 %3|%4").arg(kind).arg(code).arg(a1, a2);
                return platform::Ok;
            });
    }
    void TearDown() override {
        gZINT_ResetState();
        gEXT_ResetState();
        gGLOB_SetMessageHandler({});
        PlatformTest::TearDown();
    }
    // The factor stays in place after the layouts are registered. A test that raises it relies on
    // the SetUp of the next test to put it back to 1.
    static void setFactor(int16_t factor) {
        giLengthFactor = factor;
        gZGLOB_InitTableLayouts();
    }
    fake::AutomationScript server;
    QStringList messages;
};

// One wrapper call: what it must send and, for a recorded answer, what it must give back. run calls
// the wrapper and describes its result and outputs as one text.
struct CallCase {
    // Becomes part of the test name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    QString library;
    QString callText;
    // The call text handed back by the server, from which the outputs are read. It may hold values
    // that the wrapper must not take over, as in the cases of a session not found.
    QString returnCall;
    // The server's result as text. Values beyond 16 bits are used on purpose: 65536 has sixteen
    // low bits of 0 and must not pass for the 0 that means success.
    QString returnValue;
    QString outcome;
    // Creates the arguments and calls the wrapper only when the test runs, so changes to global
    // state fall after SetUp.
    std::function<QString()> run;
};
// GoogleTest finds this by the namespace of CallCase and prints the name of a failing case instead
// of the bytes of the structure.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

QString yes(bool b) {
    return b ? "T" : "F";
}

const QString kExt = "oqxdllextint";
const QString kScm = "oqxscm.dll.comm";

std::vector<CallCase> callCases() {
    return {
        {"InitDllExtInt", kExt, "init.dllextint(0, 0, " + B(4) + " )", "init.dllextint(0,2,\"x100\")", "0",
         "0|2|x100",
         [] {
             // The factor is input and output at once: 0 is sent as the second argument and 2
             // comes back in the same place.
             qint32 factor = 0;
             QString version;
             const qint32 r = gEXT_InitDllExtInt(factor, version);
             return QString("%1|%2|%3").arg(r).arg(factor).arg(version);
         }},
        {"InitDllExtIntWithArgument", kExt, "init.dllextint(-3, 1, " + B(4) + " )",
         "init.dllextint(-3,1,\"y200\")", "70000", "70000|1|y200",
         [] {
             // The global value goes out first, followed by the caller's factor. The result of
             // 70000 does not fit in 16 bits and must come back whole.
             giInitArgument = -3;
             qint32 factor = 1;
             QString version;
             const qint32 r = gEXT_InitDllExtInt(factor, version);
             return QString("%1|%2|%3").arg(r).arg(factor).arg(version);
         }},
        {"LabelSetCollapsesAndQuotes", kExt, R"(get.label.set("2",-1,"a""b "))",
         R"(get.label.set("2",-1,"x""y "))", "0", "T|x\"y ",
         [] {
             // The quote is doubled for the call, so a"b goes out as a""b, and the doubled quote
             // of the answer is made one again before the caller sees it.
             QString buffer = "a\"b ";
             return yes(gEXT_GetLabelSet(-1, buffer)) + "|" + buffer;
         }},
        {"GroupLabelsSetKeepsDoubledQuotes", kExt, R"(get.group.labels.set("2", 40,"req"))",
         R"(get.group.labels.set("2",40,"a""b"))", "0", "T|a\"\"b",
         [] {
             // Here the doubled quote stays as it came. The buffer holds records, and their column
             // decoders make doubled quotes one; doing it here already would shift the fixed
             // columns behind it.
             QString buffer = "req";
             return yes(gEXT_GetGroupLabelsSet(buffer)) + "|" + buffer;
         }},
        {"TablefieldSet", kExt, R"(get.tablefield.set("tc","dem","001","req"))",
         R"(get.tablefield.set("tc","dem","001","rep"))", "1", "F|rep",
         [] {
             // The result of 1 gives false, but the buffer is still replaced by the returned one.
             // False alone does not mean that the caller's buffer is unchanged.
             QString buffer = "req";
             return yes(gEXT_GetTablefieldSet("tc", "dem", "001", buffer)) + "|" + buffer;
         }},
        {"IndexFields", kExt, R"(get.index.fields("tc","dem","001","7.0 ","b ","dev ",)" + B(576) + ")",
         R"(get.index.fields("tc","dem","001","7.0","b","dev","tcdem001.item     "))", "1",
         "1|tcdem001.item     ",
         [] {
             // The buffer goes out as the caller filled it, so the 576 blanks in the call come
             // from here. The result is a number, not a flag.
             QString buffer(576, ' ');
             const qint32 n = gEXT_GetIndexFields("tc", "dem", "001", "7.0 ", "b ", "dev ", buffer);
             return QString::number(n) + "|" + buffer;
         }},
        {"ViewFields", kExt,
         R"(get.view.fields("tc","dem","1100m000","tc","dem","001","7.0","b","dev",)" + B(576) + ")",
         R"(get.view.fields("tc","dem","1100m000","tc","dem","001","7.0","b","dev","tcdem001.grp"))", "1",
         "1|tcdem001.grp",
         [] {
             QString buffer(576, ' ');
             const qint32 n =
                 gEXT_GetViewFields("tc", "dem", "1100m000", "tc", "dem", "001", "7.0", "b", "dev", buffer);
             return QString::number(n) + "|" + buffer;
         }},
        {"CombinedFields", kExt, R"(get.combined.fields("tcdem001.ikey",)" + B(576) + ")",
         R"(get.combined.fields("tcdem001.ikey","a"))", "2", "2|a",
         [] {
             // The caller's "old" never reaches the server: the wrapper replaces it with 576
             // blanks before it builds the call.
             QString buffer = "old";
             const qint32 n = gEXT_GetCombinedFields("tcdem001.ikey", buffer);
             return QString::number(n) + "|" + buffer;
         }},
        {"TablefieldInfoPutsVrcBeforeTheField", kExt,
         R"(get.tablefield.info("tc","dem","001","7.0 ","b ","dev ","item    ",)" + B(2) + "," + B(12) +
             ",5," + B(17) + "," + B(2) + ",6,7,8," + B(30) + ")",
         R"(get.tablefield.info("tc","dem","001","7.0","b","dev","item","tc","item",1,"tcdem001.item","",12,1,0,"x""y"))",
         "0", "T|tc|item|1|tcdem001.item||12|1|0|x\"\"y",
         [] {
             QString pacd = "??", cdom, clab, rfpa, iniv;
             qint32 a = 5, b = 6, c = 7, d = 8;
             const bool r = gEXT_GetTablefieldInfo("tc", "dem", "001", "item    ", pacd, cdom, a, clab, rfpa,
                                                   b, c, d, iniv, "7.0 ", "b ", "dev ");
             return QStringList{yes(r),
                                pacd,
                                cdom,
                                QString::number(a),
                                clab,
                                rfpa,
                                QString::number(b),
                                QString::number(c),
                                QString::number(d),
                                iniv}
                 .join('|');
         }},
        {"DomainInfoForcesLength12ForEnumerations", kExt,
         R"(get.domain.info("tcstat",0,0,)" + B(30) + ",0,0,0,0)",
         R"(get.domain.info("tcstat",7,1,"fmt",3,2,5,9))", "", "7|T|fmt|3|2|12|9",
         [] {
             // The answer holds type 7 and length 5, but the length comes back as 12. The other
             // values are taken over unchanged.
             int16_t type = 0, before = 0, after = 0, length = 0;
             bool check = false;
             QString format;
             qint32 further = 0;
             gEXT_GetDomainInfo("tcstat", type, check, format, before, after, length, further);
             return QString("%1|%2|%3|%4|%5|%6|%7")
                 .arg(type)
                 .arg(yes(check), format)
                 .arg(before)
                 .arg(after)
                 .arg(length)
                 .arg(further);
         }},
        {"DomainInfoKeepsLengthOfOtherTypes", kExt, R"(get.domain.info("tcqty",0,0,)" + B(30) + ",0,0,0,0)",
         R"(get.domain.info("tcqty",2,0,"",9,0,9,0))", "", "2|F|9",
         [] {
             int16_t type = 0, before = 0, after = 0, length = 0;
             // Starts as true although the call carries 0 in its place: the caller's values are
             // not sent, and the F in the outcome can only come from the answer.
             bool check = true;
             QString format;
             qint32 further = 0;
             gEXT_GetDomainInfo("tcqty", type, check, format, before, after, length, further);
             return QString("%1|%2|%3").arg(type).arg(yes(check)).arg(length);
         }},
        {"IsDevVrc", kScm, R"(qxscm.dll.comm.is.dev.vrc("tc","7.0 ","b ","dev "))",
         R"(qxscm.dll.comm.is.dev.vrc("tc","7.0","b","dev"))", "1", "T",
         [] { return yes(gEXT_IsDevVrc("tc", "7.0 ", "b ", "dev ")); }},
        {"IsDevVrcZeroIsNotDev", kScm, R"(qxscm.dll.comm.is.dev.vrc("tc","6.1","a","std"))", "", "0", "F",
         [] { return yes(gEXT_IsDevVrc("tc", "6.1", "a", "std")); }},
        {"OrigVrc", kScm,
         R"(qxscm.dll.comm.get.orig.vrc("tc","7.0 ","b ","dev ",)" + B(2) + "," + B(4) + "," + B(2) + "," +
             B(4) + ")",
         R"(qxscm.dll.comm.get.orig.vrc("tc","7.0","b","dev","tc","6.1 ","a ","std "))", "",
         "tc|6.1 |a |std ",
         [] {
             // The result is empty and the wrapper returns nothing, so the four texts are taken
             // over without any sign of success beyond a call that did not fail.
             QString p, v, r, c;
             gEXT_GetOrigVrc("tc", "7.0 ", "b ", "dev ", p, v, r, c);
             return QStringList{p, v, r, c}.join('|');
         }},
        {"DomainVrc", kExt,
         R"(get.domain.vrc("tc","stat        ",1,)" + B(4) + "," + B(2) + "," + B(4) + "," + B(60) + ")",
         R"(get.domain.vrc("tc","stat",1,"7.0 ","b ","dev ","Item ""status"""))", "0",
         "T|7.0 |b |dev |Item \"\"status\"\"",
         [] {
             // The description is handed over with its quotes still doubled, so a caller that
             // shows it has to make them one first.
             QString v, r, c, d;
             const bool ok = gEXT_GetDomainVrc("tc", "stat        ", 1, v, r, c, d);
             return QStringList{yes(ok), v, r, c, d}.join('|');
         }},
        {"TableVrc", kExt, R"(get.table.vrc("tc","dem","001",0,)" + B(4) + "," + B(2) + "," + B(4) + ")",
         R"(get.table.vrc("tc","dem","001",0,"7.0 ","b ","dev "))", "0", "T|7.0 |b |dev ",
         [] {
             QString v, r, c;
             const bool ok = gEXT_GetTableVrc("tc", "dem", "001", 0, v, r, c);
             return QStringList{yes(ok), v, r, c}.join('|');
         }},
        {"MenuVrcSendsTheKeyLanguage", kExt,
         R"(get.menu.vrc("2","tc","dem","2000m000","1",1,)" + B(4) + "," + B(2) + "," + B(4) + ")",
         R"(get.menu.vrc("2","tc","dem","2000m000","1",1,"    ","  ","    "))", "1", "F|    |  |    ",
         [] {
             // The "x" is replaced by blanks although the wrapper gives false, so a menu that is
             // not found clears the caller's values instead of keeping them.
             QString v = "x", r, c;
             const bool ok = gEXT_GetMenuVrc("tc", "dem", "2000m000", "1", 1, v, r, c);
             return QStringList{yes(ok), v, r, c}.join('|');
         }},
        {"SessionVrcSendsFiveBlanksForTheScript", kExt,
         R"(get.session.vrc("tc","dem","1100m000",1,)" + B(4) + "," + B(2) + "," + B(4) + "," + B(2) + "," +
             B(3) + "," + B(3) + ",3," + B(3) + "," + B(5) + ")",
         R"(get.session.vrc("tc","dem","1100m000",1,"7.0 ","b ","dev ","tc","dem","001",1,"dem","1100m000 "))",
         "0", "T|7.0 |b |dev |tc|dem|001|1|-|-",
         [] {
             // sm and sc are not passed to this wrapper and keep their dashes: the returned script
             // module and code have nowhere to go. The type of 3 is sent as given and comes back
             // as 1.
             QString v, r, c, mp, mm, mn, sm = "-", sc = "-";
             int16_t type = 3;
             const bool ok = gEXT_GetSessionVrc("tc", "dem", "1100m000", 1, v, r, c, mp, mm, mn, type);
             return QStringList{yes(ok), v, r, c, mp, mm, mn, QString::number(type), sm, sc}.join('|');
         }},
        {"SessionVrcFullTakesTheScript", kExt,
         R"(get.session.vrc("tc","dem","1100m000",0,)" + B(4) + "," + B(2) + "," + B(4) + "," + B(2) + "," +
             B(3) + "," + B(3) + ",0," + B(3) + "," + B(9) + ")",
         R"(get.session.vrc("tc","dem","1100m000",0,"7.0 ","b ","dev ","  ","   ","   ",4,"dem","1100m000 "))",
         "1", "F|||||0||",
         [] {
             QString v, r, c, mp, mm, mn, sm, sc;
             // Sent as 0 and still 0 in the outcome, although the returned call holds 4 in its
             // place.
             int16_t type = 0;
             // A session not found hands back nothing, whatever the returned call holds.
             const bool ok =
                 gEXT_GetSessionVrcFull("tc", "dem", "1100m000", 0, v, r, c, mp, mm, mn, type, sm, sc);
             return QStringList{yes(ok), v, mp, mm, mn, QString::number(type), sm, sc}.join('|');
         }},
        {"SessionInfo", kExt,
         R"(get.session.info("tc","dem","1100m000","7.0 ","b ","dev ",)" + B(2) + "," + B(3) + "," + B(3) +
             ",2," + B(3) + "," + B(9) + ")",
         R"(get.session.info("tc","dem","1100m000","7.0 ","b ","dev ","tc","dem","001",1,"dem","1100m000 "))",
         "0", "T|tc|dem|001|1|dem|1100m000 ",
         [] {
             QString mp, mm, mn, sm, sc;
             // Goes out as 2 between the blank texts and comes back as 1, so the outcome shows
             // that it was read from the answer.
             int16_t type = 2;
             const bool ok =
                 gEXT_GetSessionInfo("tc", "dem", "1100m000", "7.0 ", "b ", "dev ", mp, mm, mn, type, sm, sc);
             return QStringList{yes(ok), mp, mm, mn, QString::number(type), sm, sc}.join('|');
         }},
        {"SessionInfoNotFoundTakesNothing", kExt,
         R"(get.session.info("tc","dem","1100m000","7.0 ","b ","dev ",)" + B(2) + "," + B(3) + "," + B(3) +
             ",2," + B(3) + "," + B(9) + ")",
         R"(get.session.info("tc","dem","1100m000","7.0 ","b ","dev ","tc","dem","001",1,"dem","1100m000 "))",
         "1", "F|-|-|-|2|-|-",
         [] {
             // The call carries blanks in place of these dashes, yet the dashes are still there
             // afterwards: the blanks sent are the wrapper's own and do not overwrite the caller's
             // values.
             QString mp = "-", mm = "-", mn = "-", sm = "-", sc = "-";
             int16_t type = 2;
             const bool ok =
                 gEXT_GetSessionInfo("tc", "dem", "1100m000", "7.0 ", "b ", "dev ", mp, mm, mn, type, sm, sc);
             return QStringList{yes(ok), mp, mm, mn, QString::number(type), sm, sc}.join('|');
         }},
        {"CheckFormType", kExt, R"(check.form.type("2","tc","dem","1100m0001","7.0 ","b ","dev "))",
         R"(check.form.type("2","tc","dem","1100m0001","7.0 ","b ","dev "))", "0", "T",
         [] { return yes(gEXT_CheckFormType("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ")); }},
        {"CheckFormTypeOutOf16BitsIsNoZero", kExt, R"(check.form.type("2","tc","dem","x","7.0","b","dev"))",
         R"(check.form.type("2","tc","dem","x","7.0","b","dev"))", "65536", "F",
         [] { return yes(gEXT_CheckFormType("2", "tc", "dem", "x", "7.0", "b", "dev")); }},
        {"MessageVrc", kExt,
         R"(get.message.vrc("2","tc","dem00001    ",0,)" + B(4) + "," + B(2) + "," + B(4) + "," + B(132) +
             ")",
         R"(get.message.vrc("2","tc","dem00001    ",0,"7.0 ","b ","dev ","text"))", "0", "T",
         [] { return yes(gEXT_GetMessageVrc("tc", "dem00001    ")); }},
        {"GroupLabelsCollapseBoth", kExt,
         R"(get.group.labels("2","tc","tcdem.grp.amounts",40,)" + B(70) + "," + B(70) + ")",
         R"(get.group.labels("2","tc","tcdem.grp.amounts",40,"The ""frame""","Tab"))", "0",
         "T|The \"frame\"|Tab",
         [] {
             // Both texts have their doubled quotes made one, unlike those of
             // gEXT_GetGroupLabelsSet, because they are single values and not records to be
             // decoded later.
             QString frame, tab;
             const bool ok = gEXT_GetGroupLabels("tc", "tcdem.grp.amounts", frame, tab);
             return QStringList{yes(ok), frame, tab}.join('|');
         }},
    };
}

// Joins the fixture to the table, so that each case runs as a test of its own with a fresh server
// and reset state.
class ExtCallTextTest : public ExtLookupTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(ExtCallTextTest, SendsTheExactCallAndTakesOverItsOutputs) {
    const CallCase& c = GetParam();
    // The answer has to be in place before run, since the wrapper makes its call and reads the
    // answer within that one step.
    server.returnCall = c.returnCall;
    server.returnValue = c.returnValue;
    const QString outcome = c.run();
    // Stops the test if no call was recorded, because first() on an empty list is not allowed.
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.libraries.first(), c.library);
    EXPECT_EQ(server.calls.first(), c.callText);
    // The text kept in the global variable must be the one sent, blanks and doubled quotes
    // included.
    EXPECT_EQ(gsLastExtCall, c.callText);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// callCases() is evaluated while the tests are being registered, before any SetUp has run. Code
// that needs the reset state therefore belongs in the run function of a case.
INSTANTIATE_TEST_SUITE_P(Wrappers, ExtCallTextTest, ::testing::ValuesIn(callCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtLookupTest, PlaceholdersOfMultibyteColumnsGrowWithTheLengthFactor) {
    // Has to come before the wrappers are called, since they size their blank texts by the widths
    // registered here.
    setFactor(2);
    server.returnValue = "1";
    QString v, r, c, d = "kept";
    EXPECT_FALSE(gEXT_GetDomainVrc("tc", "stat", 0, v, r, c, d));
    // The description takes 60 characters at factor 1 and so 120 here. Comparing just the end of
    // the call leaves its other arguments to the table above.
    EXPECT_TRUE(server.calls.last().endsWith("," + B(120) + ")"));
    EXPECT_FALSE(gEXT_GetMessageVrc("tc", "x"));
    EXPECT_TRUE(server.calls.last().endsWith("," + B(264) + ")"));
    QString frame, tab;
    gEXT_GetGroupLabels("tc", "x", frame, tab);
    // Both texts grow from 70 to 140 characters, while the 40 in front of them is a fixed number
    // and does not follow the factor.
    EXPECT_TRUE(server.calls.last().endsWith(",40," + B(140) + "," + B(140) + ")"));
    QString pacd, cdom, clab, rfpa, iniv;
    qint32 a = 0, b = 0, cc = 0, dd = 0;
    gEXT_GetTablefieldInfo("tc", "dem", "001", "f", pacd, cdom, a, clab, rfpa, b, cc, dd, iniv, "7.0", "b",
                           "dev");
    // The last text grows from 30 to 60 blanks; the three numbers before it are the caller's
    // zeros.
    EXPECT_TRUE(server.calls.last().endsWith(",0,0,0," + B(60) + ")"));
    // get.domain.info's format column is no multibyte column.
    int16_t type = 0, before = 0, after = 0, length = 0;
    bool check = false;
    QString format;
    qint32 further = 0;
    gEXT_GetDomainInfo("tcstat", type, check, format, before, after, length, further);
    EXPECT_EQ(server.calls.last(), "get.domain.info(\"tcstat\",0,0," + B(30) + ",0,0,0,0)");
}

// A server error: the primitive reports it once, and every wrapper gives its failure value and leaves
// its outputs as they were, apart from the blanks it fills in before the call.
TEST_F(ExtLookupTest, AServerErrorGivesFailureValuesAndKeepsTheOutputs) {
    // Stays set for the whole test, so each wrapper called below meets a server error.
    server.zarnError = 5;
    // For several of these wrappers 0 is the good answer, so a false result must come from the
    // error number and not from this value.
    server.returnValue = "0";
    // Fits the gEXT_GetTableVrc call further down. Its outputs must stay at v, r and c even though
    // a matching returned call is there to be read.
    server.returnCall = R"(get.table.vrc("tc","dem","001",0,"7.0 ","b ","dev "))";

    qint32 factor = 2;
    QString version = "v";
    EXPECT_EQ(gEXT_InitDllExtInt(factor, version), 0);
    EXPECT_EQ(factor, 2);
    EXPECT_EQ(version, "v");

    QString buffer = "request";
    EXPECT_FALSE(gEXT_GetLabelSet(1, buffer));
    EXPECT_EQ(buffer, "request");
    EXPECT_EQ(gEXT_GetIndexFields("tc", "dem", "001", "7.0", "b", "dev", buffer), 0);
    EXPECT_EQ(buffer, "request");

    EXPECT_EQ(gEXT_GetCombinedFields("tcdem001.ikey", buffer), 0);
    // The earlier wrappers left "request" alone, but this one has already put its 576 blanks into
    // the caller's buffer when the call fails.
    EXPECT_EQ(buffer, QString(576, ' '));

    QString pacd = "x", cdom = "x", clab = "x", rfpa = "x", iniv = "x";
    qint32 a = 1, b = 2, c = 3, d = 4;
    EXPECT_FALSE(gEXT_GetTablefieldInfo("tc", "dem", "001", "item", pacd, cdom, a, clab, rfpa, b, c, d, iniv,
                                        "7.0", "b", "dev"));
    // The five texts hold the blanks written before the call, each at its own width, while the
    // four numbers below keep the caller's values.
    EXPECT_EQ(QStringList({pacd, cdom, clab, rfpa, iniv}),
              QStringList({pad("", 2), pad("", 12), pad("", 17), pad("", 2), pad("", 30)}));
    EXPECT_EQ(QList<qint32>({a, b, c, d}), QList<qint32>({1, 2, 3, 4}));

    int16_t type = 6, before = 1, after = 2, length = 40;
    bool check = true;
    QString format = "f";
    qint32 further = 9;
    // Nothing is written before this call, so even the length stays at 40; the rule that makes it
    // 12 applies to an answer, and there is none.
    gEXT_GetDomainInfo("tcstat", type, check, format, before, after, length, further);
    EXPECT_EQ(QString("%1 %2 %3 %4 %5 %6 %7")
                  .arg(type)
                  .arg(check)
                  .arg(format)
                  .arg(before)
                  .arg(after)
                  .arg(length)
                  .arg(further),
              "6 1 f 1 2 40 9");

    QString v = "v", r = "r", cu = "c";
    EXPECT_FALSE(gEXT_GetTableVrc("tc", "dem", "001", 0, v, r, cu));
    EXPECT_EQ(v + r + cu, "vrc");
    EXPECT_FALSE(gEXT_IsDevVrc("tc", "7.0", "b", "dev"));
    QString op = "p";
    gEXT_GetOrigVrc("tc", "7.0", "b", "dev", op, v, r, cu);
    // In contrast to gEXT_GetTablefieldInfo, the blanks for these four texts exist in the call
    // alone, so the caller's letters survive.
    EXPECT_EQ(op + v + r + cu, "pvrc");
    QString frame = "f", tab = "t";
    EXPECT_FALSE(gEXT_GetGroupLabels("tc", "x", frame, tab));
    EXPECT_EQ(frame + tab, "ft");

    // Ten wrappers were called and each error was reported once: a wrapper that added a message of
    // its own would raise the count.
    EXPECT_EQ(messages.size(), 10);
    // The first argument of the message is the full call text and the second is the error number
    // with a blank in front.
    EXPECT_EQ(messages.first(), "3/3 " + server.calls.first() + "| 5");
}

}  // namespace
