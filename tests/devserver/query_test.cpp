// The query engine through the server's call texts, on the demo database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <functional>

#include "engine/CallText.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/Store.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

const QString kDemoKey = "'2','tc','7.0 ','b ','dev ','dem','1100m0001'";

// One row of qxlmd302 with the record its values are fetched in (cpac 2, sequ 5, defa 65 times the
// length factor).
struct RenderCase {
    const char* name;
    const char* factor;
    QString cpac;
    qint64 sequ;
    QString defa;
    QString record;  // empty: a value is too wide
};

class QueryTest : public ::testing::Test {
  protected:
    CallOutcome call(const QString& text) { return engine.execute(library::kSamMain, text); }
    qint32 openSet(const QString& table) {
        return call("am_open_object_set(" + quoteText(table) + ")").returnValue.toInt();
    }
    qint32 define(qint32 set, const QString& fields, const QString& tables, const QString& where,
                  const QString& order) {
        return call(QStringLiteral("am_define_full_query(%1,%2,%3,%4,%5)")
                        .arg(set)
                        .arg(quoteText(fields), quoteText(tables), quoteText(where), quoteText(order)))
            .returnValue.toInt();
    }
    // One fetch: the count (or error) and the returned buffer.
    std::pair<qint32, QString> fetch(qint32 set, qint32 id, int mode, int rows, int length) {
        const CallOutcome out = call(QStringLiteral("am_query_fetch(%1,%2,%3,%4,0,%5)")
                                         .arg(set)
                                         .arg(id)
                                         .arg(mode)
                                         .arg(rows)
                                         .arg(quoteText(QString(rows * length, ' '))));
        EXPECT_EQ(out.zarnError, 0);
        const auto parsed = parseCallText(out.returnCall);
        const bool hasBuffer = parsed.call && parsed.call->arguments.size() == 6;
        return {out.returnValue.toInt(), hasBuffer ? parsed.call->arguments[5].value() : QString()};
    }
    qint64 count(const QString& sql) { return engine.state().store.selectValue(sql)->toLongLong(); }
    // Fetches the case's row alone, with inpc after its values where one is given.
    void expectRecord(qint32 set, const RenderCase& c, const QString& inpc = {}) {
        db.setSetting("length_factor", c.factor);
        db.exec("DELETE FROM qxlmd302 WHERE clan = '9'");
        db.exec(QStringLiteral(
                    "INSERT INTO qxlmd302 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, defa, inpc) "
                    "VALUES ('%1', 'dem', '9999m0001', '9', '7.0', 'b', 'dev', %2, '%3', '%4')")
                    .arg(c.cpac)
                    .arg(c.sequ)
                    .arg(c.defa, inpc.isEmpty() ? QStringLiteral("1") : inpc));
        const QString fields = QStringLiteral("qxlmd302.cpac, qxlmd302.sequ, qxlmd302.defa") +
                               (inpc.isEmpty() ? QString() : QStringLiteral(", qxlmd302.inpc"));
        const qint32 id = define(set, fields, "qxlmd302", "qxlmd302._index1 = {'9'}", "");
        const auto [fetched, buffer] = fetch(set, id, 1, 1, 2 + 5 + 2 * (2 * 65 + 1));
        if (c.record.isEmpty()) {
            EXPECT_EQ(fetched, -305);
        } else {
            EXPECT_EQ(fetched, 1);
            EXPECT_EQ(buffer, c.record + (inpc.isEmpty() ? QString() : inpc + "\x01"));
        }
    }

    TestDatabase db;
    Engine engine{db.path(), ServerOptions{.testMode = true}};
};

TEST_F(QueryTest, GroupsOfTheDemoFormComeInBlocksOfFixedWidthRecordsInOrder) {
    const qint32 set = openSet("qxlmd301");
    ASSERT_GT(set, 0);
    const qint32 id = define(set, "qxlmd315.grpi, qxlmd315.labl", "qxlmd315",
                             "qxlmd315._index1 = {" + kDemoKey + "}", "qxlmd315.grpi");
    ASSERT_GT(id, 0);
    const qint64 groups = count("SELECT count(*) FROM qxlmd315 WHERE cfrm = '1100m0001' AND cmod = 'dem'");
    ASSERT_GE(groups, 3);
    QStringList grpis;
    int mode = 1;
    for (;;) {
        const auto [fetched, buffer] = fetch(set, id, mode, 2, 21);
        ASSERT_GE(fetched, 0);
        EXPECT_EQ(buffer.size(), fetched * 21);
        for (int i = 0; i < fetched; ++i) grpis << buffer.mid(i * 21, 4).trimmed();
        if (fetched < 2) break;
        mode = 2;
    }
    EXPECT_EQ(grpis.size(), groups);
    EXPECT_EQ(grpis.first(), "1");
    for (int i = 1; i < grpis.size(); ++i) EXPECT_LT(grpis[i - 1].toInt(), grpis[i].toInt());
    EXPECT_EQ(call(QStringLiteral("am_query_close(%1,%2)").arg(set).arg(id)).returnValue, "0");
    EXPECT_EQ(fetch(set, id, 2, 2, 21).first, -303);
}

TEST_F(QueryTest, JoinedFieldsAndOneFieldConditions) {
    const qint32 set = openSet("qxlmd301");
    const qint32 joined =
        define(set, "qxlmd301.sequ, qxlmd301.fldn, qxlmd308.grpi", "qxlmd301, qxlmd308",
               "qxlmd301.cmba REFERS TO qxlmd308 AND qxlmd301._index1 = {" + kDemoKey + "}", "qxlmd301.omod");
    const auto [fields, rows] = fetch(set, joined, 1, 100, 26);
    EXPECT_EQ(fields, count("SELECT count(*) FROM qxlmd301 WHERE cfrm = '1100m0001' AND cmod = 'dem'"));
    EXPECT_EQ(rows.mid(5, 17).trimmed(), "tcdem001.item");

    const qint32 one =
        define(set, "qxlmd301.sequ", "qxlmd301", "qxlmd301._index1 = {" + kDemoKey + ",1}", "");
    EXPECT_EQ(fetch(set, one, 1, 10, 5), std::make_pair(1, QString("1    ")));
    const qint32 none = define(set, "qxlmd301.sequ", "qxlmd301", "qxlmd301._index1 = {'2','zz'}", "");
    EXPECT_GT(none, 0);  // a valid query without rows still has an id
    EXPECT_EQ(fetch(set, none, 1, 10, 5).first, 0);
}

TEST_F(QueryTest, TextsThatDoNotReadAnswerSyntaxErrorsAndValuesNeverBecomeSql) {
    const qint32 set = openSet("qxlmd301");
    const QStringList wheres = {
        "qxlmd315._index1 = {'2'",                                      // cut short
        "qxlmd315._index9 = {'2'}",                                     // no such index
        "qxlmd315._index1 = {'2','tc','7.0','b','dev','dem','x',1,2}",  // more values than columns
        "qxlmd999._index1 = {'2'}",                                     // a table outside the query
        "qxlmd315._index1 = {'2'} OR 1=1",
        "qxlmd315.cmba REFERS TO qxlmd308 AND qxlmd315._index1 = {'2'}",
    };
    for (const QString& where : wheres) {
        SCOPED_TRACE(where.toStdString());
        const qint32 id = define(set, "qxlmd315.grpi", "qxlmd315", where, "");
        ASSERT_GT(id, 0);
        EXPECT_EQ(fetch(set, id, 1, 10, 4).first, -302);
    }
    EXPECT_EQ(fetch(set, define(set, "qxlmd315.nope", "qxlmd315", "", ""), 1, 10, 4).first, -302);
    EXPECT_EQ(fetch(set, define(set, "zz_dict_column.layout", "zz_dict_column", "", ""), 1, 10, 4).first,
              -302);
    // A quote inside a value is part of the value: no row, no error, nothing dropped.
    const qint32 quoted =
        define(set, "qxlmd315.grpi", "qxlmd315", "qxlmd315._index1 = {'2'' OR ''1''=''1'}", "");
    EXPECT_EQ(fetch(set, quoted, 1, 10, 4).first, 0);
    EXPECT_GT(count("SELECT count(*) FROM qxlmd315"), 0);
    // The buffer must hold what is asked for, and the mode must be one the server knows.
    const qint32 all = define(set, "qxlmd315.grpi", "qxlmd315", "", "");
    EXPECT_EQ(fetch(set, all, 1, 10, 3).first, -306);
    EXPECT_EQ(fetch(set, all, 3, 10, 4).first, -304);
    // A stored value too wide for its column fails the query at its start, whichever row holds it.
    db.exec("UPDATE qxlmd315 SET labl = '" + QString(300, 'w') +
            "' WHERE rowid = (SELECT max(rowid) FROM qxlmd315)");
    EXPECT_EQ(fetch(set, define(set, "qxlmd315.labl", "qxlmd315", "", ""), 1, 1, 200).first, -305);
}

// A form of six groups whose labels hold a quote, accented letters and a character beyond 16 bits,
// with the records the fetch hands them back in: the group number in 4 places and the label in 17, a
// quote taking two of them in the returned call.
const QString kOwnKey = "'2','tc','7.0 ','b ','dev ','dem','9999m0001'";
const QStringList kLabels = {"one", "t\"wo", "dréi", "vier \U0001D11E", "fünf\"\"", QString(17, 'x')};

void addGroups(const TestDatabase& db) {
    for (int grpi = 1; grpi <= kLabels.size(); ++grpi)
        db.exec(QStringLiteral("INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, labl) "
                               "VALUES ('tc', 'dem', '9999m0001', '2', '7.0', 'b', 'dev', %1, '%2')")
                    .arg(grpi)
                    .arg(QString(kLabels[grpi - 1]).replace("'", "''")));
}

QString groupRecords(int first, int last) {
    QString records;
    for (int grpi = first; grpi <= last; ++grpi) {
        const QString& label = kLabels[grpi - 1];
        records += QString::number(grpi).leftJustified(4) + label +
                   QString(17 - label.size() - label.count('"'), ' ');
    }
    return records;
}

// A started query reads the rows of the state it started in, to its last row, while another editor
// stores and while its own server writes, through a batch or a direct write: none is held back by the
// open read, and a query started meanwhile reads what they stored.
TEST_F(QueryTest, AnOpenQueryKeepsItsRowsWhileOtherEditorsAndItsOwnServerWrite) {
    addGroups(db);
    const qint32 set = openSet("qxlmd315");
    const QString ownInsert =
        "\"cpac\", \"tc\", \"cmod\", \"dem\", \"cfrm\", \"9999m0001\", \"clan\", \"2\", \"vers\", \"7.0\", "
        "\"rele\", \"b\", \"cust\", \"dev\", \"grpi\", 20";
    // Each write of this server, and the column by which a query started meanwhile finds its row 20.
    struct OwnWrite {
        const char* name;
        QString call;
        QString rowColumn;
    };
    const QList<OwnWrite> ownWrites = {
        {"batch",
         QStringLiteral("execute.hulm.set(\"i%1%2%3%4\",1,0)")
             .arg(ownInsert.size(), 3, 10, QChar('0'))
             .arg(0, 3, 10, QChar('0'))
             .arg(set, 3, 10, QChar('0'))
             .arg(QString(ownInsert).replace("\"", "\"\"")),
         "qxlmd315.grpi"},
        {"direct", "insert.qxlmd302(\"2\",\"tc\",\"dem\",\"9999m0001\",\"7.0\",\"b\",\"dev\",20,1,\"\",\"\")",
         "qxlmd302.sequ"},
    };
    const auto rowOf = [this, set](const QString& column, int row) {
        const QString table = column.section('.', 0, 0);
        return fetch(set,
                     define(set, column, table,
                            table + "._index1 = {" + kOwnKey + "," + QString::number(row) + "}", ""),
                     1, 1, 17);
    };
    for (const OwnWrite& write : ownWrites) {
        SCOPED_TRACE(write.name);
        const qint32 id = define(set, "qxlmd315.grpi, qxlmd315.labl", "qxlmd315",
                                 "qxlmd315._index1 = {" + kOwnKey + "}", "qxlmd315.grpi");
        EXPECT_EQ(fetch(set, id, 1, 2, 21), std::make_pair(2, groupRecords(1, 2)));
        {
            Store other(db.path());
            sqlite3_busy_timeout(other.openedHandle(), 0);
            EXPECT_NO_THROW(other.writeAsOne([&] {
                other.exec("UPDATE qxlmd315 SET labl = 'changed' WHERE cfrm = '9999m0001' AND grpi = 3");
            }));
        }
        const CallOutcome own = engine.execute(library::kExtInt, write.call);
        EXPECT_EQ(own.zarnError, 0);
        EXPECT_EQ(own.returnValue, "0");
        // A query started meanwhile reads both stores.
        EXPECT_EQ(rowOf(write.rowColumn, 20).first, 1);
        EXPECT_EQ(rowOf("qxlmd315.labl", 3).second.trimmed(), "changed");
        // The rest comes as it was when the query started; a block that overruns the buffer is handed
        // back and comes again.
        EXPECT_EQ(fetch(set, id, 2, 3, 10).first, -306);
        EXPECT_EQ(fetch(set, id, 2, 3, 21), std::make_pair(3, groupRecords(3, 5)));
        EXPECT_EQ(fetch(set, id, 2, 3, 21), std::make_pair(1, groupRecords(6, 6)));
        EXPECT_EQ(fetch(set, id, 2, 3, 21).first, 0);
        db.exec(
            "UPDATE qxlmd315 SET labl = 'dréi' WHERE cfrm = '9999m0001' AND grpi = 3; "
            "DELETE FROM qxlmd315 WHERE cfrm = '9999m0001' AND grpi = 20");
    }
}

// A record of more columns than one SQLite function takes is rendered in parts that make it whole; a
// value too wide for its column still fails the query at its start.
TEST_F(QueryTest, ARecordOfManyColumnsComesWhole) {
    addGroups(db);
    const qint32 set = openSet("qxlmd315");
    const QStringList pair(65, "qxlmd315.grpi, qxlmd315.labl");
    const auto defineWide = [&] {
        return define(set, pair.join(", "), "qxlmd315", "qxlmd315._index1 = {" + kOwnKey + "}",
                      "qxlmd315.grpi");
    };
    const qint32 id = defineWide();
    EXPECT_EQ(fetch(set, id, 1, 2, 65 * 21),
              std::make_pair(2, groupRecords(1, 1).repeated(65) + groupRecords(2, 2).repeated(65)));
    EXPECT_EQ(fetch(set, id, 2, 9, 65 * 21),
              std::make_pair(4, groupRecords(3, 3).repeated(65) + groupRecords(4, 4).repeated(65) +
                                    groupRecords(5, 5).repeated(65) + groupRecords(6, 6).repeated(65)));
    db.exec("UPDATE qxlmd315 SET labl = '" + QString(18, 'w') + "' WHERE cfrm = '9999m0001' AND grpi = 6");
    EXPECT_EQ(fetch(set, defineWide(), 1, 2, 65 * 21).first, -305);
}

// Each value takes its column's width whatever its characters: a text column (cpac, 2) padded with
// blanks, a number (sequ, 5) likewise, a multibyte text (defa, 65 times the length factor) followed by
// Chr(1); a quote takes two places. A character beyond Latin-1 anywhere in the record, even after
// Latin-1 ones, comes through as it is; a value that does not fit fails the fetch.
TEST_F(QueryTest, ValuesTakeTheirColumnsWidthsWhateverTheirCharacters) {
    const QString e65(65, QChar(0xE9));
    const QList<RenderCase> cases = {
        {"ASCII with a quote", "1", "tc", 7, "a\"b", "tc7    a\"b\x01"},
        {"Latin-1 and a negative number", "1", "\u00E9", -1234, "\u00FC", "\u00E9 -1234\u00FC\x01"},
        {"Latin-1 filling a multibyte column", "1", "tc", 1, e65, "tc1    " + e65 + "\x01"},
        {"Latin-1 one too many", "1", "tc", 1, e65 + "e", ""},
        {"ASCII filling it at factor 2", "2", "ab", 99999, QString(130, 'a'),
         "ab99999" + QString(130, 'a') + "\x01"},
        {"ASCII one too many at factor 2", "2", "ab", 1, QString(131, 'a'), ""},
        {"a quote past the width", "1", "tc", 1, QString(64, 'a') + "\"", ""},
        {"a text column too wide", "1", "abc", 1, "", ""},
        {"a number too wide", "1", "tc", 123456, "", ""},
        {"beyond Latin-1 after Latin-1", "1", "\u00E9", 2, "\u20AC", "\u00E9 2    \u20AC\x01"},
        {"beyond 16 bits", "1", "tc", 3, "\U0001D11E\"", "tc3    \U0001D11E\"\x01"},
    };
    const qint32 set = openSet("qxlmd302");
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectRecord(set, c);
    }
}

// A record whose characters are all Latin-1 is rendered a byte a character, any other as UTF-16. Each
// case is fetched twice: beside an ASCII inpc, and beside an inpc beyond Latin-1 that turns the whole
// record to UTF-16. Both take the same widths, blanks, terminators and doubled quotes, and refuse the
// same values.
TEST_F(QueryTest, ARecordIsLaidOutAlikeWhetherItGoesAsLatin1OrAsUtf16) {
    const QString e65(65, QChar(0xE9));
    const QList<RenderCase> cases = {
        {"blanks after short values", "1", "t", 7, "", "t 7    \x01"},
        {"a quote takes two places of a text column", "1", "\"", 12345, "a\"b", "\"12345a\"b\x01"},
        {"Latin-1 and a negative number", "1", "\u00E9", -1234, "\u00FC", "\u00E9 -1234\u00FC\x01"},
        {"Latin-1 filling a multibyte column", "1", "tc", 1, e65, "tc1    " + e65 + "\x01"},
        {"ASCII filling it at factor 2", "2", "ab", 99999, QString(130, 'a'),
         "ab99999" + QString(130, 'a') + "\x01"},
        {"beyond 16 bits takes two places", "1", "\U0001D11E", 3, "\U0001D11E",
         "\U0001D11E3    \U0001D11E\x01"},
        {"a text column too wide", "1", "abc", 1, "", ""},
        {"a quote past a text column", "1", "a\"", 1, "", ""},
        {"a number too wide", "1", "tc", -12345, "", ""},
        {"Latin-1 one too many", "1", "tc", 1, e65 + "e", ""},
        {"ASCII one too many at factor 2", "2", "ab", 1, QString(131, 'a'), ""},
        {"a quote past a multibyte column", "1", "tc", 1, QString(64, 'a') + "\"", ""},
        {"beyond Latin-1 one too many", "1", "tc", 1, QString(65, QChar(0x20AC)) + "e", ""},
    };
    const qint32 set = openSet("qxlmd302");
    for (const RenderCase& c : cases) {
        for (const QString& inpc : {QStringLiteral("1"), QStringLiteral("\u20AC")}) {
            SCOPED_TRACE(QStringLiteral("%1, beside %2").arg(QLatin1String(c.name), inpc).toStdString());
            expectRecord(set, c, inpc);
        }
    }
}

// A query's open statement holds the state it reads, and with it the write-ahead log, until the query
// or its set is closed or it starts afresh.
TEST_F(QueryTest, AnOpenQueryHoldsItsStateUntilItOrItsSetClosesOrItStartsAfresh) {
    addGroups(db);
    const QList<std::pair<const char*, std::function<void(qint32, qint32)>>> endings = {
        {"query closed",
         [this](qint32 set, qint32 id) { call(QStringLiteral("am_query_close(%1,%2)").arg(set).arg(id)); }},
        {"set closed",
         [this](qint32 set, qint32) { call(QStringLiteral("am_close_object_set(%1)").arg(set)); }},
        {"started afresh", [this](qint32 set, qint32 id) { fetch(set, id, 1, 1, 4); }},
    };
    // Frames of the log that a checkpoint could not copy into the database file for a reader's sake.
    const auto heldFrames = [this] {
        const QStringList row = db.rows("PRAGMA wal_checkpoint(PASSIVE)").value(0);
        return row.size() == 3 ? row[1].toInt() - row[2].toInt() : -1;
    };
    int grpi = 100;
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        const qint32 set = openSet("qxlmd315");
        const qint32 id = define(set, "qxlmd315.grpi", "qxlmd315", "", "");
        ASSERT_EQ(fetch(set, id, 1, 1, 4).first, 1);
        db.exec(QStringLiteral("INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi) VALUES "
                               "('tc', 'dem', '9999m0001', '2', '7.0', 'b', 'dev', %1)")
                    .arg(grpi++));
        EXPECT_GT(heldFrames(), 0);
        end(set, id);
        EXPECT_EQ(heldFrames(), 0);
    }
}

// The server's end finalizes the statements of queries left open, so that its connection closes and
// the write-ahead log is folded back into the database file.
TEST(QueryCursorTest, QueriesLeftOpenEndWithTheServer) {
    TestDatabase db;
    addGroups(db);
    {
        Engine server(db.path(), ServerOptions{.testMode = true});
        const auto call = [&server](const QString& text) {
            return server.execute(library::kSamMain, text).returnValue;
        };
        const QString set = call("am_open_object_set(\"qxlmd315\")");
        const QString id = call("am_define_full_query(" + set + ",\"qxlmd315.grpi\",\"qxlmd315\",\"\",\"\")");
        EXPECT_EQ(call("am_query_fetch(" + set + "," + id + ",1,1,0,\"    \")"), "1");
        EXPECT_TRUE(QFileInfo::exists(db.path() + "-wal"));
    }
    EXPECT_FALSE(QFileInfo::exists(db.path() + "-wal"));
}

// Rows that a query read inside the server's write transaction go with it: after the transaction's
// abort, or SQLite's own rollback when the database is full, the query goes on no more (as one never
// started) and started afresh it reads what is committed. After a commit the rest of its rows comes.
TEST_F(QueryTest, RowsReadInsideTheWriteTransactionAreNeverServedAfterItsRollback) {
    addGroups(db);
    const qint32 set = openSet("qxlmd315");
    Store& own = engine.state().store;
    const auto send = [this](const QString& batch, int flag) {
        return engine
            .execute(library::kExtInt,
                     "execute.hulm.set(" + quoteText(batch) + "," + QString::number(flag) + ",0)")
            .returnValue;
    };
    const auto insert = [set](int grpi) {
        const QString columns =
            QStringLiteral(
                "\"cpac\", \"tc\", \"cmod\", \"dem\", \"cfrm\", \"9999m0001\", \"clan\", \"2\", "
                "\"vers\", \"7.0\", \"rele\", \"b\", \"cust\", \"dev\", \"grpi\", %1, \"labl\", \"new\"")
                .arg(grpi);
        return QStringLiteral("i%1%2%3")
                   .arg(columns.size(), 3, 10, QChar('0'))
                   .arg(0, 3, 10, QChar('0'))
                   .arg(set, 3, 10, QChar('0')) +
               columns;
    };
    const QString newGroups = "7   new              8   new              ";
    struct Ending {
        const char* name;
        std::function<void()> end;
        bool committed;
    };
    const QList<Ending> endings = {
        {"aborted", [this] { EXPECT_EQ(call("am_abort_transaction()").returnValue, "0"); }, false},
        {"rolled back by SQLite on a full database",
         [&] {
             // The database may grow by no page: a send that needs one fails, and SQLite takes the whole
             // transaction back.
             own.execScript("PRAGMA max_page_count = " + own.selectValue("PRAGMA page_count")->toString());
             QString batch;
             for (int grpi = 100; grpi < 130; ++grpi) batch += insert(grpi);
             QString answer;
             for (int sends = 0; sends < 100 && !answer.startsWith("11 "); ++sends) answer = send(batch, 0);
             EXPECT_TRUE(answer.startsWith("11 ")) << answer.toStdString();  // a full disk, and its folder
             own.execScript("PRAGMA max_page_count = 1073741823");
             ASSERT_FALSE(own.inWriteTransaction());
         },
         false},
        {"committed", [&] { EXPECT_EQ(send("", 1), "0"); }, true},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        ASSERT_EQ(send(insert(7) + insert(8), 0), "0");
        const qint32 id = define(set, "qxlmd315.grpi, qxlmd315.labl", "qxlmd315",
                                 "qxlmd315._index1 = {" + kOwnKey + "}", "qxlmd315.grpi");
        EXPECT_EQ(fetch(set, id, 1, 2, 21), std::make_pair(2, groupRecords(1, 2)));
        ending.end();
        if (ending.committed) {
            EXPECT_EQ(fetch(set, id, 2, 9, 21), std::make_pair(6, groupRecords(3, 6) + newGroups));
            db.exec("DELETE FROM qxlmd315 WHERE cfrm = '9999m0001' AND grpi > 6");
        } else {
            EXPECT_EQ(fetch(set, id, 2, 9, 21).first, -304);
            EXPECT_EQ(fetch(set, id, 1, 9, 21), std::make_pair(6, groupRecords(1, 6)));
        }
    }
}

// The connection that queries read through outside the write transaction is opened read-only: SQLite
// refuses a write through it.
TEST_F(QueryTest, TheCursorsConnectionCannotWrite) {
    const qint32 set = openSet("qxlmd315");
    ASSERT_EQ(fetch(set, define(set, "qxlmd315.grpi", "qxlmd315", "", ""), 1, 1, 4).first, 1);
    const auto& reader = engine.state().queries.reader;
    ASSERT_TRUE(reader);
    EXPECT_EQ(sqlite3_db_readonly(reader->openedHandle(), "main"), 1);
    EXPECT_EQ(sqlite3_exec(reader->openedHandle(), "DELETE FROM qxlmd315", nullptr, nullptr, nullptr),
              SQLITE_READONLY);
    EXPECT_GT(count("SELECT count(*) FROM qxlmd315"), 0);
}

TEST_F(QueryTest, ObjectSetsAreServerTablesOnly) {
    EXPECT_NE(call("am_open_object_set(\"zz_dict_column\")").zarnError, 0);
    EXPECT_NE(call("am_open_object_set(\"qxlmd301; DROP TABLE qxlmd301\")").zarnError, 0);
    const qint32 set = openSet("qxlmd150");
    EXPECT_GT(set, 0);
    EXPECT_EQ(call(QStringLiteral("am_close_object_set(%1)").arg(set)).returnValue, "0");
    EXPECT_NE(call(QStringLiteral("am_close_object_set(%1)").arg(set)).zarnError, 0);
    EXPECT_NE(call("am_define_full_query(0,\"qxlmd315.grpi\",\"qxlmd315\",\"\",\"\")").zarnError, 0);
}

}  // namespace
