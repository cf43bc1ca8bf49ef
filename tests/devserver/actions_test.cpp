/*
 * Runs the gEXT_ action wrappers against an engine living in the test process and working on a
 * test database. A test usually scripts the server's next answer or fault through a control call,
 * calls a wrapper, and then checks the result, the reference arguments, and the rows or files left
 * behind. Failures surface on two separate paths: the message handler, which collects them in a
 * list, and dialog boxes, which must be announced before the call that shows them. Several tests
 * assert on the list's exact size, so an added failing call can shift their counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "engine/Library_Actions.h"
#include "engine/Store.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/DemoForm.h"
#include "support/FakePlatform.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

// The action wrappers against the stand-in server on the demo database, in this process.
class ActionsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gEXT_ResetActionState();
        gZGLOB_InitTableLayouts();
        // The engine pointer is taken before the object moves into goZarnObject, because the local
        // unique_ptr is empty afterwards.
        auto object = std::make_unique<InProcessAutomation>(db.path(), ServerOptions{.testMode = true});
        server = object->engine();
        server->state().pictureDir = pictures.path();
        goZarnObject = std::move(object);
        // An entry reads "kind/code a1 a2", so kind 3, code 3 and a call text give "3/3
        // ext.dump.form(...". The last two texts go in with one arg call, so a percent sign inside
        // a1 is not taken for a place marker.
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                messages << QStringLiteral("%1/%2 %3 %4").arg(kind).arg(code).arg(a1, a2);
                return platform::Ok;
            });
        setDemoFormIdentity();
        setDemoFormScript();
    }
    // The handler captured this, so it has to be taken out before the fixture is destroyed;
    // otherwise a later message would call into a dead object.
    void TearDown() override {
        gEXT_ResetActionState();
        gZINT_ResetState();
        gGLOB_SetMessageHandler(nullptr);
        PlatformTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which carries on without its
    // script.
    void control(const QString& call) {
        ASSERT_EQ(server->execute(library::kControl, call).zarnError, 0) << call.toStdString();
    }
    // Scripts one answer for the named session. An answer serves a single call: the next call
    // without a push finds nothing scripted.
    void push(const QString& session, SessionAnswerKind kind, const QString& value = {}) {
        control(control::pushSession(session, kind, value));
    }
    // No value comes back as an invalid QVariant, which toInt turns into 0 and toString into an
    // empty text. A test for a missing row therefore has to ask isValid.
    QVariant select(const QString& sql, const QVariantList& values = {}) {
        return server->state().store.selectValue(sql, values).value_or(QVariant());
    }
    bool docExists(const QString& field) {
        return gEXT_TechDocExists("tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", field);
    }

    TestDatabase db;
    // QTemporaryDir deletes the folder with its files when the fixture goes, so each test starts
    // with no pictures.
    QTemporaryDir pictures;
    // Borrowed from the object handed to goZarnObject; the fixture never deletes it.
    Engine* server = nullptr;
    QStringList messages;
};

// A fixed-width start record of 1 + 2 + 17 + 2 + 3 = 25 characters. The label code fills its 17
// places exactly, so a shorter code here would be padded and the numbers would keep their
// position.
const QString kLabelStart = "2tc" + QString("tcdem.grp.amounts").leftJustified(17) + "+1+20";

}  // namespace

TEST_F(ActionsTest, ZoomSessionsAnswerFromTheirScript) {
    struct Case {
        QString name;
        std::optional<SessionAnswerKind> kind;  // nullopt: nothing scripted
        QString value;
        bool result;
        QString record;
    };
    // As wide as a full answer such as "tcdem.grp.amounts 20 1": 17 + 1 + 2 + 1 + 1 = 22.
    const QString blank(22, ' ');
    // Blank, cancel and unscripted all end with the same 22 blanks; only the returned flag tells a
    // blank answer, which counts as success, from the other two.
    const QList<Case> cases = {
        {"row 1 is the start record's row", SessionAnswerKind::Row, "1", true, "tcdem.grp.amounts 20 1"},
        {"row 3 counts on in key order", SessionAnswerKind::Row, "3", true, "tcdem.grp.amounts 20 2"},
        {"literal record", SessionAnswerKind::Record, "tcother", true, "tcother"},
        {"blank", SessionAnswerKind::Blank, "", true, blank},
        {"cancel", SessionAnswerKind::Cancel, "", false, blank},
        {"unscripted", std::nullopt, "", false, blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The unscripted case relies on the earlier calls having used up their answers, as all
        // cases share one session name.
        if (c.kind) push("qxlmd1140m000", *c.kind, c.value);
        QString record = blank;
        EXPECT_EQ(gEXT_StartSession("qxlmd1140m000", "qxlmd140", kLabelStart, record, 0, "clab ,leng ,lhgt",
                                    true, ""),
                  c.result);
        EXPECT_EQ(record, c.record);
    }
    // Cancelling and a missing script are ordinary outcomes: they return false but report no
    // message.
    EXPECT_TRUE(messages.isEmpty());

    // A domain zoom: the start record names tc stat.
    push("qxlmd4500m000", SessionAnswerKind::Row, "1");
    // Package tc and domain stat stand side by side, and blanks fill the record up to 14
    // characters.
    QString domain(14, ' ');
    EXPECT_TRUE(
        gEXT_StartSession("qxlmd4500m000", "qxlmd400", "tcstat        ", domain, 0, "cpac ,cdom", true, ""));
    EXPECT_EQ(domain, "tcstat        ");
}

// Each of the four failures returns false, leaves the record as it was and adds one message, so
// the messages can be matched to the calls by index.
TEST_F(ActionsTest, SessionErrorsAreServerErrors) {
    QString record(22, ' ');
    push("qxlmd1140m000", SessionAnswerKind::Error, "4711");
    EXPECT_FALSE(gEXT_StartSession("qxlmd1140m000", "qxlmd140", kLabelStart, record, 0, "clab", true, ""));
    push("qxlmd1140m000", SessionAnswerKind::Row, "999");
    EXPECT_FALSE(gEXT_StartSession("qxlmd1140m000", "qxlmd140", kLabelStart, record, 0, "clab", true, ""));
    // Row 1 exists, as the zoom test shows, so this failure comes from the column name alone. An
    // unknown column gives the same error code as the refused table below.
    push("qxlmd1140m000", SessionAnswerKind::Row, "1");
    EXPECT_FALSE(
        gEXT_StartSession("qxlmd1140m000", "qxlmd140", kLabelStart, record, 0, "nosuchcolumn", true, ""));
    push("x", SessionAnswerKind::Row, "1");
    EXPECT_FALSE(gEXT_StartSession("x", "sqlite_master", "", record, 0, "name", true, ""));
    EXPECT_EQ(record, QString(22, ' '));
    // An ASSERT, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_TRUE(messages[0].contains(" 4711"));
    EXPECT_TRUE(messages[1].contains(QString::number(server_error::kSessionAnswer)));
    EXPECT_TRUE(messages[2].contains(QString::number(server_error::kSessionTable)));
    EXPECT_TRUE(messages[3].contains(QString::number(server_error::kSessionTable)));

    // Tools and runtime sessions return nothing of their own: a row answer completes them.
    push("qxlmd3110s000", SessionAnswerKind::Row, "1");
    // The same string is start record and result, so the check shows that the call leaves it
    // unchanged.
    QString tools = "2tcdem1100m0001";
    EXPECT_TRUE(gEXT_StartSession("qxlmd3110s000", "qxlmd300", tools, tools, 0, "", true, ""));
    EXPECT_EQ(tools, "2tcdem1100m0001");
}

TEST_F(ActionsTest, FormDumpScriptAndRuntimeCheck) {
    EXPECT_TRUE(gEXT_DumpForm());
    EXPECT_GT(select("SELECT groups FROM zz_form_dumps WHERE cfrm = '1100m0001'").toInt(), 0);
    EXPECT_GT(select("SELECT fields FROM zz_form_dumps WHERE cfrm = '1100m0001'").toInt(), 0);

    // An injected server error arrives through the message handler, whereas the unknown form
    // further down is reported in a dialog box.
    control(control::addFault("ext.dump.form", 1, FaultKind::Error, "77"));
    EXPECT_FALSE(gEXT_DumpForm());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("3/3 ext.dump.form(")) << messages[0].toStdString();
    gsFormCode = "9999m0001";
    // The box has to be expected before the call that shows it. Its text joins package, module and
    // form code: tc, dem and 9999m0001.
    dialogs().expectBoxContaining("holds no form tcdem9999m0001", platform::Ok);
    EXPECT_FALSE(gEXT_DumpForm());
    dialogs().verifyAllShown();

    push("ext.edit.script", SessionAnswerKind::Record, "|* edited");
    EXPECT_TRUE(gEXT_EditScript());
    // Reads the table directly, so the edit is proved to be stored and not merely reported as
    // done.
    EXPECT_EQ(select("SELECT srce FROM qxlmd230 WHERE cpac = 'tc' AND cmod = 'dem' AND cprs = '1100m000'")
                  .toString(),
              "|* edited");
    gsScriptName = "nosuch";
    EXPECT_FALSE(gEXT_EditScript());

    EXPECT_TRUE(gEXT_CheckRuntimeFormVrc("tcdem1100m000", "7.0 ", "b ", "dev "));
    EXPECT_FALSE(gEXT_CheckRuntimeFormVrc("tcdem9999m000", "7.0 ", "b ", "dev "));

    // The format counts without its trailing blank: ZZZ9.99 has 7 places.
    EXPECT_EQ(gEXT_AskFormatValue(4, "ZZZ9.99 ", 0, 0), std::optional<int32_t>(7));
    // Five places, the decimal point and three decimals make 5 + 1 + 3 = 9. Without decimals the
    // point takes no place either, so the next call gives 5.
    EXPECT_EQ(gEXT_AskFormatValue(1, "", 5, 3), std::optional<int32_t>(9));
    EXPECT_EQ(gEXT_AskFormatValue(1, "", 5, 0), std::optional<int32_t>(5));
}

TEST_F(ActionsTest, LabelsAreComputedCreatedAndFound) {
    // The search key is upper case and drops the blanks, which lets the later search find the
    // label in any spelling of case.
    const QString seak = gEXT_CompSeak("Net weight 2");
    EXPECT_EQ(seak, "NETWEIGHT2");
    int16_t height = 0, length = 0;
    // The length counts blanks too: 12 characters on 1 line.
    gEXT_CompLabelDims("Net weight 2", height, length);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(height, 1);

    EXPECT_TRUE(gEXT_InsertTable140("2", "tc", "tcdem.weight", height, length, "6.1 ", "a ", "std ",
                                    "Net weight 2", seak));
    // The second insert differs in text and search key but repeats the label code, which is enough
    // for a clash, answered with 1.
    dialogs().expectBox("HUlm error occurred : 1", platform::BoxStyle::OkOnly, "", platform::Ok);
    EXPECT_FALSE(
        gEXT_InsertTable140("2", "tc", "tcdem.weight", height, length, "6.1 ", "a ", "std ", "Again", "X"));

    // The arguments carry values both ways: 70 and 0 go in as length and height, and the found
    // label's own 12 and 1 come out. The text is replaced by the stored spelling and the code
    // comes back padded to 17.
    QString text = QString("net WEIGHT 2").leftJustified(70), code;
    int16_t found = 0;
    length = 70;
    height = 0;
    gEXT_SearchExistingLabels("2", "tc", text, code, length, height, found);
    EXPECT_NE(found, 0);
    EXPECT_EQ(code, QString("tcdem.weight").leftJustified(17));
    EXPECT_EQ(text.trimmed(), "Net weight 2");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(height, 1);

    // found still holds the previous hit, so the 0 shows that a failed search resets it.
    text = QString("No such label").leftJustified(70);
    gEXT_SearchExistingLabels("2", "tc", text, code, length, height, found);
    EXPECT_EQ(found, 0);
}

TEST_F(ActionsTest, DocumentationIsWrittenFromTheScriptAndCheckedByItsRecord) {
    EXPECT_TRUE(docExists("tcdem001.item"));
    EXPECT_FALSE(docExists("tcdem001.qty"));

    gEXT_WriteTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.qty");  // unscripted
    EXPECT_FALSE(docExists("tcdem001.qty"));
    // The quotes within the text check that they survive the way from the script to the stored
    // row.
    push("write.tech.doc", SessionAnswerKind::Record, "Quantity in \"units\".");
    gEXT_WriteTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.qty");
    EXPECT_TRUE(docExists("tcdem001.qty"));
    // The row key is module, form and field joined without separators: dem, 1100m0001,
    // tcdem001.qty.
    EXPECT_EQ(select("SELECT txta FROM qxlmd150 WHERE rkey = 'dem1100m0001tcdem001.qty'").toString(),
              "Quantity in \"units\".");
    // A blank answer takes the documentation away, unlike the unscripted call above, which changes
    // nothing.
    push("write.tech.doc", SessionAnswerKind::Blank);
    gEXT_WriteTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.qty");
    EXPECT_FALSE(docExists("tcdem001.qty"));

    gEXT_ReadTechDoc("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", "tcdem001.item");
    EXPECT_TRUE(docExists("tcdem001.item"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ActionsTest, DefaultRowsAreWrittenAtOnceOrInsideTheOpenTransaction) {
    // Joins three columns into one text for comparison. The flag is stored as 1 for true and 2 for
    // false, so the insert gives "|12|1" and the update "x > 0|3|2".
    const QString row =
        "SELECT inpc || '|' || defa || '|' || za_prop FROM qxlmd302 WHERE cpac = 'tc' AND "
        "cfrm = '1100m0001' AND sequ = ?";
    EXPECT_TRUE(gEXT_InsertTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 7, true, "", "12"));
    EXPECT_EQ(select(row, {7}).toString(), "|12|1");
    EXPECT_TRUE(
        gEXT_UpdateTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 7, false, "x > 0", "3"));
    EXPECT_EQ(select(row, {7}).toString(), "x > 0|3|2");

    // Code 1 covers both an insert of a sequence that exists and an update of one that does not;
    // code 2 stands for a value too wide for its column.
    dialogs().expectBox("HUlm error occurred : 1", platform::BoxStyle::OkOnly, "", platform::Ok);
    EXPECT_FALSE(gEXT_InsertTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 7, true, "", ""));
    dialogs().expectBox("HUlm error occurred : 1", platform::BoxStyle::OkOnly, "", platform::Ok);
    EXPECT_FALSE(gEXT_UpdateTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 99, true, "", ""));
    dialogs().expectBox("HUlm error occurred : 2", platform::BoxStyle::OkOnly, "", platform::Ok);
    EXPECT_FALSE(gEXT_UpdateTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 7, true,
                                     QString(500, 'x'), ""));

    // Inside a transaction the write goes with it: an abort takes it back.
    Store& store = server->state().store;
    store.beginWrite();
    EXPECT_TRUE(gEXT_InsertTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 8, true, "", "1"));
    // The insert must join the open transaction and not commit it, or the rollback below could no
    // longer take row 8 back.
    EXPECT_TRUE(store.inTransaction());
    store.rollbackWrite();
    EXPECT_FALSE(select(row, {8}).isValid());

    control(control::addFault("insert.qxlmd302", 1, FaultKind::Error, "55"));
    EXPECT_FALSE(gEXT_InsertTable302("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev ", 9, true, "", ""));
    // Only the injected fault reaches the handler; the three refusals above were shown as boxes
    // and left no message.
    EXPECT_EQ(messages.size(), 1);
}

// Every direct write checks each value it stores against the width the server's dictionary gives
// its column; a refused write leaves the tables as they were.
TEST_F(ActionsTest, DirectWritesRefuseAValueWiderThanItsColumn) {
    const auto label = [](const QString& code, int length, const QString& cust, const QString& desc,
                          const QString& seak) {
        return QStringLiteral(
                   "insert.qxlmd140(\"2\",\"tc\",\"%1\",%2,1,\"7.0 \",\"b \",\"%3\",\"%4\",\"%5\")")
            .arg(code)
            .arg(length)
            .arg(cust, desc, seak);
    };
    // The function name is a parameter because insert and update take the same argument list.
    const auto defaults = [](const QString& function, const QString& module, int sequence,
                             const QString& input, const QString& value) {
        return QStringLiteral(
                   "%1(\"2\",\"tc\",\"%2\",\"1100m0001\",\"7.0 \",\"b \",\"dev \",%3,1,\"%4\",\"%5\")")
            .arg(function, module)
            .arg(sequence)
            .arg(input, value);
    };
    // Sets up row 7 for the update cases. Without it their refusal could stem from the missing row
    // and say nothing about the width.
    ASSERT_EQ(server->execute(library::kExtInt, defaults("insert.qxlmd302", "dem", 7, "x", "1")).returnValue,
              "0");
    // Two row counts and the joined contents of the form's rows, split by slashes. The contents
    // are needed because a wrongly accepted update would leave both counts alone.
    const QString counts =
        "SELECT (SELECT count(*) FROM qxlmd140) || '/' || (SELECT count(*) FROM qxlmd302) "
        "|| '/' || (SELECT group_concat(inpc || defa) FROM qxlmd302 WHERE cfrm = '1100m0001')";
    const QString before = select(counts).toString();
    struct Case {
        QString call;
        QString answer;
    };
    // Values one past the limit sit beside values that fit, such as label codes of 18 and 17
    // characters. Trailing blanks do not count towards the width, so "std " with 20 more blanks is
    // accepted.
    const QList<Case> cases{
        {label(QString(17, 'c'), 5, "std ", "Fits", "FITS"), "0"},  // the widest values that fit
        {label(QString(18, 'c'), 5, "std ", "Code", "CODE"), "2"},
        {label("tc.wide.length", 1000, "std ", "Length", "LENGTH"), "2"},
        {label("tc.wide.cust", 5, "stand", "Cust", "CUST"), "2"},
        {label("tc.wide.desc", 5, "std ", QString(71, 'd'), "D"), "2"},
        {label("tc.wide.seak", 5, "std ", "Seak", QString(11, 'S')), "2"},
        {label("tc.trailing", 5, "std " + QString(20, ' '), "Blanks " + QString(90, ' '), "B"), "0"},
        {defaults("insert.qxlmd302", "dem", 8, QString(66, 'i'), ""), "2"},
        {defaults("insert.qxlmd302", "demo", 8, "", ""), "2"},
        {defaults("insert.qxlmd302", "dem", 100000, "", ""), "2"},
        {defaults("update.qxlmd302.hulm", "dem", 7, "", QString(66, 'v')), "2"},
        {defaults("update.qxlmd302.hulm", "dem", 7, QString(66, 'i'), ""), "2"},
    };
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        const CallOutcome out = server->execute(library::kExtInt, c.call);
        // A refusal is no server error: zarnError stays 0 and the answer 2 is the only sign of it.
        EXPECT_EQ(out.zarnError, 0);
        EXPECT_EQ(out.returnValue, c.answer);
        if (out.returnValue == "0") ++written;
    }
    const QStringList parts = before.split('/');
    // The accepted cases are both labels, so only the first count may grow, by 2; the defaults
    // keep their count and contents.
    EXPECT_EQ(select(counts).toString(),
              QStringLiteral("%1/%2/%3").arg(parts[0].toInt() + written).arg(parts[1], parts[2]));
}

TEST_F(ActionsTest, ValidationsAnswerFromTheDictionary) {
    EXPECT_TRUE(gEXT_ValidateIconName("form_tc", "demo.logo"));
    EXPECT_FALSE(gEXT_ValidateIconName("form_tc", "no.such.icon"));
    // The icon exists under form_tc only, so the group has to take part in the lookup.
    EXPECT_FALSE(gEXT_ValidateIconName("form_qx", "demo.logo"));
    struct Case {
        QString table;
        QString field;
        int32_t expected;
    };
    // A field is accepted with or without its table name in front. The two refusals are kept
    // apart: -1 for nosuch and for desc in table 003, -2 for tcdem001.qty.
    const QList<Case> cases{
        {"002", "tcdem002.desc", 0}, {"002", "desc", 0},  {"002", "mngr", 0},
        {"002", "nosuch", -1},       {"003", "desc", -1}, {"001", "tcdem001.qty", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(gEXT_ValidateSearchDesc("tc", "dem", c.table, "7.0 ", "b ", "dev ", c.field), c.expected);
    }
}

TEST_F(ActionsTest, PicturesAreServedAndOnlyServedFilesRemoved) {
    QString file;
    ASSERT_EQ(gEXT_GetPicture("form_tc", "demo.logo", file), 0);
    EXPECT_EQ(file, "demo.logo.bmp");
    QFile picture(pictures.filePath(file));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // BM are the first two bytes of a BMP file.
    EXPECT_TRUE(picture.readAll().startsWith("BM"));
    // Closed before the removal below, since Windows may refuse to delete an open file.
    picture.close();

    QString missing = "keep";
    EXPECT_NE(gEXT_GetPicture("form_tc", "../../etc/passwd", missing), 0);
    // The refused name must not have left a file in the folder either.
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files), QStringList({"demo.logo.bmp"}));

    // Lies in the picture folder but was never handed out by gEXT_GetPicture, so removing it by
    // name has to fail.
    QFile other(pictures.filePath("other.bmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_NE(gEXT_RemoveFileFromServer(" ", "other"), 0);
    EXPECT_NE(gEXT_RemoveFileFromServer(" ", "../other"), 0);
    EXPECT_TRUE(other.exists());
    EXPECT_EQ(gEXT_RemoveFileFromServer(" ", "demo.logo"), 0);
    EXPECT_FALSE(QFile::exists(pictures.filePath("demo.logo.bmp")));
}

// Icon names that differ only in characters a file name cannot hold each get a file of their own,
// with their own picture, inside the picture folder.
TEST_F(ActionsTest, DistinctIconNamesGiveDistinctPictureFiles) {
    // The value 005f is the hexadecimal code of the underscore. A scheme that escapes characters
    // as an underscore with four digits, but leaves plain underscores alone, could give one file
    // name to two of these icons.
    const QStringList icons{"demo_logo",     "demo logo", "demo/logo", "demo__logo",
                            "demo_005flogo", "../up",     "d\u00e9mo"};
    for (const QString& icon : icons)
        server->state().store.exec("INSERT INTO qxdsk903 (icgp, icon, pict) VALUES ('form_tc', ?, ?)",
                                   {icon, QByteArray("BM " + icon.toUtf8())});
    QSet<QString> files;
    for (const QString& icon : icons) {
        SCOPED_TRACE(icon.toStdString());
        QString file;
        ASSERT_EQ(gEXT_GetPicture("form_tc", icon, file), 0);
        EXPECT_FALSE(file.contains('/'));
        files.insert(file);
        QFile picture(pictures.filePath(file));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture.readAll(), QByteArray("BM " + icon.toUtf8()));
    }
    // Each file is read right after its call, so a later icon overwriting it would pass the
    // content check. The number of distinct names and the number of files in the folder catch
    // that.
    EXPECT_EQ(files.size(), icons.size());
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files).size(), icons.size());
}

TEST_F(ActionsTest, IconChooserAnswersFromItsScript) {
    QString icon = "demo.logo";
    push("select.icon", SessionAnswerKind::Row, "2");
    EXPECT_EQ(gEXT_SelectIcon("form_tc", icon), 0);
    // The chosen name comes back padded to 16 characters, whether it was picked by row or given
    // literally.
    EXPECT_EQ(icon, QString("demo.warn").leftJustified(16));

    push("select.icon", SessionAnswerKind::Record, "demo.item");
    EXPECT_EQ(gEXT_SelectIcon("form_tc", icon), 0);
    EXPECT_EQ(icon, QString("demo.item").leftJustified(16));

    EXPECT_NE(gEXT_SelectIcon("form_tc", icon), 0);  // unscripted: nothing chosen
    // With nothing chosen, the caller keeps the icon from the call before.
    EXPECT_EQ(icon.trimmed(), "demo.item");

    push("select.icon", SessionAnswerKind::Error, "31");
    EXPECT_EQ(gEXT_SelectIcon("form_tc", icon), kEXT_IconCallFailed);
    // Only the scripted error is reported; the unscripted call fails without a message.
    EXPECT_EQ(messages.size(), 1);
}
