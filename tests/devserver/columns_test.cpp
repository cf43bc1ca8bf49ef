#include <gtest/gtest.h>

#include <memory>

#include "engine/CallText.h"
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
            EXPECT_EQ(outcome.zarnError, kErrorStoreFailed);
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
            EXPECT_EQ(outcome.zarnError, kErrorStoreFailed);
        }
        db.exec(QString("DELETE FROM qxlmd140 WHERE clab = '%1'").arg(c.code));
    }
}
