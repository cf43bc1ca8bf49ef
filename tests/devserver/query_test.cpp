// The query engine through the server's call texts, on the demo database.
#include <gtest/gtest.h>

#include "engine/CallText.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/Store.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

const QString kDemoKey = "'2','tc','7.0 ','b ','dev ','dem','1100m0001'";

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
