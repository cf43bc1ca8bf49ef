// The look-up wrappers end to end: the editor's wrappers against the stand-in server's engine on the
// demo database, in process.
#include <gtest/gtest.h>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "engine/Library_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/TestDatabase.h"

namespace {

// Closes each variable-length text in a set reply. Descriptions and initial values come back
// unpadded, so this character, not a fixed width, shows where one record ends and the next begins.
const QChar kEnd(1);

// Fills up with blanks but never cuts: leftJustified without its truncate flag returns a text
// longer than n whole, which would shift every field behind it. Widths count QChars, not bytes, so
// "grüße" takes 5 of 17 places.
QString pad(const QString& s, int n) {
    return s.leftJustified(n, ' ');
}

// Runs the wrappers against an engine in the test's own process and collects what they report in
// messages. The wrappers work on global state, so SetUp and TearDown both reset it and no test
// inherits the language, connection or handler of the one before.
class LookupsTest : public PlatformTest {
  protected:
    // The resets come before connect, since connect fills globals such as giLengthFactor. The
    // handler is set last, so messages starts with what the test's own calls report, not with
    // anything from the first handshake.
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gEXT_ResetState();
        gGLOB_ResetRunState();
        gbLogging = false;
        gsFormKeyLanguage = "2";
        connect();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                // A report reads "kind/code first|second", for example "3/3 <call>| 77". The two
                // texts go in through one arg call, which replaces both places in a single pass,
                // so a "%4" inside the call's text is not taken for a placeholder.
                messages << QString("%1/%2 %3|%4").arg(kind).arg(code).arg(a1, a2);
                return platform::Ok;
            });
    }
    // The global handler captures this fixture, so it has to be dropped before the fixture is
    // destroyed; a later report would otherwise write to a dead messages list.
    void TearDown() override {
        gZINT_ResetState();
        gEXT_ResetState();
        gGLOB_SetMessageHandler({});
        PlatformTest::TearDown();
    }
    // The editor's start: the handshake tells the length factor, then the layouts are registered.
    void connect() {
        // Assigning a new engine replaces that of an earlier connect. A test that changes a
        // setting read at the handshake, such as length_factor, must therefore call connect again
        // before it sends anything.
        goZarnObject = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true});
        qint32 factor = 0;
        QString version;
        gEXT_InitDllExtInt(factor, version);
        giLengthFactor = static_cast<int16_t>(factor);
        gZGLOB_InitTableLayouts();
    }
    // Sends a call to the engine's control library and checks both execute's own result and the
    // error the server left. A failed ASSERT here ends this helper alone; the calling test runs
    // on.
    void control(const QString& call) {
        ASSERT_EQ(goZarnObject->execute(devserver::library::kControl, call), 0);
        ASSERT_EQ(goZarnObject->zarnError(), 0);
    }
    // Makes the next call of a server function answer with the given error. The name is the
    // server's, such as "get.table.vrc", not the wrapper's. The fault is spent after one call: the
    // same look-up right after it succeeds.
    void failNext(const QString& function, qint32 error) {
        control(
            devserver::control::addFault(function, 1, devserver::FaultKind::Error, QString::number(error)));
    }

    // Built with the fixture, before SetUp runs, so its path is there for connect. Rows written
    // through it go in over a connection other than the engine's.
    TestDatabase db;
    // Empty at the end of a test means that no wrapper reported an error, also not for names that
    // were simply not found.
    QStringList messages;
};

// A labelset request record: package, code, wanted length and height, room for the description.
QString labelRequest(const QString& code, int length, int height, int factor = 1) {
    // At factor 1 a record is 2 + 17 + 6 + 71 = 96 characters, at factor 2 it is 166. The engine
    // takes whole records of the current width, so factor must match the one connect learned. The
    // sizes are three digits each; a larger number would widen the record.
    return "tc" + pad(code, 17) + QString::asprintf("%03d%03d", length, height) +
           QString(70 * factor + 1, ' ');
}
// Length and height are passed as three-digit text, and the description is not padded, so a reply
// is usually shorter than its request.
QString labelReply(const QString& code, const QString& length, const QString& height, const QString& desc) {
    return "tc" + pad(code, 17) + length + height + desc + kEnd;
}

// One label is asked for at several sizes in one buffer, and the answers keep the order of the
// requests. Length 25 gets the variant of 20, and length 5, which none fits, gets that of 10. The
// unknown label keeps its place with the size as asked and an empty text.
TEST_F(LookupsTest, LabelSetAnswersTheBestSizeOfEachLabel) {
    QString buffer = labelRequest("tcdem001.item", 20, 1) + labelRequest("tcdem001.item", 25, 1) +
                     labelRequest("tcdem001.item", 5, 1) + labelRequest("tcdem001.item", 20, 2) +
                     labelRequest("tcdem001.nosuch", 20, 1);
    // The buffer is request and reply in one: the wrapper overwrites it, so it has to be built
    // anew for each call.
    EXPECT_TRUE(gEXT_GetLabelSet(-1, buffer));
    EXPECT_EQ(buffer, labelReply("tcdem001.item", "020", "001", "Item Code") +
                          labelReply("tcdem001.item", "020", "001", "Item Code") +
                          labelReply("tcdem001.item", "010", "001", "Item") +
                          labelReply("tcdem001.item", "020", "002", "Item Code") +
                          labelReply("tcdem001.nosuch", "020", "001", ""));
    // The language is not part of the record; the wrapper takes it from this global, and the same
    // kind of request now finds the German text.
    gsFormKeyLanguage = "1";
    buffer = labelRequest("tcdem001.stat", 30, 1);
    EXPECT_TRUE(gEXT_GetLabelSet(1, buffer));
    EXPECT_EQ(buffer, labelReply("tcdem001.stat", "030", "001", "Artikelstatus"));
    EXPECT_TRUE(messages.isEmpty());
}

// A label asked for at a size by itself (get.label) and in a set (get.label.set) is answered by one
// rule: the exact size, else the longest of that height that fits, else the first. Both give the
// variant's own size, so the property window and the preview show what the load shows.
TEST_F(LookupsTest, TheLabelAndTheLabelSetAnswerEverySizeAlike) {
    db.exec(R"(INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, "desc") VALUES
               ('2', 'tc', 'zz.sizes', 1, 10, '7.0', 'b', 'dev', 'Ten'),
               ('2', 'tc', 'zz.sizes', 1, 20, '7.0', 'b', 'dev', 'Twenty'),
               ('2', 'tc', 'zz.sizes', 1, 30, '7.0', 'b', 'dev', 'Thirty'),
               ('2', 'tc', 'zz.sizes', 2, 20, '7.0', 'b', 'dev', 'Twenty high'))");
    struct Case {
        const char* what;
        int length, height;
        int foundLength, foundHeight;
        const char* description;
    };
    // Traced for height 2, which has the one variant of 20: length 35 takes it as the longest that
    // fits, while 15 fits none, so the answer falls back to the first variant, 10 by 1, of another
    // height. Height 3 has no variant and ends at the same fallback.
    const Case cases[] = {
        {"exact", 20, 1, 20, 1, "Twenty"},
        {"between two", 25, 1, 20, 1, "Twenty"},
        {"larger than every variant", 99, 1, 30, 1, "Thirty"},
        {"smaller than every variant", 5, 1, 10, 1, "Ten"},
        {"exact of the other height", 20, 2, 20, 2, "Twenty high"},
        {"larger, of the other height", 35, 2, 20, 2, "Twenty high"},
        {"smaller than every of that height", 15, 2, 10, 1, "Ten"},
        {"a height without a variant", 30, 3, 10, 1, "Ten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        // Length and height go in as the wanted size and come back as the size found, so each case
        // needs fresh variables.
        int16_t length = int16_t(c.length), height = int16_t(c.height);
        EXPECT_EQ(gEXT_GetLabel("tc", pad("zz.sizes", 17), "2", text, length, height, 0, 1), 0);
        EXPECT_EQ(text, pad(c.description, 70));
        EXPECT_EQ(length, c.foundLength);
        EXPECT_EQ(height, c.foundHeight);

        QString buffer = labelRequest("zz.sizes", c.length, c.height);
        EXPECT_TRUE(gEXT_GetLabelSet(1, buffer));
        EXPECT_EQ(buffer, labelReply("zz.sizes", QString::asprintf("%03d", c.foundLength),
                                     QString::asprintf("%03d", c.foundHeight), c.description));
    }
    // A label of no variant in the language is not found: no text, the size as asked.
    for (const char* language : {"1", "2"}) {
        SCOPED_TRACE(language);
        // Two ways to miss: a label that exists but has no variant in language 1, and a code that
        // exists in no language. The comparison with QLatin1String compares characters, not
        // pointers.
        const QString code = language == QLatin1String("1") ? "zz.sizes" : "zz.nosuch";
        // A text that is not blank beforehand shows that a miss clears it rather than leaving the
        // caller's old value.
        QString text = "before";
        int16_t length = 25, height = 1;
        EXPECT_NE(gEXT_GetLabel("tc", pad(code, 17), language, text, length, height, 0, 1), 0);
        EXPECT_EQ(text.trimmed(), "");
        EXPECT_EQ(length, 25);
        EXPECT_EQ(height, 1);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// Labels whose package and code run together alike stay apart, a label asked again is answered alike,
// and texts beyond ASCII in the code and the description come back as stored.
TEST_F(LookupsTest, LabelSetKeepsLabelsApartAndTextsBeyondAscii) {
    db.exec(R"(INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, "desc") VALUES
               ('2', 't', 'cx.a', 1, 10, '7.0', 'b', 'dev', 'Eins'),
               ('2', 'tc', 'x.a', 1, 10, '7.0', 'b', 'dev', 'Zwei'),
               ('2', 'tc', 'grüße', 1, 10, '7.0', 'b', 'dev', 'Grüße 𝄞'))");
    // Padding the package to two places is what keeps "t" + "cx.a" and "tc" + "x.a" apart;
    // unpadded, both would read "tcx.a".
    const auto record = [](const QString& package, const QString& code, const QString& rest) {
        return pad(package, 2) + pad(code, 17) + rest;
    };
    const QString wanted = "010001" + QString(71, ' ');
    // The fourth record repeats the first, with others between them, and must get its own full
    // answer in its own place.
    QString buffer = record("t", "cx.a", wanted) + record("tc", "x.a", wanted) +
                     record("tc", "grüße", wanted) + record("t", "cx.a", wanted);
    EXPECT_TRUE(gEXT_GetLabelSet(-1, buffer));
    EXPECT_EQ(buffer, record("t", "cx.a", QString("010001Eins") + kEnd) +
                          record("tc", "x.a", QString("010001Zwei") + kEnd) +
                          record("tc", "grüße", QString("010001Grüße 𝄞") + kEnd) +
                          record("t", "cx.a", QString("010001Eins") + kEnd));
    EXPECT_TRUE(messages.isEmpty());
}

// A table-field set request record: the table and the field, room for the answer.
QString tablefieldRequest(const QString& field) {
    // The key is 8 characters of table plus 8 of field. The 51 blanks hold 20 characters of fixed
    // answer, an initial value of up to 30 and the end mark, which makes 67 per record.
    return pad("tcdem001" + field, 16) + QString(51, ' ');
}

// Texts beyond ASCII, in the request and in the row, come back as stored, beside plain ones and an
// unknown field.
TEST_F(LookupsTest, TablefieldSetAnswersEachFieldAsStored) {
    db.exec(R"(INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, mand, dept,
               iniv, rfpa) VALUES
               ('tc', 'dem', '001', '7.0', 'b', 'dev', 'grüße', 901, 'tc', 'dömäne', 1, 3, 'Grüße "x" 𝄞', 'tc'),
               ('tc', 'dem', '001', '7.0', 'b', 'dev', 'plain', 902, 'tc', 'tcdom', 2, 0, 'init', ''))");
    QString buffer = tablefieldRequest("grüße") + tablefieldRequest("plain") + tablefieldRequest("nosuch");
    EXPECT_TRUE(gEXT_GetTablefieldSet("tc", "dem", "001", buffer));
    // After the key come package (2), domain (12), mand (1), rfpa (2) and dept (3), then the
    // initial value. A stored dept of 0 is answered as "1  ", as the plain field shows. Quotes in
    // the initial value stay doubled in this reply, unlike in a label set.
    EXPECT_EQ(buffer, pad("tcdem001grüße", 16) + "tc" + pad("dömäne", 12) + "1" + "tc" + "3  " +
                          "Grüße \"\"x\"\" 𝄞" + kEnd + pad("tcdem001plain", 16) + "tc" + pad("tcdom", 12) +
                          "2" + "  " + "1  " + "init" + kEnd + pad("tcdem001nosuch", 16) + QString(20, ' ') +
                          kEnd);
    EXPECT_TRUE(messages.isEmpty());
}

// What the sets read is kept from call to call only while the database is as it was read: a change by
// another connection, and a label the server itself inserts, are answered at the next call.
TEST_F(LookupsTest, SetsAnswerWhatIsStoredNowAfterAnyChangeOfTheDatabase) {
    db.exec(R"(INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, mand, dept,
               iniv, rfpa) VALUES ('tc', 'dem', '001', '7.0', 'b', 'dev', 'plain', 902, 'tc', 'tcdom', 2, 0,
               'init', ''))");
    // Takes both requests by value because the wrappers overwrite them, so the same originals can
    // be sent after each change. EXPECT is used since ASSERT cannot stand in a function that
    // returns a value.
    const auto ask = [](QString labels, QString fields) {
        EXPECT_TRUE(gEXT_GetLabelSet(-1, labels));
        EXPECT_TRUE(gEXT_GetTablefieldSet("tc", "dem", "001", fields));
        return labels + fields;
    };
    // The second label does not exist yet; its empty answer must not be kept once it is inserted.
    // The field is asked for twice in one buffer, and both records must show the current value.
    const QString labels = labelRequest("tcdem001.item", 20, 1) + labelRequest("tcdem001.fresh", 10, 1);
    const QString fields = tablefieldRequest("plain") + tablefieldRequest("plain");
    const auto answer = [](const QString& item, const QString& fresh, const QString& initial) {
        const QString field =
            pad("tcdem001plain", 16) + "tc" + pad("tcdom", 12) + "2" + "  " + "1  " + initial + kEnd;
        return labelReply("tcdem001.item", "020", "001", item) +
               labelReply("tcdem001.fresh", "010", "001", fresh) + field + field;
    };
    EXPECT_EQ(ask(labels, fields), answer("Item Code", "", "init"));
    // Asked again with nothing changed in between, so an answer from what was kept must equal one
    // read afresh.
    EXPECT_EQ(ask(labels, fields), answer("Item Code", "", "init"));

    db.exec(R"(UPDATE qxlmd140 SET "desc" = 'Item No.' WHERE clan = '2' AND cpac = 'tc' AND
               clab = 'tcdem001.item' AND leng = 20 AND lhgt = 1)");
    db.exec("UPDATE qxlmd422 SET iniv = 'later' WHERE fdnm = 'plain'");
    EXPECT_EQ(ask(labels, fields), answer("Item No.", "", "later"));

    // This insert goes through the engine itself, not through db. SQLite's data_version does not
    // move for a connection's own commits, so watching that value alone would miss this change.
    ASSERT_EQ(goZarnObject->execute(
                  devserver::library::kExtInt,
                  R"(insert.qxlmd140("2","tc","tcdem001.fresh",10,1,"7.0","b","dev","Fresh","FRESH"))"),
              0);
    ASSERT_EQ(goZarnObject->zarnError(), 0);
    EXPECT_EQ(ask(labels, fields), answer("Item No.", "Fresh", "later"));
    EXPECT_TRUE(messages.isEmpty());
}

// The length factor sets the record width on both sides. A request that does not divide into whole
// records is refused as a whole: the wrapper returns false, leaves the buffer as sent and reports
// one error.
TEST_F(LookupsTest, LabelSetAtFactorTwoAndARequestThatIsNoWholeRecord) {
    db.setSetting("length_factor", "2");
    connect();
    db.exec(R"(INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, "desc") VALUES
               ('2', 'tc', 'zz.quote', 1, 20, '7.0', 'b', 'dev', 'Say "hi"'))");
    QString buffer = labelRequest("zz.quote", 20, 1, 2);
    ASSERT_EQ(buffer.size(), 166);
    // The quotes in the description come back single here, while the table-field and group sets
    // hand them out doubled.
    EXPECT_TRUE(gEXT_GetLabelSet(1, buffer));
    EXPECT_EQ(buffer, labelReply("zz.quote", "020", "001", "Say \"hi\""));

    // The record has 96 characters where the connection now expects 166.
    buffer = labelRequest("tcdem001.item", 20, 1, 1);  // a factor-1 record is no whole factor-2 record
    const QString sent = buffer;
    EXPECT_FALSE(gEXT_GetLabelSet(1, buffer));
    EXPECT_EQ(buffer, sent);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().endsWith("| " + QString::number(platform::server_error::kSetRequest)));
}

// Of the one-line variants, that of length 40 gives the tab text and that of 60 the frame text;
// the two-line variant appears in neither. The set puts the tab first, but gEXT_GetGroupLabels
// takes frame before tab, so the two are easily swapped.
TEST_F(LookupsTest, GroupLabelsGiveTheTabAndTheFrameText) {
    db.exec(R"(INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, "desc") VALUES
               ('2', 'tc', 'zz.group', 1, 40, '7.0', 'b', 'dev', 'Tab'),
               ('2', 'tc', 'zz.group', 1, 60, '7.0', 'b', 'dev', 'The "frame" text'),
               ('2', 'tc', 'zz.group', 2, 70, '7.0', 'b', 'dev', 'Two lines'))");
    // Each record leaves 142 places, two texts of 70 with an end mark each. An unknown label still
    // answers both marks, so a reader can count two texts per record.
    QString buffer =
        "tc" + pad("zz.group", 17) + QString(142, ' ') + "tc" + pad("zz.none", 17) + QString(142, ' ');
    EXPECT_TRUE(gEXT_GetGroupLabelsSet(buffer));
    // Not collapsed by the wrapper: the record decoder undoes the doubled quote.
    EXPECT_EQ(buffer, "tc" + pad("zz.group", 17) + "Tab" + kEnd + "The \"\"frame\"\" text" + kEnd + "tc" +
                          pad("zz.none", 17) + kEnd + kEnd);

    QString frame = "f", tab = "t";
    EXPECT_TRUE(gEXT_GetGroupLabels("tc", pad("zz.group", 17), frame, tab));
    EXPECT_EQ(frame, pad("The \"frame\" text", 70));
    EXPECT_EQ(tab, pad("Tab", 70));
    EXPECT_FALSE(gEXT_GetGroupLabels("tc", pad("zz.none", 17), frame, tab));
    EXPECT_EQ(frame, pad("", 70));  // a label the server does not know answers blanks
    EXPECT_TRUE(messages.isEmpty());
}

// A form holds fields of the tables its main table refers to: every table of the dictionary answers,
// whatever table the call names; a field the dictionary lacks gets a blank package.
TEST_F(LookupsTest, TablefieldSetFillsTheFieldsOfEveryTable) {
    const auto request = [](const QString& key) { return pad(key, 67); };
    // The field grp is asked for in two tables and differs: mandatory flag 2 with reference
    // package tc in table 001, flag 1 and no reference in 002. Table 009 is not in the dictionary,
    // and the first field is repeated at the end.
    QString buffer = request("tcdem001item") + request("tcdem001stat") + request("tcdem001grp") +
                     request("tcdem001nosuch") + request("tcdem002grp") + request("tcdem009grp") +
                     request("tcdem001item");
    EXPECT_TRUE(gEXT_GetTablefieldSet("tc", "dem", "001", buffer));
    const QString unknown = QString(2 + 12 + 1 + 2 + 3, ' ') + kEnd;
    EXPECT_EQ(buffer, pad("tcdem001item", 16) + "tcitem        1  1  " + kEnd + pad("tcdem001stat", 16) +
                          "tcstat        1  1  tcstat.open" + kEnd + pad("tcdem001grp", 16) +
                          "tcgrp         2tc1  " + kEnd + pad("tcdem001nosuch", 16) + unknown +
                          pad("tcdem002grp", 16) + "tcgrp         1  1  " + kEnd + pad("tcdem009grp", 16) +
                          unknown + pad("tcdem001item", 16) + "tcitem        1  1  " + kEnd);
}

// A request too short to name a table and a column, or blank, is a field the dictionary lacks; a
// quote in it is part of the name, found nowhere.
TEST_F(LookupsTest, TablefieldSetAnswersShortBlankAndQuotedRequestsAsUnknown) {
    const auto request = [](const QString& key) { return pad(key, 67); };
    // The known field comes last to show that the three unknown ones before it neither stop the
    // set nor shift its records.
    QString buffer = request("tc") + request("") + request("tcdem001it'em") + request("tcdem001item");
    EXPECT_TRUE(gEXT_GetTablefieldSet("tc", "dem", "001", buffer));
    const QString unknown = QString(2 + 12 + 1 + 2 + 3, ' ') + kEnd;
    EXPECT_EQ(buffer, pad("tc", 16) + unknown + pad("", 16) + unknown + pad("tcdem001it'em", 16) + unknown +
                          pad("tcdem001item", 16) + "tcitem        1  1  " + kEnd);
}

// The buffer is a row of 18-character slots, 32 of them in 576, and the return value is the number
// filled. The same buffer is passed on from call to call, so each answer must blank what the
// previous one left behind.
TEST_F(LookupsTest, SlotListsOfIndexViewAndCombinedFields) {
    QString buffer(576, ' ');
    EXPECT_EQ(gEXT_GetIndexFields("tc", "dem", "001", "7.0 ", "b ", "dev ", buffer), 1);
    EXPECT_EQ(buffer, pad("tcdem001.item", 576));
    QString unknown(576, ' ');
    EXPECT_EQ(gEXT_GetIndexFields("tc", "dem", "001", "6.1 ", "a ", "std ", unknown), 0);
    EXPECT_EQ(unknown, QString(576, ' '));

    EXPECT_EQ(gEXT_GetViewFields("tc", "dem", "1100m000", "tc", "dem", "001", "7.0 ", "b ", "dev ", buffer),
              1);
    EXPECT_EQ(buffer, pad("tcdem001.grp", 576));

    EXPECT_EQ(gEXT_GetCombinedFields("tcdem001.ikey", buffer), 2);
    EXPECT_EQ(buffer, pad(pad("tcdem001.item", 18) + "tcdem001.grp", 576));
    // A plain field is not a combined one: the count is 0 and the slots are blank.
    EXPECT_EQ(gEXT_GetCombinedFields("tcdem001.item", buffer), 0);
    EXPECT_EQ(buffer, QString(576, ' '));
}

// Each row lists all outputs of one field. The inactive field oldc differs from the active ones by
// a 2 in c, and sale shows a depth of 12 in b.
TEST_F(LookupsTest, TablefieldInfoOfPlainReferenceInactiveAndUnknownFields) {
    struct Case {
        QString field;
        bool exists;
        QString outputs;  // pacd|cdom|a|clab|rfpa|b|c|d|iniv, trimmed
    };
    const QList<Case> cases = {
        {"item", true, "tc|item|1|tcdem001.item||1|1|0|"},
        {"stat", true, "tc|stat|1|tcdem001.stat||1|1|0|tcstat.open"},
        {"grp", true, "tc|grp|2|tcdem001.grp|tc|1|1|0|"},
        {"sale", true, "tc|amnt|2|tcdem001.sale||12|1|0|"},
        {"oldc", true, "tc|dsca|2|tcdem001.oldc||1|2|0|"},
        {"nosuch", false, "||9|||9|9|9|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        QString pacd, cdom, clab, rfpa, iniv;
        // Nines stand in for values the server did not give: for the unknown field they must
        // survive the call.
        qint32 a = 9, b = 9, cc = 9, d = 9;
        EXPECT_EQ(gEXT_GetTablefieldInfo("tc", "dem", "001", pad(c.field, 8), pacd, cdom, a, clab, rfpa, b,
                                         cc, d, iniv, "7.0 ", "b ", "dev "),
                  c.exists);
        // Trailing blanks are stripped from each output before joining, so this comparison does
        // not check widths; the initial value's width of 30 is checked separately, for the unknown
        // field too.
        EXPECT_EQ(QStringList({pacd, cdom, QString::number(a), clab, rfpa, QString::number(b),
                               QString::number(cc), QString::number(d), iniv})
                      .replaceInStrings(QRegularExpression(" +$"), "")
                      .join('|'),
                  c.outputs);
        EXPECT_EQ(iniv.size(), 30);
    }
}

// The wrapper returns nothing, so a caller can tell an unknown domain by its outputs alone: type
// and length become 0 and no message is reported. The variables are shared by all calls, and
// length still holds 16 from tcitem when the unknown domain is asked.
TEST_F(LookupsTest, DomainInfo) {
    int16_t type = 0, before = 0, after = 0, length = 0;
    bool check = false;
    QString format;
    qint32 further = 0;
    gEXT_GetDomainInfo("tcstat", type, check, format, before, after, length, further);
    EXPECT_EQ(type, 7);
    EXPECT_FALSE(check);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(format, QString(30, ' '));
    gEXT_GetDomainInfo("tcyeno", type, check, format, before, after, length, further);
    EXPECT_TRUE(check);
    gEXT_GetDomainInfo("tcitem", type, check, format, before, after, length, further);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(length, 16);
    // An unknown domain hands the placeholders back as they were sent, and the wrapper takes them over.
    type = 99;
    gEXT_GetDomainInfo("tcnosuch", type, check, format, before, after, length, further);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(messages.isEmpty());
}

// Version, release and customer are passed and returned padded to 4, 2 and 4 characters. Each
// look-up is tried with a key that exists and with one that differs in a single part, and a miss
// is an answer, not an error.
TEST_F(LookupsTest, VersionLookups) {
    EXPECT_TRUE(gEXT_IsDevVrc("tc", "7.0 ", "b ", "dev "));
    EXPECT_FALSE(gEXT_IsDevVrc("tc", "6.1 ", "a ", "std "));
    EXPECT_FALSE(gEXT_IsDevVrc("zz", "7.0 ", "b ", "dev "));

    QString p, v, r, c, d;
    gEXT_GetOrigVrc("tc", "7.0 ", "b ", "dev ", p, v, r, c);
    EXPECT_EQ(QStringList({p, v, r, c}), QStringList({"tc", "6.1 ", "a ", "std "}));
    gEXT_GetOrigVrc("tc", "6.1 ", "a ", "std ", p, v, r, c);  // a base version is its own origin
    EXPECT_EQ(QStringList({p, v, r, c}), QStringList({"tc", "6.1 ", "a ", "std "}));

    EXPECT_TRUE(gEXT_GetDomainVrc("tc", pad("stat", 12), 0, v, r, c, d));
    EXPECT_EQ(QStringList({v, r, c, d}), QStringList({"7.0 ", "b ", "dev ", pad("Item status", 60)}));
    EXPECT_FALSE(gEXT_GetDomainVrc("tc", pad("nosuch", 12), 0, v, r, c, d));

    EXPECT_TRUE(gEXT_GetTableVrc("tc", "dem", "002", 0, v, r, c));
    EXPECT_FALSE(gEXT_GetTableVrc("tc", "dem", "999", 0, v, r, c));

    EXPECT_TRUE(gEXT_GetMenuVrc("tc", "dem", "2000m000", "2", 1, v, r, c));
    EXPECT_FALSE(gEXT_GetMenuVrc("tc", "dem", "2000m000", "3", 1, v, r, c));

    EXPECT_TRUE(gEXT_GetMessageVrc("tc", pad("dem00001", 12)));
    EXPECT_FALSE(gEXT_GetMessageVrc("tc", pad("dem09999", 12)));
    EXPECT_TRUE(messages.isEmpty());
}

// A session code has 8 characters but the form code 9, hence the trailing blank in "1100m000 " and
// the form "1100m0001". A session without a main table gives blanks for package, module and
// number, 2 + 3 + 3 = 8.
TEST_F(LookupsTest, SessionAndFormLookups) {
    QString v, r, c, mp, mm, mn, sm, sc;
    int16_t type = 0;
    EXPECT_TRUE(gEXT_GetSessionVrcFull("tc", "dem", "1100m000", 0, v, r, c, mp, mm, mn, type, sm, sc));
    EXPECT_EQ(QStringList({v, r, c, mp, mm, mn, sm, sc}),
              QStringList({"7.0 ", "b ", "dev ", "tc", "dem", "001", "dem", "1100m000 "}));
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(gEXT_GetSessionVrc("tc", "dem", "1400m000", 1, v, r, c, mp, mm, mn, type));
    EXPECT_EQ(mp + mm + mn, QString(8, ' '));  // a session without main table
    EXPECT_FALSE(gEXT_GetSessionVrc("tc", "dem", "9999m000", 1, v, r, c, mp, mm, mn, type));

    EXPECT_TRUE(gEXT_GetSessionInfo("tc", "dem", "1300m000", "7.0 ", "b ", "dev ", mp, mm, mn, type, sm, sc));
    EXPECT_EQ(type, 4);
    EXPECT_FALSE(
        gEXT_GetSessionInfo("tc", "dem", "1300m000", "6.1 ", "a ", "std ", mp, mm, mn, type, sm, sc));

    EXPECT_TRUE(gEXT_CheckFormType("2", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev "));
    // Same form, wrong version; the next line has the right version and the wrong language. Both
    // parts must match.
    EXPECT_FALSE(gEXT_CheckFormType("2", "tc", "dem", "1100m0001", "6.1 ", "a ", "std "));
    EXPECT_FALSE(gEXT_CheckFormType("1", "tc", "dem", "1100m0001", "7.0 ", "b ", "dev "));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LookupsTest, AServerErrorIsReportedOnceAndTheNextCallWorks) {
    failNext("get.table.vrc", 77);
    QString v = "v", r = "r", c = "c";
    EXPECT_FALSE(gEXT_GetTableVrc("tc", "dem", "001", 0, v, r, c));
    // On an error the three outputs keep what the caller put in.
    EXPECT_EQ(v + r + c, "vrc");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), "3/3 " + gsLastExtCall + "| 77");
    EXPECT_TRUE(gEXT_GetTableVrc("tc", "dem", "001", 0, v, r, c));
    EXPECT_EQ(v + r + c, "7.0 b dev ");

    failNext("get.combined.fields", 78);
    QString buffer = "x";
    EXPECT_EQ(gEXT_GetCombinedFields("tcdem001.ikey", buffer), 0);
    // Unlike the version look-up, this wrapper blanks its buffer on an error and returns 0, just
    // as for a field that is not combined; the message is what tells the two apart.
    EXPECT_EQ(buffer, QString(576, ' '));
    EXPECT_EQ(messages.size(), 2);
}

}  // namespace
