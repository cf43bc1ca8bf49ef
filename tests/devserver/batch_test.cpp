// The batch engine of execute.hulm.set: apply, refuse, abort, and a server that goes away with its
// transaction open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <limits>
#include <optional>
#include <variant>

#include "engine/Batch.h"
#include "engine/CallText.h"
#include "engine/ControlLibrary.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

// The form key as the editor's records carry it, one level of quoting left.
const QString kPrefix =
    "\"cpac\", \"tc\", \"cmod\", \"dem\", \"cfrm\", \"9999m0001\", \"clan\", \"2\", \"vers\", \"7.0 \", "
    "\"rele\", \"b \", \"cust\", \"dev \"";

QString head(char kind, qsizetype first, qsizetype second, int set) {
    return QStringLiteral("%1%2%3%4")
        .arg(QChar(kind))
        .arg(first, 3, 10, QChar('0'))
        .arg(second, 3, 10, QChar('0'))
        .arg(set, 3, 10, QChar('0'));
}
QString header() {
    return head('f', kPrefix.size(), 0, 0) + kPrefix;
}
QString insertGroup(int set, int grpi, const QString& label) {
    const QString rest = QStringLiteral(", \"grpi\", %1, \"labl\", \"%2\"")
                             .arg(grpi)
                             .arg(QString(label).replace("\"", "\"\""));
    return head('I', rest.size(), 0, set) + rest;
}
QString updateGroup(int set, int grpi, const QString& label) {
    const QString key = QStringLiteral(", \"grpi\", %1").arg(grpi);
    const QString rest = key + QStringLiteral(", \"labl\", \"%1\"").arg(label);
    return head('V', key.size(), rest.size(), set) + rest;
}
QString deleteGroup(int set, int grpi) {
    const QString key = QStringLiteral(", \"grpi\", %1").arg(grpi);
    return head('D', key.size(), 0, set) + key;
}
QString send(const QString& batch, int flag) {
    return "execute.hulm.set(" + quoteText(batch) + "," + QString::number(flag) + ",0)";
}

class BatchTest : public ::testing::Test {
  protected:
    qint32 openSet() {
        return engine->execute(library::kSamMain, "am_open_object_set(\"qxlmd315\")").returnValue.toInt();
    }
    QString apply(const QString& batch, int flag) {
        const CallOutcome out = engine->execute(library::kExtInt, send(batch, flag));
        EXPECT_EQ(out.zarnError, 0);
        return out.returnValue;
    }
    QStringList labels() {
        Store store(db.path());
        Statement rows(store, "SELECT labl FROM qxlmd315 WHERE cfrm = '9999m0001' ORDER BY grpi");
        QStringList result;
        while (rows.step()) result << rows.text(0);
        return result;
    }

    TestDatabase db;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(db.path(), ServerOptions{.testMode = true});
};

TEST_F(BatchTest, InsertsUpdatesAndDeletesAreCommittedTogether) {
    const qint32 set = openSet();
    EXPECT_EQ(apply(header() + insertGroup(set, 1, "a\"b") + insertGroup(set, 2, "two"), 0), "0");
    EXPECT_TRUE(labels().isEmpty());  // not before the commit
    // A continued send begins with a record: the prefix of the open transaction holds.
    EXPECT_EQ(apply(insertGroup(set, 3, "three") + updateGroup(set, 2, "zwei") + deleteGroup(set, 1), 1),
              "0");
    EXPECT_EQ(labels(), QStringList({"zwei", "three"}));
    EXPECT_EQ(apply("", 1), "0");  // an empty batch commits nothing and does not fail
    EXPECT_EQ(apply(header() + deleteGroup(set, 7), 1), "0");  // deleting a missing row is no error
}

// Texts reach the table as sent but for their trailing blanks: an empty text stays an empty text (no
// NULL), a doubled quote is one quote, and a text beyond ASCII keeps its characters.
TEST_F(BatchTest, TextsAreStoredAsSentButForTrailingBlanks) {
    const qint32 set = openSet();
    ASSERT_EQ(apply(header() + insertGroup(set, 1, "") + insertGroup(set, 2, "pad   ") +
                        insertGroup(set, 3, "say \"hi\"") + insertGroup(set, 4, "Größe  "),
                    1),
              "0");
    Store store(db.path());
    Statement rows(store, "SELECT quote(labl) FROM qxlmd315 WHERE cfrm = '9999m0001' ORDER BY grpi");
    QStringList stored;
    while (rows.step()) stored << rows.text(0);
    EXPECT_EQ(stored, QStringList({"''", "'pad'", "'say \"hi\"'", "'Größe'"}));
}

// Another editor on the same file writes between calls: a call holds its read lock only while it
// runs. A batch send keeps the write transaction to its commit, and reads of the calls in between
// run inside it.
TEST_F(BatchTest, LocksLastACallOrTheWriteTransactionAndNoLonger) {
    const auto otherEditorWrites = [this] {
        Store other(db.path());
        sqlite3_busy_timeout(other.openedHandle(), 0);
        try {
            other.writeAsOne([&] { other.exec("UPDATE zz_server_settings SET value = value"); });
            return true;
        } catch (const StoreError&) {
            return false;
        }
    };
    const qint32 set = openSet();
    EXPECT_EQ(engine->execute(library::kExtInt, "init.dllextint(0, 1, \"    \" )").zarnError, 0);
    EXPECT_TRUE(otherEditorWrites()) << "no lock is left after a call";

    ASSERT_EQ(apply(header() + insertGroup(set, 1, "one"), 0), "0");
    EXPECT_FALSE(otherEditorWrites()) << "the batch keeps its write lock";
    EXPECT_EQ(engine->execute(library::kExtInt, "init.dllextint(0, 1, \"    \" )").zarnError, 0);
    ASSERT_EQ(apply(insertGroup(set, 2, "two"), 1), "0");
    EXPECT_EQ(labels(), QStringList({"one", "two"}));
    EXPECT_TRUE(otherEditorWrites()) << "the commit gave the lock up";
}

TEST_F(BatchTest, RefusedBatchesLeaveNoneOfTheirRecordsAndAbortUndoesTheRest) {
    const qint32 set = openSet();
    ASSERT_EQ(apply(header() + insertGroup(set, 1, "kept until abort"), 0), "0");
    struct Case {
        QString batch;
        qint32 answer;
    };
    const QString good = insertGroup(set, 5, "x");
    const QList<Case> cases = {
        {header() + good + "x", kBatchMalformed},
        {header() + good.left(good.size() - 1), kBatchMalformed},
        {insertGroup(0, 6, "x"), kBatchMalformed},
        {insertGroup(998, 6, "x"), kBatchUnknownSet},
        {header() + good + insertGroup(set, 1, "twice"), kBatchRowRefused},
        {header() + good + updateGroup(set, 9, "missing"), kBatchRowMissing},
        {header() + good + insertGroup(set, 6, QString(18, 'l')), kBatchBadColumn},
        {header() + good + head('i', 17, 0, set) + "\"nope\", 1, \"x\", 2", kBatchBadColumn},
        {header() + good + head('I', 15, 0, set) + ", \"grpi\", \"six\"", kBatchBadColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch.toStdString());
        EXPECT_EQ(apply(c.batch, 0), QString::number(c.answer));
    }
    EXPECT_EQ(engine->execute(library::kExtInt, send(header(), 2)).returnValue,
              QString::number(kBatchBadFlag));
    EXPECT_EQ(engine->execute(library::kSamMain, "am_abort_transaction()").returnValue, "0");
    EXPECT_EQ(apply(header(), 1), "0");
    EXPECT_TRUE(labels().isEmpty());
}

// An update or delete changes a row only by the table's whole primary key: a key that leaves a column
// out (the form's prefix cut short, or no group number) would reach every row that shares the rest.
// A value wider than its column is refused in an update as in an insert. Each refused batch, sent
// with its commit, leaves the stored rows as they were.
TEST_F(BatchTest, PartialKeysAndWideValuesAreRefusedAndChangeNothing) {
    const qint32 set = openSet();
    ASSERT_EQ(apply(header() + insertGroup(set, 1, "one") + insertGroup(set, 2, "two"), 1), "0");
    const QString packageOnly = "\"cpac\", \"tc\"";
    const QString shortHeader = head('f', packageOnly.size(), 0, 0) + packageOnly;
    const QString noGroup = head('D', 0, 0, set);
    const QString allLabels = ", \"labl\", \"all\"";
    const QString keyOnlyPrefix = head('V', 0, allLabels.size(), set) + allLabels;
    struct Case {
        QString batch;
        qint32 answer;
    };
    const QList<Case> cases = {
        {shortHeader + deleteGroup(set, 1), kBatchPartialKey},
        {shortHeader + updateGroup(set, 1, "changed"), kBatchPartialKey},
        {header() + noGroup, kBatchPartialKey},
        {header() + updateGroup(set, 2, "zwei") + keyOnlyPrefix, kBatchPartialKey},
        {header() + deleteGroup(set, 2) + updateGroup(set, 1, QString(18, 'l')), kBatchBadColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch.toStdString());
        EXPECT_EQ(apply(c.batch, 1), QString::number(c.answer));
        EXPECT_EQ(labels(), QStringList({"one", "two"}));
    }
}

// A table that lacks a column its dictionary lists: the batch's answer and a failed call's return value
// name the table and the column, as SQLite's words and the dictionary tell them.
TEST_F(BatchTest, WhatTheDatabaseLacksIsNamed) {
    db.exec("ALTER TABLE qxlmd315 DROP COLUMN labl");
    const qint32 set = openSet();
    EXPECT_EQ(apply(header() + insertGroup(set, 1, "one"), 1),
              QString::number(kBatchTableLacksColumn) + " qxlmd315.labl");
    const qint32 query =
        engine
            ->execute(library::kSamMain,
                      QStringLiteral("am_define_full_query(%1,\"qxlmd315.labl\",\"qxlmd315\","
                                     "\"\",\"\")")
                          .arg(set))
            .returnValue.toInt();
    const CallOutcome fetched = engine->execute(
        library::kSamMain,
        QStringLiteral("am_query_fetch(%1,%2,1,1,0,\"%3\")").arg(set).arg(query).arg(QString(40, ' ')));
    EXPECT_EQ(fetched.zarnError, server_error::kStoreMissingTableOrColumn);
    EXPECT_EQ(fetched.returnValue, "qxlmd315.labl");

    Store store(db.path());
    struct Case {
        const char* said;
        const char* named;
    };
    for (const Case& c :
         {Case{"no such column: labl", "qxlmd315.labl"},  // its table from the dictionary
          Case{"no such column: g.labl", "g.labl"}, Case{"no such column: zzzz", "zzzz"},
          Case{"no such table: main.qxlmd999", "qxlmd999"},
          Case{"table qxlmd301 has no column named dcex", "qxlmd301.dcex"}, Case{"disk I/O error", ""}}) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(missingNameOf(store, StoreError(c.said, SQLITE_ERROR)), c.named);
    }
}

// Two editors on one form, each with its own connection: a store names the form's stamp it loaded and
// moves it on; a store over a form that the other stored since is refused whole, whatever else its
// batch holds, and leaves the stored form as the other left it.
TEST_F(BatchTest, AStoreOverAFormStoredSinceItsLoadIsRefusedWhole) {
    const auto stampRecord = [](int set, int loaded) {
        if (loaded == 0) {
            const QString rest = ", \"stmp\", 1";
            return head('I', rest.size(), 0, set) + rest;
        }
        const QString key = kPrefix + QStringLiteral(", \"stmp\", %1").arg(loaded);
        const QString values = QStringLiteral("\"stmp\", %1").arg(loaded + 1);
        return head('u', key.size(), values.size(), set) + key + values;
    };
    Engine other(db.path(), ServerOptions{.testMode = true});
    struct Editor {
        Engine& engine;
        qint32 groups, stamps;
        QString store(const QString& records) {
            const QString answer = engine.execute(library::kExtInt, send(header() + records, 1)).returnValue;
            if (answer != "0") engine.execute(library::kSamMain, "am_abort_transaction()");
            return answer;
        }
        QString stamp() {
            return engine
                .execute(library::kExtInt,
                         "get.form.stamp(\"tc\",\"dem\",\"9999m0001\",\"2\",\"7.0 \",\"b \",\"dev \")")
                .returnValue;
        }
    };
    const auto open = [](Engine& e, const char* table) {
        return e.execute(library::kSamMain, QString("am_open_object_set(\"%1\")").arg(table))
            .returnValue.toInt();
    };
    Editor a{*engine, open(*engine, "qxlmd315"), open(*engine, "zzstm001")};
    Editor b{other, open(other, "qxlmd315"), open(other, "zzstm001")};
    ASSERT_GT(a.stamps, 0);
    ASSERT_EQ(a.stamp(), "0");

    struct Step {
        const char* what;
        Editor& editor;
        int loaded;
        QString change;
        qint32 answer;
        QStringList labels;
        QString stamp;
    };
    const QList<Step> steps = {
        {"b stores the form first", b, 0, insertGroup(b.groups, 1, "b"), kBatchApplied, {"b"}, "1"},
        {"a, loaded before, stamps it anew",
         a,
         0,
         insertGroup(a.groups, 2, "a"),
         kBatchFormStoredElsewhere,
         {"b"},
         "1"},
        {"a names a stamp the form never had",
         a,
         2,
         updateGroup(a.groups, 1, "a"),
         kBatchFormStoredElsewhere,
         {"b"},
         "1"},
        {"a, loaded again, stores", a, 1, updateGroup(a.groups, 1, "a"), kBatchApplied, {"a"}, "2"},
        {"b, loaded before that, stores",
         b,
         1,
         deleteGroup(b.groups, 1),
         kBatchFormStoredElsewhere,
         {"a"},
         "2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.editor.store(stampRecord(step.editor.stamps, step.loaded) + step.change),
                  QString::number(step.answer));
        EXPECT_EQ(labels(), step.labels);
        EXPECT_EQ(a.stamp(), step.stamp);
        EXPECT_EQ(b.stamp(), step.stamp);
    }
}

TEST_F(BatchTest, AServerThatEndsWithItsTransactionOpenLeavesTheDatabaseAsBefore) {
    const qint32 set = openSet();
    ASSERT_EQ(apply(header() + insertGroup(set, 1, "lost"), 0), "0");
    engine->quit();
    engine.reset();
    EXPECT_TRUE(labels().isEmpty());
}

// The table writers, kept from batch to batch, write by the dictionary, the settings and the schema as
// they are at each batch, whoever changed them since the last: each change is made after a first batch
// made the writers, and the record that follows is answered by the change.
TEST(BatchCacheTest, TheTableWritersFollowTheDictionaryTheSettingsAndTheSchemaAsTheyAreNow) {
    struct Change {
        const char* name;
        QString table;
        std::function<void(TestDatabase&, Store& own)> make;
        QString record;  // its columns after the form's key
        QString before;  // the record's answer without the change
        QString after;
    };
    const QString label = ", \"grpi\", 2, \"labl\", \"ten chars!\"";
    const QList<Change> changes = {
        {"another connection narrows a column in the dictionary", "qxlmd315",
         [](TestDatabase& db, Store&) {
             db.exec(
                 "UPDATE zz_dict_column SET width = 5 WHERE layout = 'qxlmd315' AND column_name = 'labl'");
         },
         label, "0", "3"},
        {"another connection doubles the length factor", "qxlmd302",
         [](TestDatabase& db, Store&) { db.setSetting("length_factor", "2"); },
         ", \"sequ\", 2, \"defa\", \"" + QString(100, 'a') + "\"", "3", "0"},
        {"another connection adds a column", "qxlmd315",
         [](TestDatabase& db, Store&) { db.exec("ALTER TABLE qxlmd315 ADD COLUMN note TEXT"); },
         ", \"grpi\", 2, \"note\", \"new\"", "3", "0"},
        {"another connection drops a column and its dictionary row", "qxlmd315",
         [](TestDatabase& db, Store&) {
             db.exec(
                 "ALTER TABLE qxlmd315 DROP COLUMN labl; DELETE FROM zz_dict_column WHERE layout = "
                 "'qxlmd315' AND column_name = 'labl'");
         },
         label, "0", "3"},
        {"the server's own connection adds a column", "qxlmd315",
         [](TestDatabase&, Store& own) { own.execScript("ALTER TABLE qxlmd315 ADD COLUMN note TEXT"); },
         ", \"grpi\", 2, \"note\", \"new\"", "3", "0"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        for (const bool changed : {false, true}) {
            TestDatabase db;
            Engine engine(db.path(), ServerOptions{.testMode = true});
            const qint32 set =
                engine.execute(library::kSamMain, "am_open_object_set(" + quoteText(change.table) + ")")
                    .returnValue.toInt();
            const auto insert = [&engine, set](const QString& columns) {
                return engine
                    .execute(library::kExtInt,
                             send(header() + head('I', columns.size(), 0, set) + columns, 1))
                    .returnValue;
            };
            ASSERT_EQ(insert(change.table == "qxlmd315" ? ", \"grpi\", 1" : ", \"sequ\", 1"), "0");
            if (changed) change.make(db, engine.state().store);
            EXPECT_EQ(insert(change.record), changed ? change.after : change.before);
        }
    }
}

// The server's caches read what they keep (the set look-ups their labels, the batch its dictionary)
// again after each change of the database, whoever made it, and only then: a label set asked twice
// reads its labels once, and the table writers outlive the batches' own writes. Rows written and read
// inside the write transaction are gone from the look-ups with its abort.
TEST(BatchCacheTest, EveryCacheReadsAfreshAfterAChangeOfTheDatabaseAndOnlyThen) {
    TestDatabase db;
    Engine engine(db.path(), ServerOptions{.testMode = true});
    Store& own = engine.state().store;
    QStringList statements;  // that the server's connection ran
    sqlite3_trace_v2(
        own.openedHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* statement, void*) {
            static_cast<QStringList*>(seen)->append(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    const auto openSet = [&engine](const QString& table) {
        return engine.execute(library::kSamMain, "am_open_object_set(" + quoteText(table) + ")")
            .returnValue.toInt();
    };
    const qint32 groups = openSet("qxlmd315");
    const qint32 labels = openSet("qxlmd140");
    const auto label = [&engine](const QString& code) {
        const QString request = "tc" + code.leftJustified(17) + "010001" + QString(71, ' ');
        const QString reply =
            engine.execute(library::kExtInt, "get.label.set(\"2\",-1," + quoteText(request) + ")").returnCall;
        const auto parsed = parseCallText(reply);
        return parsed.call ? parsed.call->arguments[2].value().mid(25).section(QChar(1), 0, 0) : QString("?");
    };
    const auto reads = [&statements](const char* table, const std::function<void()>& work) {
        statements.clear();
        work();
        return !statements.filter(table).isEmpty();
    };
    int grpi = 0;
    const auto labelSetReads = [&] { return reads("qxlmd140", [&] { label("tcdem001.item"); }); };
    const auto batchReads = [&] {
        return reads("zz_dict_column", [&] {
            const QString record = QStringLiteral(", \"grpi\", %1").arg(++grpi);
            EXPECT_EQ(engine
                          .execute(library::kExtInt,
                                   send(header() + head('I', record.size(), 0, groups) + record, 1))
                          .returnValue,
                      "0");
        });
    };
    const QList<std::pair<const char*, std::function<void()>>> changes = {
        {"none yet", [] {}},
        {"another connection writes a row",
         [&db] { db.exec("UPDATE qxlmd140 SET seak = 'ITEM' WHERE clab = 'tcdem001.item'"); }},
        {"another connection adds a column", [&db] { db.exec("ALTER TABLE qxlmd150 ADD COLUMN note TEXT"); }},
        {"another connection drops a column", [&db] { db.exec("ALTER TABLE qxlmd150 DROP COLUMN note"); }},
        {"the server's own connection alters a table",
         [&own] { own.execScript("ALTER TABLE qxlmd150 ADD COLUMN note TEXT"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_TRUE(labelSetReads());
        EXPECT_FALSE(labelSetReads());
        EXPECT_TRUE(batchReads());
        EXPECT_FALSE(batchReads());
        EXPECT_TRUE(labelSetReads()) << "after the batches' own writes";
    }

    const QString fresh =
        "\"clan\", \"2\", \"cpac\", \"tc\", \"clab\", \"tcdem001.fresh\", \"leng\", 10, \"lhgt\", 1, "
        "\"vers\", "
        "\"7.0\", \"rele\", \"b\", \"cust\", \"dev\", \"desc\", \"Fresh\", \"seak\", \"FRESH\"";
    EXPECT_EQ(label("tcdem001.fresh"), "");
    ASSERT_EQ(
        engine.execute(library::kExtInt, send(head('i', fresh.size(), 0, labels) + fresh, 0)).returnValue,
        "0");
    EXPECT_EQ(label("tcdem001.fresh"), "Fresh");
    EXPECT_EQ(engine.execute(library::kSamMain, "am_abort_transaction()").returnValue, "0");
    EXPECT_EQ(label("tcdem001.fresh"), "");
}

TEST(BatchProcessTest, ACrashInTheMiddleOfABatchLeavesTheFileAsItWas) {
    TestDatabase db;
    ServerProcessClient server;
    ASSERT_TRUE(server.start({"--db", db.path(), "--headless", "--test"}));
    const auto opened = server.execute(library::kSamMain, "am_open_object_set(\"qxlmd315\")");
    ASSERT_TRUE(opened);
    const int set = opened->returnValue.toInt();
    const auto first = server.execute(library::kExtInt, send(header() + insertGroup(set, 1, "first"), 0));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->returnValue, "0");
    ASSERT_TRUE(
        server.execute(library::kControl, control::addFault("execute.hulm.set", 1, FaultKind::Crash)));
    EXPECT_FALSE(server.execute(library::kExtInt, send(insertGroup(set, 2, "second"), 1)));
    ASSERT_TRUE(server.waitForEnd());

    Store reopened(db.path());
    EXPECT_EQ(reopened.selectValue("SELECT count(*) FROM qxlmd315 WHERE cfrm = '9999m0001'")->toInt(), 0);
    EXPECT_EQ(reopened.selectValue("PRAGMA integrity_check")->toString(), "ok");
}

TEST(BatchParseTest, UpperCaseKindsNeedAPrefix) {
    QString prefix;
    EXPECT_FALSE(parseBatch(deleteGroup(3, 1), prefix).records);
    const BatchParse parsed = parseBatch(header() + deleteGroup(3, 1), prefix);
    ASSERT_TRUE(parsed.records);
    ASSERT_EQ(parsed.records->size(), 1);
    EXPECT_EQ(parsed.records->first().key.size(), 8);
    EXPECT_EQ(prefix, kPrefix);
}

// A record of an upper-case kind is read as the prefix and its payload joined into one text, also
// where the payload goes on with the prefix's last value.
TEST(BatchParseTest, APayloadIsReadJoinedToThePrefix) {
    using Value = std::variant<QString, qint64>;
    struct Case {
        QString prefix;
        QString payload;
        std::optional<QList<std::pair<QString, Value>>> key;
    };
    const QList<Case> cases = {
        {R"("a", 1)", R"(, "b", 2)", {{{"a", qint64(1)}, {"b", qint64(2)}}}},
        {R"("a", 1 )", R"(  , "b", 2)", {{{"a", qint64(1)}, {"b", qint64(2)}}}},
        {R"("a", 1)", R"(2, "b", 2)", {{{"a", qint64(12)}, {"b", qint64(2)}}}},
        {R"("a", "x")", R"("y", "b", 2)", {{{"a", QString("x\"y")}, {"b", qint64(2)}}}},
        {R"("a", 1)", R"("b", 2)", std::nullopt},
        {R"("a", 1)", R"(, )", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.prefix + " | " + c.payload).toStdString());
        QString prefix;
        const BatchParse parsed = parseBatch(
            head('f', c.prefix.size(), 0, 0) + c.prefix + head('D', c.payload.size(), 0, 3) + c.payload,
            prefix);
        ASSERT_EQ(parsed.records.has_value(), c.key.has_value());
        if (!parsed.records) continue;
        const QList<BatchPair>& key = parsed.records->first().key;
        ASSERT_EQ(key.size(), c.key->size());
        for (qsizetype i = 0; i < key.size(); ++i) {
            EXPECT_EQ(key[i].name, c.key->at(i).first);
            EXPECT_EQ(key[i].value, c.key->at(i).second);
        }
    }
}

// The pairs of a record text as the reader takes them: names and texts whole (a doubled quote one
// quote), whole numbers within 64 bits, blanks around every token; anything else refuses the text.
TEST(BatchParseTest, PairsAreReadWholeOrRefused) {
    using Value = std::variant<QString, qint64>;
    struct Case {
        QString text;
        std::optional<QList<std::pair<QString, Value>>> pairs;
    };
    const QList<Case> cases = {
        {R"("a", "x", "b", -12)", {{{"a", QString("x")}, {"b", qint64(-12)}}}},
        {R"(  "a" ,  ""  ,"b",0  )", {{{"a", QString("")}, {"b", qint64(0)}}}},
        {R"("""q""", "say ""hi""", "e", """")", {{{"\"q\"", QString("say \"hi\"")}, {"e", QString("\"")}}}},
        {R"("n", 9223372036854775807, "m", -9223372036854775808, "z", -0)",
         {{{"n", std::numeric_limits<qint64>::max()},
           {"m", std::numeric_limits<qint64>::min()},
           {"z", qint64(0)}}}},
        {R"("n", 9223372036854775808)", std::nullopt},
        {R"("n", -9223372036854775809)", std::nullopt},
        {R"("n", 99999999999999999999)", std::nullopt},
        {R"("n", -)", std::nullopt},
        {R"("n", +1)", std::nullopt},
        {R"("n", 1 2)", std::nullopt},
        {R"("n", "open)", std::nullopt},
        {R"("n", "x",)", std::nullopt},
        {R"("n" "x")", std::nullopt},
        {R"(n, 1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = parsePairs(c.text);
        ASSERT_EQ(parsed.has_value(), c.pairs.has_value());
        if (!parsed) continue;
        ASSERT_EQ(parsed->size(), c.pairs->size());
        for (qsizetype i = 0; i < parsed->size(); ++i) {
            EXPECT_EQ(parsed->at(i).name, c.pairs->at(i).first);
            EXPECT_EQ(parsed->at(i).value, c.pairs->at(i).second);
        }
    }
}

}  // namespace
