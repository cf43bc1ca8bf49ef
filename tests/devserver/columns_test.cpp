#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/FixedText.h"
#include "engine/CallText.h"
#include "engine/Columns.h"
#include "engine/ControlLibrary.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "support/TestDatabase.h"

using namespace devserver;

namespace {

class ColumnsTest : public ::testing::Test {
  protected:
    Engine& engine() {
        if (!mEngine) mEngine = std::make_unique<Engine>(db.path(), ServerOptions{.testMode = true});
        return *mEngine;
    }
    // The text of a by-reference argument as the call returned it.
    static QString returned(const CallOutcome& outcome, int position) {
        const CallParseResult parsed = parseCallText(outcome.returnCall);
        if (!parsed.call || parsed.call->arguments.size() < position) return {};
        return parsed.call->arguments.at(position - 1).value();
    }

    TestDatabase db;
    std::unique_ptr<Engine> mEngine;
};

QString text(const QString& value) {
    return quoteText(value);
}

}  // namespace

// Every reply record follows one rule, whichever function renders it: a value stands whole in its
// column (a multibyte text at the length factor, followed by Chr(1)), and a value wider than its column
// fails the call, which the server reports; it is never cut to fit.
TEST_F(ColumnsTest, AValueStandsWholeInItsColumnOrFailsTheCall) {
    const QChar end(1);
    const QString e = QStringLiteral("\u00e9");  // beyond Latin-1's ASCII: a multibyte text
    const auto enumRequest = [](int factor) {
        return QString("tcstat").leftJustified(17) + QString(4 + 15 + 40 * factor + 1, ' ');
    };
    const auto labelRequest = [](int factor) {
        return "tc" + QString("tcwide").leftJustified(17) + "070001" + QString(70 * factor + 1, ' ');
    };
    struct Case {
        const char* name;
        int factor;
        QString setup;
        QString library;
        QString call;
        int argument;   // the by-reference argument that holds the reply record
        QString shows;  // what the record holds when the call succeeds; empty: the call fails
    };
    const QString label70 = QString(70, 'L');
    const QList<Case> cases = {
        {"an enumeration's description at its width", 1,
         "UPDATE qxlmd402 SET edes = '" + e.repeated(40) +
             "' WHERE cpac = 'tc' AND cdom = 'stat' AND cnst = 1",
         library::kExtInt, "get.enum.set(" + text(enumRequest(1)) + ")", 1, e.repeated(40) + end},
        {"an enumeration's description one beyond its width",
         1,
         "UPDATE qxlmd402 SET edes = '" + e.repeated(41) +
             "' WHERE cpac = 'tc' AND cdom = 'stat' AND cnst = 1",
         library::kExtInt,
         "get.enum.set(" + text(enumRequest(1)) + ")",
         1,
         {}},
        {"the same description at a length factor of 2", 2,
         "UPDATE qxlmd402 SET edes = '" + e.repeated(41) +
             "' WHERE cpac = 'tc' AND cdom = 'stat' AND cnst = 1",
         library::kExtInt, "get.enum.set(" + text(enumRequest(2)) + ")", 1, e.repeated(41) + end},
        {"a domain's length of more digits than its column",
         1,
         "UPDATE qxlmd400 SET leng = 1000 WHERE cpac = 'tc' AND cdom = 'stat'",
         library::kExtInt,
         "get.domains(" + text(QString("tcstat").leftJustified(63)) + ")",
         1,
         {}},
        {"a label at its width", 1,
         "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\") VALUES ('2', 'tc', "
         "'tcwide', 1, 70, '7.0', 'b', 'dev', '" +
             label70 + "')",
         library::kExtInt, "get.label.set(\"2\",0," + text(labelRequest(1)) + ")", 3, label70 + end},
        {"a label one beyond its width",
         1,
         "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\") VALUES ('2', 'tc', "
         "'tcwide', 1, 70, '7.0', 'b', 'dev', '" +
             label70 + "L')",
         library::kExtInt,
         "get.label.set(\"2\",0," + text(labelRequest(1)) + ")",
         3,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.setSetting("length_factor", QString::number(c.factor));
        db.exec(c.setup);
        mEngine.reset();  // the settings and the dictionary as they are now
        const CallOutcome outcome = engine().execute(c.library, c.call);
        if (c.shows.isEmpty()) {
            EXPECT_EQ(outcome.zarnError, server_error::kStoreFailed);
        } else {
            ASSERT_EQ(outcome.zarnError, 0);
            EXPECT_TRUE(returned(outcome, c.argument).contains(c.shows))
                << returned(outcome, c.argument).toStdString();
        }
        db.exec("DELETE FROM qxlmd140 WHERE clab = 'tcwide'");
    }
}

// The record a session hands back holds each asked column at its width: a value wider than its column
// fails the session's call rather than coming back cut.
TEST_F(ColumnsTest, ASessionsReturnedRecordHoldsEveryValueWhole) {
    const struct {
        const char* code;
        bool fits;
    } cases[] = {{"tcwidewidewidewid", true}, {"tcwidewidewidewide", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        db.exec(
            QString("INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\") VALUES "
                    "('2', 'tc', '%1', 1, 20, '7.0', 'b', 'dev', 'Wide')")
                .arg(c.code));
        ASSERT_EQ(engine()
                      .execute(library::kControl,
                               control::pushSession("qxlmd1140m000", SessionAnswerKind::Row, "1"))
                      .zarnError,
                  0);
        const QString start = "2tc" + QString(c.code).left(17);
        const CallOutcome outcome = engine().execute(
            library::kExtInt, "start.zarn.session(\"qxlmd1140m000\",\"qxlmd140\"," + text(start) +
                                  ",0,\"clab ,leng\"," + text(QString(22, ' ')) + ",\"\")");
        if (c.fits) {
            ASSERT_EQ(outcome.zarnError, 0);
            EXPECT_EQ(returned(outcome, 6), QString(c.code) + " 20" + QString(2, ' '));
        } else {
            EXPECT_EQ(outcome.zarnError, server_error::kStoreFailed);
        }
        db.exec(QString("DELETE FROM qxlmd140 WHERE clab = '%1'").arg(c.code));
    }
}

// Every call that hands back a value from the database holds it to the one rule: at its width in the
// dictionary, whole, or the call fails and the server names the table and column on its standard
// error, never cut to a width the call writes in or the caller's room.
TEST_F(ColumnsTest, EveryCallHandsBackAValueWholeOrFailsNamingItsColumn) {
    const QString demoGroups = "cmod = 'dem' AND cfrm = '1100m0001'";
    const auto message = [](const QString& vers, const QString& rele, const QString& cust) {
        return QString(
                   "INSERT INTO qxlmd450 (clan, cpac, cmes, vers, rele, cust, mess) VALUES ('2', 'tc', "
                   "'tcwide', '%1', '%2', '%3', 'Sure?')")
            .arg(vers, rele, cust);
    };
    const auto label = [](const QString& code) {
        return QString(
                   "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\") VALUES "
                   "('2', 'tc', '%1', 1, 20, '7.0', 'b', 'dev', 'Wide and found')")
            .arg(code);
    };
    const auto groupLabel = [&](const QString& text) {
        // the group the records begin with
        return QString(
                   "UPDATE qxlmd315 SET labl = '%1' WHERE %2 AND grpi = (SELECT min(grpi) FROM qxlmd315 "
                   "WHERE %2)")
            .arg(text, demoGroups);
    };
    const QString firstGroupLabel =
        db.rows("SELECT labl FROM qxlmd315 WHERE " + demoGroups + " ORDER BY grpi LIMIT 1").value(0).value(0);
    const QString vrcCall =
        "get.question.vrc(\"2\",\"tc\",\"tcwide\",0,\"\",\"\",\"\"," + text(QString(10, ' ')) + ")";
    const QString searchCall =
        "search.existing.labels(\"2\",\"tc\",\"wide and found\"," + text(QString(10, ' ')) + ",0,0,0)";
    // The demo form's groups, one record of grpi (4) and labl (17) each.
    const auto fetchGroups = [&](Engine& e) {
        const QString set = e.execute(library::kSamMain, "am_open_object_set(\"qxlmd315\")").returnValue;
        const QString query =
            e.execute(library::kSamMain,
                      "am_define_full_query(" + set + ",\"qxlmd315.grpi, qxlmd315.labl\",\"qxlmd315\"," +
                          text("qxlmd315._index1 = {'2','tc','7.0 ','b ','dev ','dem','1100m0001'}") +
                          ",\"qxlmd315.grpi\")")
                .returnValue;
        return e.execute(library::kSamMain, "am_query_fetch(" + set + "," + query + ",1,50,0," +
                                                text(QString(50 * 21, ' ')) + ")");
    };
    struct Case {
        const char* name;
        QString setup;
        std::function<CallOutcome(Engine&)> call;
        int argument;   // the by-reference argument that holds the value; 0: the return value
        QString shows;  // what it holds when the call succeeds
        QString fails;  // the table and column named when the call fails
    };
    const auto extInt = [](const QString& call) {
        return [call](Engine& e) { return e.execute(library::kExtInt, call); };
    };
    const auto labels = [](const QString& call) {
        return [call](Engine& e) { return e.execute(library::kLabels, call); };
    };
    const QList<Case> cases = {
        {"a question's version at its width", message("7.0", "b", "dev"), extInt(vrcCall), 5, "7.0 ", {}},
        {"a question's version one beyond",
         message("7.0.1", "b", "dev"),
         extInt(vrcCall),
         5,
         {},
         "qxlmd450.vers"},
        {"a question's release one beyond",
         message("7.0", "b10", "dev"),
         extInt(vrcCall),
         6,
         {},
         "qxlmd450.rele"},
        {"a question's customization one beyond",
         message("7.0", "b", "devel"),
         extInt(vrcCall),
         7,
         {},
         "qxlmd450.cust"},
        {"a found label's code wider than the caller's room",
         label("tcwidewidewi"),
         labels(searchCall),
         4,
         "tcwidewidewi     ",
         {}},
        {"a found label's code one beyond its column",
         label("tcwidewidewidewide"),
         labels(searchCall),
         4,
         {},
         "qxlmd140.clab"},
        {"a fetched group's label at its width",
         groupLabel("tcwidewidewidewid"),
         fetchGroups,
         6,
         "tcwidewidewidewid",
         {}},
        {"a fetched group's label one beyond",
         groupLabel("tcwidewidewidewide"),
         fetchGroups,
         6,
         {},
         "qxlmd315.labl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(c.setup);
        mEngine.reset();
        testing::internal::CaptureStderr();
        const CallOutcome outcome = c.call(engine());
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        if (c.fails.isEmpty()) {
            ASSERT_EQ(outcome.zarnError, 0) << said.toStdString();
            EXPECT_EQ(outcome.returnValue.toInt() < 0, false) << said.toStdString();
            EXPECT_TRUE(returned(outcome, c.argument).contains(c.shows))
                << returned(outcome, c.argument).toStdString();
        } else {
            // A query's fetch answers its failure to the editor, which shows it; any other call fails.
            EXPECT_TRUE(outcome.zarnError == server_error::kStoreFailed || outcome.returnValue == "-305")
                << outcome.zarnError << " " << outcome.returnCall.toStdString();
            EXPECT_TRUE(said.contains("value too long for " + c.fails)) << said.toStdString();
        }
        db.exec("DELETE FROM qxlmd450 WHERE cmes = 'tcwide'");
        db.exec("DELETE FROM qxlmd140 WHERE clab LIKE 'tcwide%'");
        db.exec(groupLabel(firstGroupLabel));
    }
}

// A width of 0 is a column nobody catalogued, and means that one thing wherever a width is read: a
// value fits it whole, renders whole in it without blanks, and a key made for it is not cut.
TEST(Columns, AWidthOfNoneLimitsNothingWhereverItIsRead) {
    const struct {
        const char* value;
        qsizetype width;
        bool fits;
        const char* rendered;  // in a plain column; empty when it does not fit
        const char* key;       // at most the column's width
    } cases[] = {{"abc", 3, true, "abc", "abc"},
                 {"abc", 5, true, "abc  ", "abc"},
                 {"abcd", 3, false, "", "abc"},
                 {"abc", 0, true, "abc", "abc"},
                 {"", 0, true, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(c.width));
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(fixedtext::fitsWidth(value.size(), c.width), c.fits);
        QString record = "x";
        EXPECT_EQ(renderColumn(record, value, c.width, false), c.fits);
        EXPECT_EQ(record, "x" + QString::fromLatin1(c.rendered));
        QString multibyte;
        EXPECT_EQ(renderColumn(multibyte, value, c.width, true), c.fits);
        EXPECT_EQ(multibyte, c.fits ? value + kColumnTerminator : QString());
        EXPECT_EQ(fixedtext::upToWidth(value, c.width), QString::fromLatin1(c.key));
    }
}

// A column the dictionary does not list limits nothing and takes no room: the search key is made whole
// without its column, and an enumeration's records leave out a column their layout lacks instead of
// failing the call.
TEST_F(ColumnsTest, AColumnTheDictionaryDoesNotListLimitsNothingAndTakesNoRoom) {
    const QString seak = "comp.seak(" + text("Abc def-ghi jkl") + ")";
    EXPECT_EQ(engine().execute(library::kLabels, seak).returnValue, "ABCDEFGHIJ");
    db.exec("DELETE FROM zz_dict_column WHERE layout = 'qxlmd140' AND column_name = 'seak'");
    db.exec("DELETE FROM zz_dict_column WHERE layout = 'enum set' AND column_name = 'yesv'");
    mEngine.reset();
    EXPECT_EQ(engine().execute(library::kLabels, seak).returnValue, "ABCDEFGHIJKL");
    // One constant asked: the header is the package (2) and the domain (12), the entry the constant
    // (4), its name (15) and its description (40, then Chr(1)).
    const CallOutcome enumSet = engine().execute(
        library::kExtInt,
        "get.enum.set(" + text(QString("tcstat").leftJustified(14) + QString(60, ' ')) + ")");
    ASSERT_EQ(enumSet.zarnError, 0);
    const QString reply = returned(enumSet, 1);
    EXPECT_TRUE(reply.startsWith("tc" + QString("stat").leftJustified(12))) << reply.toStdString();
    const QString first =
        db.rows("SELECT min(cnst) FROM qxlmd401 WHERE cpac = 'tc' AND cdom = 'stat'").value(0).value(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(reply.mid(14, 4), first.rightJustified(4)) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith(kColumnTerminator));
    EXPECT_EQ(reply.count(kColumnTerminator), 1);
}
