// The query layer and the mutation batch as the editor drives them: exact call texts, the fetch
// protocol's blocks, the batch's records and cut points, against a recording server object.
#include <gtest/gtest.h>

#include <functional>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "server/mod_DesignDefinitions_Pairs.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions_Columns.h"
#include "support/FakePlatform.h"
#include "support/RecordingAutomation.h"

namespace {

using Answer = fake::AutomationAnswer;

// Each test starts from reset batch and interface state, a server that answers 0 unless scripted
// otherwise, and a fixed form identity. What goes through the global message handler lands in
// messages, while boxes are expected through dialogs(), so a test can tell the two ways of
// reporting apart.
class HulmTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gHULM_ResetState();
        server.returnValue = "0";
        fake::installRecordingAutomation(server);
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString& a2, const QString&) {
                messages << QStringLiteral("%1/%2 %3 %4").arg(kind).arg(code).arg(a1, a2);
                return platform::Ok;
            });
        gsPackage = "tt";
        gsModule = "tst";
        gsFormCode = "form01";
        gsFormLanguage = "2";
        // The trailing blanks belong to the values and must turn up unchanged in the key prefix,
        // as the 7.0 with its blank does in the delete test below.
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
    }
    void TearDown() override {
        gZINT_ResetState();
        gHULM_ResetState();
        // The handler captures this fixture; left in place, it would write to a destroyed messages
        // list when a later test raises a message.
        gGLOB_SetMessageHandler(nullptr);
        PlatformTest::TearDown();
    }
    fake::AutomationScript server;
    QStringList messages;
};

TEST_F(HulmTest, WrappersSendTheirExactCallTexts) {
    // returnValue is what the server answers, result what the wrapper makes of it. They agree for
    // the am_ calls, but gEXT_ExecuteHulmSet turns the server's 0, which means no error, into
    // true, hence 1.
    struct Case {
        std::function<qint32()> call;
        QString library;
        QString text;
        QString returnValue;
        qint32 result;
    };
    // The fetch buffer carries its own quotes and goes into the call text as it stands. A quote
    // inside the query's condition is doubled by the wrapper, while a hulm set must arrive with
    // its quotes doubled already: a""b is sent unchanged.
    QString buffer = "\"    \"";
    const QList<Case> cases = {
        {[] { return gHULM_OpenObjectSet("qxlmd301"); }, "oqxsammain", "am_open_object_set(\"qxlmd301\")",
         "7", 7},
        {[] { return gHULM_CloseObjectSet(7); }, "oqxsammain", "am_close_object_set(7)", "0", 0},
        {[] { return gHULM_DefineFullQuery(7, "t.a, t.b", "t", "t._index1 = {'x\"'}", ""); }, "oqxsammain",
         "am_define_full_query(7,\"t.a, t.b\",\"t\",\"t._index1 = {'x\"\"'}\",\"\")", "12", 12},
        {[&] { return gHULM_QueryFetch(7, 12, 1, 2, 0, buffer); }, "oqxsammain",
         "am_query_fetch(7,12,1,2,0,\"    \")", "1", 1},
        {[] { return gHULM_QueryClose(7, 12); }, "oqxsammain", "am_query_close(7,12)", "0", 0},
        {[] { return gHULM_AbortTransaction(); }, "oqxsammain", "am_abort_transaction()", "0", 0},
        {[] { return qint32(gEXT_ExecuteHulmSet("a\"\"b", kHulmCommit)); }, "oqxdllextint",
         "execute.hulm.set(\"a\"\"b\",1,0)", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        server.clearCalls();
        server.answerFor = [&](const QString&) { return Answer{c.returnValue}; };
        EXPECT_EQ(c.call(), c.result);
        ASSERT_EQ(server.calls.size(), 1);
        EXPECT_EQ(server.calls[0], c.text);
        EXPECT_EQ(server.libraries[0], c.library);
    }
    EXPECT_EQ(gsLastQuery, "am_define_full_query(7,\"t.a, t.b\",\"t\",\"t._index1 = {'x\"\"'}\",\"\")");
    EXPECT_EQ(gsLastExtCall, "execute.hulm.set(\"a\"\"b\",1,0)");
}

TEST_F(HulmTest, FailedCallsGiveZeroAndFetchKeepsItsBuffer) {
    // The answer carries both a return value of 5 and error 42. The error must win, or 5 would
    // pass for an object set, a query or a count of rows.
    server.answerFor = [](const QString&) { return Answer{"5", {}, 42}; };
    QString buffer = "\"  \"";
    EXPECT_EQ(gHULM_OpenObjectSet("qxlmd301"), 0);
    EXPECT_EQ(gHULM_DefineFullQuery(1, "a.b", "a", "", ""), 0);
    EXPECT_EQ(gHULM_QueryFetch(1, 1, 1, 1, 0, buffer), 0);
    EXPECT_EQ(buffer, "\"  \"");
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(HulmTest, QueryValuesEscapeSingleQuotes) {
    EXPECT_EQ(gHULM_QueryValues({"2", "o'k", "7.0 "}), "'2','o''k','7.0 '");
}

// A server that answers a query of `total` records of `length` characters, in blocks.
struct BlockServer {
    int length;
    int total;
    int served = 0;
    Answer operator()(const QString& call) {
        if (call.startsWith("am_define_full_query")) return {"3"};
        if (!call.startsWith("am_query_fetch")) return {"0"};
        // Split at the commas, am_query_fetch(0,3,1,40,0, has the mode at index 2 and the rows
        // asked at index 3. The buffer comes after them, so its content cannot shift these fields.
        const int rows = call.section(',', 3, 3).toInt();
        // Mode 1 asks for the first block and starts again at the first record; mode 2 goes on
        // from served.
        if (call.section(',', 2, 2) == "1") served = 0;
        const int count = std::min(rows, total - served);
        served += count;
        const QString records(qsizetype(count) * length, 'r');
        // The second part of the answer repeats the call up to its fifth argument and puts the
        // records between the quotes where the buffer stood; this is how the fetch gets its rows
        // back.
        return {QString::number(count), call.section(',', 0, 4) + ",\"" + records + "\")"};
    }
};

TEST_F(HulmTest, FetchProtocolAsksForWholeBlocksUntilOneComesBackShort) {
    struct Case {
        int length, total;
        QList<int> blocks;
        int fetches;
    };
    // The record length sets the rows per block: 40 for 100 characters, 12 for 337 (4044
    // characters) and 1 for 5000. Fewer rows than asked end the reading, so 95 records take three
    // fetches, whereas 40 fill the block and need a second fetch to learn that nothing follows.
    const QList<Case> cases = {
        {100, 40, {40}, 2},  // exactly full: one more fetch returns 0
        {100, 95, {40, 40, 15}, 3},
        {100, 0, {}, 2},  // a first block of none is asked for once more
        {337, 25, {12, 12, 1}, 3},
        {5000, 2, {1, 1}, 3},  // a record longer than the limit is still fetched one by one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        server.clearCalls();
        server.answerFor = BlockServer{c.length, c.total};
        QList<int> blocks;
        const FetchResult result =
            gHULM_FetchAll(c.length, "t.a", "t", "", "", [&](const QString& records, qint32 count) {
                EXPECT_EQ(records.size(), qsizetype(count) * c.length);
                blocks << count;
                return true;
            });
        EXPECT_EQ(result.queryId, 3);
        EXPECT_EQ(result.end, FetchEnd::Complete);
        EXPECT_EQ(blocks, c.blocks);
        // The definition, the fetches and the close. So calls[1] is the first fetch and the later
        // ones run up to calls[c.fetches].
        ASSERT_EQ(server.calls.size(), c.fetches + 2);
        EXPECT_TRUE(server.calls.last().startsWith("am_query_close("));
        const int rows = gHULM_RecordsPerBlock(c.length);
        const QString first = server.calls[1];
        EXPECT_TRUE(first.startsWith(QStringLiteral("am_query_fetch(0,3,1,%1,0,\"").arg(rows)));
        // The fetch sends a buffer as wide as the whole block plus its two quotes: for records of
        // 100 characters that is 40 * 100 + 2 beyond the bare call.
        EXPECT_EQ(first.size(),
                  QStringLiteral("am_query_fetch(0,3,1,%1,0,)").arg(rows).size() + rows * c.length + 2);
        // Mode 2 continues after a block already received. After a first block of none there is
        // nothing to continue, so the repeat uses mode 1 again.
        const QString next = c.total == 0 ? "am_query_fetch(0,3,1," : "am_query_fetch(0,3,2,";
        for (int i = 2; i <= c.fetches; ++i) EXPECT_TRUE(server.calls[i].startsWith(next));
    }
}

// An answer that is no count of the block asked ends the fetch with none of its rows handled, the call
// and what it answered kept for the caller's box; so does a first block of none that comes with rows when
// asked again. A failed call (an answer that is no number among them) and a negative answer, told in a box
// of their own, are kept as well. The query is closed once it was defined.
TEST_F(HulmTest, AFetchAnswerThatIsNoCountIsNoneAndTheFailedCallIsKept) {
    struct Case {
        const char* name;
        QString define;       // the definition's answer; "error" fails the call
        QStringList fetches;  // each fetch's answer in turn, a count of records, or "error"
        FetchEnd end;
        QString call;
        QString said;
        QList<int> handled;
    };
    // Records are 100 characters long, so 40 are asked at a time and 41 is too many. It is still a
    // readable number and ends as NoAnswer with no box expected here, whereas x, 1x, 1.5 and -9
    // end as Failed. After a block of 40 the wording changes to reading more of t.
    const QList<Case> cases = {
        {"no number", "3", {"x"}, FetchEnd::Failed, "am_query_fetch", "it returned x while reading t", {}},
        {"more behind the number",
         "3",
         {"1x"},
         FetchEnd::Failed,
         "am_query_fetch",
         "it returned 1x while reading t",
         {}},
        {"fraction", "3", {"1.5"}, FetchEnd::Failed, "am_query_fetch", "it returned 1.5 while reading t", {}},
        {"more than asked",
         "3",
         {"41"},
         FetchEnd::NoAnswer,
         "am_query_fetch",
         "it returned 41 while reading t",
         {}},
        {"none, then rows",
         "3",
         {"0", "3"},
         FetchEnd::NoAnswer,
         "am_query_fetch",
         "it returned 0 while reading t, and 3 when asked again",
         {}},
        {"none, then no number",
         "3",
         {"0", "x"},
         FetchEnd::Failed,
         "am_query_fetch",
         "it returned x while reading t",
         {}},
        {"none twice", "3", {"0", "0"}, FetchEnd::Complete, "", "", {}},
        {"no number at a next block",
         "3",
         {"40", "x"},
         FetchEnd::Failed,
         "am_query_fetch",
         "it returned x while reading more of t",
         {40}},
        {"negative", "3", {"-9"}, FetchEnd::Failed, "am_query_fetch", "it returned -9 while reading t", {}},
        {"fetch fails",
         "3",
         {"error"},
         FetchEnd::Failed,
         "am_query_fetch",
         "server error 42 while reading t",
         {}},
        {"definition no number",
         "x",
         {},
         FetchEnd::Failed,
         "am_define_full_query",
         "it returned x while querying t",
         {}},
        {"definition fails",
         "error",
         {},
         FetchEnd::Failed,
         "am_define_full_query",
         "server error 42 while querying t",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearCalls();
        messages.clear();
        // A copy to use up: the script takes one answer per fetch, and anything left over at the
        // end shows a fetch that was not made.
        QStringList fetches = c.fetches;
        server.answerFor = [&](const QString& call) -> Answer {
            const auto answer = [](const QString& said) {
                return said == "error" ? Answer{"", {}, 42} : Answer{said};
            };
            if (call.startsWith("am_define_full_query")) return answer(c.define);
            if (!call.startsWith("am_query_fetch")) return {"0"};
            const QString said = fetches.isEmpty() ? QString("0") : fetches.takeFirst();
            bool isCount = false;
            const int count = said.toInt(&isCount);
            // Only a positive whole number comes with rows. toInt refuses 1x and 1.5, so these go
            // out as bare return values, as do 0 and -9.
            if (!isCount || count <= 0) return answer(said);
            return {said, call.section(',', 0, 4) + ",\"" + QString(qsizetype(count) * 100, 'r') + "\")"};
        };
        if (c.fetches.contains("-9"))
            dialogs().expectBox("Query fetch error: -9 while reading t", 0, "Calvoro", platform::Ok);
        // The boxes must be expected before the fetch, which shows them while it runs. One case
        // gives x as the definition's answer, so that is looked at too.
        for (const QString noNumber : {"x", "1x", "1.5"})
            if (c.fetches.contains(noNumber) || c.define == noNumber)
                dialogs().expectBoxContaining(
                    "is no answer: it returned " + noNumber + ", where a whole number", platform::Ok);
        QList<int> handled;
        const FetchResult result = gHULM_FetchAll(100, "t.a", "t", "", "", [&](const QString&, qint32 count) {
            handled << count;
            return true;
        });
        dialogs().verifyAllShown();
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.call, c.call);
        EXPECT_EQ(result.said, c.said);
        EXPECT_EQ(handled, c.handled);
        EXPECT_TRUE(fetches.isEmpty()) << "every answer was asked for";
        // Only the answer 3 defines a query here. Otherwise the last call is the definition
        // itself, as there is no query to close.
        EXPECT_EQ(server.calls.last().startsWith("am_query_close("), c.define == "3");
        // A failed call reaches the message handler once; an answer that cannot be used gets a box
        // or is left to the caller and adds nothing here. The || binds before the ?, so an error
        // in either place gives 1.
        EXPECT_EQ(messages.size(), c.fetches.contains("error") || c.define == "error" ? 1 : 0);
    }
}

TEST_F(HulmTest, FetchProtocolStopsOnNoQueryAndOnErrors) {
    // A definition that answers 0 gives no query, so there is nothing to fetch or close and the
    // one call is all that is made.
    server.answerFor = [](const QString&) { return Answer{"0"}; };
    int handled = 0;
    const auto count = [&](const QString&, qint32) { return ++handled > 0; };
    const FetchResult none = gHULM_FetchAll(100, "t.a", "t", "", "", count);
    EXPECT_EQ(none.queryId, 0);
    EXPECT_EQ(none.end, FetchEnd::NotDefined);
    EXPECT_EQ(server.calls.size(), 1);

    server.clearCalls();
    // -302 is told as a syntax error with the whole definition call in the box; -9 further down is
    // told as a fetch error that names only the tables read.
    server.answerFor = [](const QString& call) {
        return Answer{call.startsWith("am_query_fetch") ? "-302" : "4"};
    };
    dialogs().expectBox("Query syntax error: am_define_full_query(0,\"t.a\",\"t\",\"t._index1 = {\",\"\")", 0,
                        "Calvoro", platform::Ok);
    EXPECT_EQ(gHULM_FetchAll(100, "t.a", "t", "t._index1 = {", "", count).end, FetchEnd::Failed);
    EXPECT_EQ(server.calls.size(), 3);  // define, fetch, close

    server.clearCalls();
    server.answerFor = [](const QString& call) {
        return Answer{call.startsWith("am_query_fetch") ? "-9" : "4"};
    };
    dialogs().expectBox("Query fetch error: -9 while reading t, u", 0, "Calvoro", platform::Ok);
    EXPECT_EQ(gHULM_FetchAll(100, "t.a", "t, u", "", "", count).end, FetchEnd::Failed);
    EXPECT_EQ(handled, 0);

    // A handler that stops ends the fetch after its block; the query is still closed.
    server.clearCalls();
    server.answerFor = BlockServer{100, 95};
    EXPECT_EQ(gHULM_FetchAll(100, "t.a", "t", "", "", [](const QString&, qint32) { return false; }).end,
              FetchEnd::Stopped);
    ASSERT_EQ(server.calls.size(), 3);
    EXPECT_TRUE(server.calls.last().startsWith("am_query_close("));
}

// A reader that calls the server would drop the next block sent ahead of it: declared to read only,
// it fails the fetch with a box instead of losing a block; declared to call, every block is read.
TEST_F(HulmTest, AReaderThatCallsTheServerGetsEveryBlockOnlyWhenItSaysSo) {
    const auto reader = [](QList<int>& blocks) {
        return [&blocks](const QString&, qint32 count) {
            blocks << count;
            QVariant result;
            gZINT_CallServer("lib", "look.up()", AnswerShape{.returns = AnswerShape::Returns::Unread},
                             result);
            return true;
        };
    };
    server.answerFor = BlockServer{100, 95};
    QList<int> blocks;
    EXPECT_EQ(gHULM_FetchAll(100, "t.a", "t", "", "", reader(blocks), BlockReader::CallsTheServer).end,
              FetchEnd::Complete);
    EXPECT_EQ(blocks, QList<int>({40, 40, 15}));

    blocks.clear();
    server.clearCalls();
    dialogs().expectBoxContaining("Reading t stopped: the reader of its rows called the server",
                                  platform::Ok);
    EXPECT_EQ(gHULM_FetchAll(100, "t.a", "t", "", "", reader(blocks), BlockReader::ReadsOnly).end,
              FetchEnd::Failed);
    // The first block was handed on before the reader's call could be noticed; the other 55
    // records never reach it.
    EXPECT_EQ(blocks, QList<int>({40}));
    EXPECT_TRUE(server.calls.last().startsWith("am_query_close("));
}

// --- Mutation batch ---------------------------------------------------------------------------

TEST_F(HulmTest, CommittedDeleteOfAGroupTravelsAsOneHeaderAndOnePrefixedRecord) {
    gHULM_InitBatch();
    // groupRecordKey counts groups from 0 and the record counts them from 1, so index 2 is sent as
    // grpi 3.
    ASSERT_TRUE(gHULM_AddDelete(7, groupRecordKey(2)));
    EXPECT_EQ(gHULM_CommitBatch(), 0);
    ASSERT_EQ(server.calls.size(), 1);
    // Each part begins with a letter, three digits of length, three of a second length and three
    // of the object set. Lengths count a doubled quote as one character: the prefix is 104 long
    // that way, and the record from its comma to the 3 is 11. The capital D tells that the prefix
    // was left off the record. The 1 after the set is the commit.
    EXPECT_EQ(
        server.calls[0],
        "execute.hulm.set(\"f104000000\"\"cpac\"\", \"\"tt\"\", \"\"cmod\"\", \"\"tst\"\", \"\"cfrm\"\", "
        "\"\"form01\"\", \"\"clan\"\", \"\"2\"\", \"\"vers\"\", \"\"7.0 \"\", \"\"rele\"\", \"\"b \"\", "
        "\"\"cust\"\", \"\"dev \"\"D011000007, \"\"grpi\"\", 3\",1,0)");
    EXPECT_TRUE(gsHulmSet.startsWith("f104000000"));  // a fresh batch after the commit
}

// A batch begun after the form identity changed carries the new identity in its prefix, in the records
// that begin with it too: one begun before, for another form, never lends it its own.
TEST_F(HulmTest, ABatchCarriesTheFormIdentityAsItStandsWhenTheBatchBegins) {
    // The clan label with its comma and blank takes 10 characters and a one-character language in
    // doubled quotes 5, so 15 cut out the whole pair.
    const auto identityOf = [](const QString& call) {
        const qsizetype at = call.indexOf("\"\"clan\"\", ");
        return at < 0 ? QString() : call.mid(at, 15);
    };
    for (const QString& language : {QString(" "), QString("2"), QString("3")}) {
        SCOPED_TRACE(language.toStdString());
        gsFormLanguage = language;
        server.clearCalls();
        gHULM_InitBatch();
        // This key is built from the identity as it stands now. Were the batch's prefix still that
        // of the previous language, the record would not begin with it and would go out whole,
        // under a small i.
        ASSERT_TRUE(gHULM_AddInsert(7, gDD_BuildKeyPrefix() + ", \"\"grpi\"\", 3"));
        EXPECT_EQ(gHULM_CommitBatch(), 0);
        ASSERT_EQ(server.calls.size(), 1);
        EXPECT_EQ(identityOf(server.calls[0]), "\"\"clan\"\", \"\"" + language + "\"\"");
        // The form's record travels behind the prefix, as one that begins with it.
        EXPECT_TRUE(server.calls[0].contains("\"\"I0")) << server.calls[0].toStdString();
    }
}

TEST_F(HulmTest, RecordKindsAndTheirLengths) {
    gHULM_InitBatch();
    const QString header = gsHulmSet;
    const QString key = groupRecordKey(0);
    // The 11 of the key and the 16 of this rest give the 27 in the heads below.
    const QString rest =
        ", \"\"labl\"\", \"\"a\"\"\"\"b\"\"";  // a value holding a quote: four quotes, two sent
    struct Case {
        std::function<bool()> add;
        QString record;
    };
    // A capital letter means that the record began with the key prefix, which is cut off; a small
    // one that it travels whole. V and v carry a record that begins with its own key, so the key
    // is not sent twice, while u sends key and record one after the other. Updates fill both
    // lengths: in v006014003 the key takes 6 and the record 14.
    const QList<Case> cases = {
        {[&] { return gHULM_AddUpdate(3, key, key + rest); }, "V011027003, \"\"grpi\"\", 1" + rest},
        {[&] { return gHULM_AddUpdate(3, "\"\"k\"\", 1", "\"\"k\"\", 1, \"\"x\"\", 2"); },
         "v006014003\"\"k\"\", 1, \"\"x\"\", 2"},
        {[&] { return gHULM_AddUpdate(3, "\"\"k\"\", 1", "\"\"x\"\", 2"); },
         "u006006003\"\"k\"\", 1\"\"x\"\", 2"},
        {[&] { return gHULM_AddInsert(12, key + rest); }, "I027000012, \"\"grpi\"\", 1" + rest},
        {[&] { return gHULM_AddInsert(12, "\"\"x\"\", 2"); }, "i006000012\"\"x\"\", 2"},
        {[&] { return gHULM_AddDelete(999, "\"\"k\"\", 1"); }, "d006000999\"\"k\"\", 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.toStdString());
        gsHulmSet = header;
        ASSERT_TRUE(c.add());
        EXPECT_EQ(gsHulmSet, header + c.record);
    }
    EXPECT_TRUE(server.calls.isEmpty());
}

TEST_F(HulmTest, BatchIsSentBeforeAnAddWouldTakeItPastTheLimit) {
    struct Case {
        const char* what;
        qsizetype batchLength;  // the batch before the add
        std::function<bool()> add;
        bool sends;
    };
    // 999 is the longest payload that the three digits of a length can tell.
    const QString record(999, 'r');
    const auto insert = [&] { return gHULM_AddInsert(5, record); };
    const auto update = [&] { return gHULM_AddUpdate(5, "rr", record); };  // record begins with its key
    // The record does not begin with kk, so both are sent: 2 + 989 characters beside the head.
    const auto foreign = [&] { return gHULM_AddUpdate(5, "kk", record.left(989)); };  // key + record
    const auto erase = [&] { return gHULM_AddDelete(5, record); };
    // A record that begins with the key prefix adds only what follows the prefix.
    gHULM_InitBatch();
    const QString prefixed = gsKeyPrefix + QString(999 - gsKeyPrefix.size(), 'r');
    const auto insertPrefixed = [&] { return gHULM_AddInsert(5, prefixed); };
    const auto updatePrefixed = [&] { return gHULM_AddUpdate(5, gsKeyPrefix, prefixed); };
    const qsizetype after = 999 - gsKeyPrefix.size();
    // Each record adds its head of 10 characters and its payload: the wrapped batch (2 quotes more)
    // reaches 4050 exactly and never passes it.
    const QList<Case> cases = {
        {"insert at the limit", 4050 - 2 - 10 - 999, insert, false},
        {"insert past it", 4050 - 2 - 10 - 999 + 1, insert, true},
        {"update at the limit", 4050 - 2 - 999 - 10, update, false},
        {"update past it", 4050 - 2 - 999 - 10 + 1, update, true},
        {"update with key at the limit", 4050 - 2 - 2 - 989 - 10, foreign, false},
        {"update with key past it", 4050 - 2 - 2 - 989 - 10 + 1, foreign, true},
        {"delete at the limit", 4050 - 2 - 10 - 999, erase, false},
        {"delete past it", 4050 - 2 - 10 - 999 + 1, erase, true},
        {"prefixed insert at the limit", 4050 - 2 - 10 - after, insertPrefixed, false},
        {"prefixed insert past it", 4050 - 2 - 10 - after + 1, insertPrefixed, true},
        {"prefixed update at the limit", 4050 - 2 - 10 - after, updatePrefixed, false},
        {"prefixed update past it", 4050 - 2 - 10 - after + 1, updatePrefixed, true},
    };
    // For the plain insert the batch is 3039 long: 3039 + 10 + 999 + 2 is 4050, and it stays. One
    // more character makes 4051, so the old batch goes out first and the record starts the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearCalls();
        gsHulmSet = QString(c.batchLength, 'b');
        const QString before = gsHulmSet;
        ASSERT_TRUE(c.add());
        if (!c.sends) {
            EXPECT_TRUE(server.calls.isEmpty());
            EXPECT_TRUE(gsHulmSet.startsWith(before));
            EXPECT_EQ(gsHulmSet.size() + 2, 4050);
            continue;
        }
        ASSERT_EQ(server.calls.size(), 1);
        // An intermediate send has 0 where a commit has 1, so this call does not commit what went
        // out early.
        EXPECT_EQ(server.calls[0], "execute.hulm.set(\"" + before + "\",0,0)");
        EXPECT_FALSE(gsHulmSet.startsWith('f'));  // the continued batch begins with the record
        EXPECT_FALSE(gsHulmSet.startsWith('b'));
    }
}

TEST_F(HulmTest, OverlongRecordsAndObjectSetZeroMakeTheAddFail) {
    gHULM_InitBatch();
    const QString header = gsHulmSet;
    EXPECT_TRUE(gHULM_AddInsert(5, QString(999, 'r')));
    // 1000 characters need a fourth digit in the length, so both adds are refused with a box and
    // the batch keeps only the record of 999.
    dialogs().expectBox("Hulm parameter too large", 0, "Calvoro", platform::Ok);
    EXPECT_FALSE(gHULM_AddInsert(5, QString(1000, 'r')));
    dialogs().expectBox("Hulm parameter too large", 0, "Calvoro", platform::Ok);
    EXPECT_FALSE(gHULM_AddUpdate(5, "k", QString(1000, 'r')));
    EXPECT_EQ(gsHulmSet.size(), header.size() + 10 + 999);
    // Object set 0 is what a failed open gives, and 1000 does not fit the three digits of the
    // head. Both are refused and leave the batch as it was.
    EXPECT_FALSE(gHULM_AddDelete(0, "\"\"k\"\", 1"));
    EXPECT_FALSE(gHULM_AddInsert(1000, "\"\"k\"\", 1"));
    EXPECT_EQ(gsHulmSet.size(), header.size() + 10 + 999);

    // After an intermediate send the refusal still comes.
    gsHulmSet = QString(3500, 'b');
    // 3500 + 10 + 1000 + 2 is past 4050, so the waiting batch is sent before the record is refused
    // for its length.
    dialogs().expectBox("Hulm parameter too large", 0, "Calvoro", platform::Ok);
    EXPECT_FALSE(gHULM_AddInsert(5, QString(1000, 'r')));
    EXPECT_EQ(server.calls.size(), 1);
    EXPECT_TRUE(gsHulmSet.isEmpty());
}

TEST_F(HulmTest, TheBatchIsInitialisedBeforeItsFirstUse) {
    // gHULM_InitBatch is not called here and the fixture has reset the state, so the add must
    // begin the batch itself. It must do so before it compares the record with the prefix, or the
    // record would travel whole under a small d.
    ASSERT_TRUE(gHULM_AddDelete(4, groupRecordKey(1)));
    EXPECT_TRUE(gsHulmSet.startsWith("f104000000"));
    EXPECT_TRUE(gsHulmSet.endsWith("D011000004, \"\"grpi\"\", 2"));
}

// A failure of the database answers its number and what it is about, blanks and all; the box names it,
// several files named each between quotes. Words after a number that names no such failure make the answer
// one the editor does not know.
TEST_F(HulmTest, AFailedSendNamesWhatTheDatabaseFailureIsAbout) {
    // Everything after the first blank of the answer is one text, so a folder with blanks stays
    // whole. 10 alone is known too and gives its box without a folder. 3 and 12 are not known with
    // words after them, so the box repeats the answer in full.
    const struct {
        QString answer;
        QString box;
    } cases[] = {
        {"9 /srv/my forms/demo.db", "the server's database file is read-only: /srv/my forms/demo.db."},
        {"9 \"/srv/demo.db-wal\" and \"/srv/demo.db-shm\"",
         "the server's database files are read-only: /srv/demo.db-wal and /srv/demo.db-shm.\r\nNothing was "
         "stored, and your changes are still in this window. Make them writable, then save again."},
        {"9 /srv/bread and butter.db",
         "file is read-only: /srv/bread and butter.db.\r\nNothing was stored, "
         "and your changes are still in this window. Make the file writable"},
        // How many files there are is told by the quotes, not by the words of their names.
        {"9 /srv/a and /b/demo.db",
         "file is read-only: /srv/a and /b/demo.db.\r\nNothing was stored, and your changes are still in "
         "this window. Make the file writable"},
        {"9 \"/srv/a and b/demo.db-wal\" and \"/srv/a and b/demo.db-shm\"",
         "files are read-only: /srv/a and b/demo.db-wal and /srv/a and b/demo.db-shm.\r\nNothing was "
         "stored, and your changes are still in this window. Make them writable"},
        {"10 /srv/my forms",
         "the server cannot write in the folder of its database file, /srv/my forms, where it keeps the log "
         "of its writes."},
        {"11 /srv/my forms", "the disk of the server's database is full (its folder /srv/my forms)."},
        {"13 qxlmd301.xpos", "lacks the column xpos of the table qxlmd301, which the server uses."},
        {"10", "the server cannot write in the folder of its database file, where it keeps the log"},
        {"3 /srv/my forms", "HUlm error occurred : 3 /srv/my forms"},
        {"12 /srv", "HUlm error occurred : 12 /srv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        gHULM_InitBatch();
        server.answerFor = [&](const QString&) { return Answer{c.answer}; };
        dialogs().expectBoxContaining(c.box, platform::Ok);
        EXPECT_EQ(gHULM_CommitBatch(), 1);
        dialogs().verifyAllShown();
    }
}

TEST_F(HulmTest, FailedSendsAreReportedAndStartAFreshBatch) {
    gHULM_InitBatch();
    const QString header = gsHulmSet;

    // A return value other than 0 is the server's refusal and gets a box; error 77 further down is
    // a failed call and goes to the message handler. Either way the send returns 1 and the batch
    // begins again with its header.
    server.answerFor = [](const QString&) { return Answer{"3"}; };
    dialogs().expectBox("HUlm error occurred : 3", 0, "Calvoro", platform::Ok);
    EXPECT_EQ(gHULM_CommitBatch(), 1);
    EXPECT_EQ(gsHulmSet, header);

    server.answerFor = [](const QString&) { return Answer{"0", {}, 77}; };
    gsHulmSet += "i006000005\"\"x\"\", 2";
    EXPECT_EQ(gHULM_FlushBatch(), 1);
    EXPECT_EQ(gsHulmSet, header);
    EXPECT_EQ(messages.size(), 1);

    // A failed intermediate send fails the add; the record still starts the next batch.
    gsHulmSet = QString(3500, 'b');
    // The script still fails with 77, and 3500 + 10 + 900 + 2 is past 4050, so the add has to send
    // first and meets that failure.
    EXPECT_FALSE(gHULM_AddInsert(5, QString(900, 'r')));
    EXPECT_EQ(gsHulmSet, "i900000005" + QString(900, 'r'));

    server.answerFor = [](const QString&) { return Answer{"0", {}, 77}; };
    // The abort gives 0 for a failed call just as for a good one, so its result does not tell them
    // apart. The batch is begun afresh all the same, which discards the record left by the failed
    // add.
    EXPECT_EQ(gHULM_AbortTransaction(), 0);
    EXPECT_EQ(gsHulmSet, header);
}

}  // namespace
