#include <gtest/gtest.h>

#include <QString>

#include "platform/CallQuote.h"

namespace {

// A quoted call keeps what names the call and tells what it left out; short blanks between fields are
// the call's own.
TEST(QuotedCall, CutsRunsOfPaddingAndKeepsTheRest) {
    const QString blanks7(7, ' ');
    const QString blanks8(8, ' ');
    const QString padding(4000, ' ');
    const struct {
        QString call;
        QString quoted;
    } cases[] = {
        {"init.dllextint(0,0,\"    \")", "init.dllextint(0,0,\"    \")"},
        {"get.label(\"a" + blanks7 + "b\")", "get.label(\"a" + blanks7 + "b\")"},
        {"get.label(\"a" + blanks8 + "b\")", "get.label(\"a<8 blanks>b\")"},
        {"get.enum.set(\"qxlmd.typf      " + padding + "\")", "get.enum.set(\"qxlmd.typf<4006 blanks>\")"},
        {"am_query_fetch(1,2,0,10,0," + padding + ")", "am_query_fetch(1,2,0,10,0,<4000 blanks>)"},
        {"f(\"" + padding + "\",\"x" + padding + "y\")", "f(\"<4000 blanks>\",\"x<4000 blanks>y\")"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted.toStdString());
        EXPECT_EQ(platform::quotedCall(c.call), c.quoted);
    }
}

TEST(QuotedCall, KeepsTheBeginningOfALongCallAndSaysHowLongItWas) {
    const QString records = QString("\"record\",").repeated(100);
    const QString call = "execute.hulm.set(" + records + "0)";
    const QString quoted = platform::quotedCall(call);
    EXPECT_EQ(quoted,
              call.left(platform::kQuotedCallLength) + QString("... (%1 characters)").arg(call.size()));
    // A character outside the basic plane at the cut is kept whole or not at all.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString wide = QString(platform::kQuotedCallLength - 1, 'x') + emoji + "tail";
    EXPECT_EQ(platform::quotedCall(wide), QString(platform::kQuotedCallLength - 1, 'x') +
                                              QString("... (%1 characters)").arg(wide.size()));
}

}  // namespace
