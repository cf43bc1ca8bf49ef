#include <gtest/gtest.h>

#include "core/mod_Global_Messages.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "zint_testing.h"

namespace {

using zinttest::Shown;

class OutArgsTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        zinttest::recordMessages(messages);
    }
    void TearDown() override {
        gZINT_ResetState();
        PlatformTest::TearDown();
    }
    QList<int> messageCodes() const {
        QList<int> codes;
        for (const Shown& m : messages) codes << m.code;
        return codes;
    }
    QList<Shown> messages;
};

// An expected output: a text (isNumber false) or a number.
struct Out {
    bool isNumber;
    qint32 number;
    QString text;
};
Out num(qint32 n) {
    return {true, n, {}};
}
Out txt(const QString& t) {
    return {false, 0, t};
}

struct ParseCase {
    const char* name;
    QString returnCall;
    int16_t first, last;
    std::vector<Out> outs;       // positions first..last
    QList<int> missingEndCodes;  // message codes 5/6 shown by the parse, in order
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class OutArgsParseTest : public OutArgsTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(OutArgsParseTest, PositionsReadAsSpecified) {
    const ParseCase& c = GetParam();
    mZINT_ParseOutArguments(c.returnCall, c.first, c.last);
    EXPECT_EQ(messageCodes(), c.missingEndCodes);
    for (const Shown& m : messages) EXPECT_EQ(m, (Shown{2, m.code, 16, "", "", ""}));
    ASSERT_EQ(gabOutIsNumber.size(), size_t(c.last + 1));
    for (int16_t p = c.first; p <= c.last; ++p) {
        const Out& want = c.outs.at(p - c.first);
        EXPECT_EQ(gabOutIsNumber[p], want.isNumber) << "position " << p;
        EXPECT_EQ(galOutLong[p], want.number) << "position " << p;
        EXPECT_EQ(gasOutString[p], want.text) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutArgsParseTest,
    ::testing::Values(
        ParseCase{
            "TextsAndNumbers", R"r(f("abc",12,"x y  "))r", 1, 3, {txt("abc"), num(12), txt("x y  ")}, {}},
        ParseCase{"BlanksAfterSeparators", R"r(f("a", 12,  "b"))r", 1, 3, {txt("a"), num(12), txt("b")}, {}},
        ParseCase{"DoubledQuotesStayDoubled",
                  R"r(f("say ""a"" now",5))r",
                  1,
                  2,
                  {txt(R"r(say ""a"" now)r"), num(5)},
                  {}},
        ParseCase{"QuoteCommaInsideValueIsNotAnEnd",
                  R"r(f("a"",x",7,"q"""))r",
                  1,
                  3,
                  {txt(R"r(a"",x)r"), num(7), txt(R"r(q"")r")},
                  {}},
        ParseCase{"QuoteParenInsideValue", R"r(f("(""x"")",1))r", 1, 2, {txt(R"r((""x""))r"), num(1)}, {}},
        ParseCase{"EmptyTexts", R"r(f("","",3))r", 1, 3, {txt(""), txt(""), num(3)}, {}},
        ParseCase{"LoneQuoteInsideValue", R"r(f("5" long",2))r", 1, 2, {txt(R"r(5" long)r"), num(2)}, {}},
        ParseCase{"HalvesToEven", "f(2.5,3.5,-2.5,0.5)r", 1, 4, {num(2), num(4), num(-2), num(0)}, {}},
        ParseCase{"DecimalCommaSplits", "f(2,5,9)r", 1, 2, {num(2), num(5)}, {}},
        ParseCase{"NoNumberReadsZero", "f(abc,  -7 )r", 1, 2, {num(0), num(-7)}, {}},
        ParseCase{"BelowFirstReadNotStored", R"r(f("skip",1,"keep",4))r", 3, 4, {txt("keep"), num(4)}, {}},
        ParseCase{"NoOpeningParenthesis", R"r(12,"a"))r", 1, 2, {num(12), txt("a")}, {}},
        ParseCase{"QuotedWithoutEndStopsTheParse", R"r(f(1,"abc,5)r", 1, 3, {num(1), txt(""), txt("")}, {5}},
        ParseCase{"BlankBeforeClosingParenIsNoEnd", R"r(f("x" ))r", 1, 1, {txt("")}, {5}},
        ParseCase{"QuotedWithoutEndBelowFirstIsSkipped", R"r(f("abc,5))r", 2, 3, {num(0), num(5)}, {5}},
        ParseCase{"BareWithoutEndReadsZeroEachTime", "f(1", 1, 2, {num(0), num(0)}, {6, 6}},
        ParseCase{"FewerArgumentsThanAsked", "f(1)r", 1, 2, {num(1), num(0)}, {6}},
        ParseCase{"NumberTooLargeReadsZero", "f(99999999999,1)r", 1, 2, {num(0), num(1)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutArgsTest, GettersReportTheWrongKind) {
    mZINT_ParseOutArguments(R"r(f(7,"seven"))r", 1, 2);
    EXPECT_EQ(gZINT_GetOutLong(1), 7);
    EXPECT_EQ(gZINT_GetOutString(2), "seven");
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_EQ(gZINT_GetOutLong(2), 0);
    EXPECT_EQ(gZINT_GetOutString(1), "");
    EXPECT_EQ(messages, (QList<Shown>{{2, 3, 16, "2", "", ""}, {2, 4, 16, "1", "", ""}}));
}

TEST_F(OutArgsTest, UnreachedAndUnaskedPositionsReadEmpty) {
    mZINT_ParseOutArguments(R"r(f(1,"abc)r", 1, 3);  // parse stops at 2
    messages.clear();
    EXPECT_EQ(gZINT_GetOutString(3), "");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(gZINT_GetOutLong(3), 0);
    // Outside the range asked for: never an out-of-bounds read.
    EXPECT_EQ(gZINT_GetOutString(9), "");
    EXPECT_EQ(gZINT_GetOutLong(-1), 0);
    EXPECT_EQ(messages, (QList<Shown>{{2, 3, 16, "3", "", ""}, {2, 3, 16, "-1", "", ""}}));
}

TEST_F(OutArgsTest, EachParseClearsThePrevious) {
    mZINT_ParseOutArguments(R"r(f("a",2))r", 1, 2);
    mZINT_ParseOutArguments(R"r(g(5))r", 1, 1);
    EXPECT_EQ(gabOutIsNumber.size(), 2u);
    EXPECT_EQ(gZINT_GetOutLong(1), 5);
    EXPECT_EQ(gZINT_GetOutLong(2), 0);  // no longer asked for
    EXPECT_EQ(messageCodes(), QList<int>{3});
}

TEST_F(OutArgsTest, HighestPositionEndsTheWalk) {
    mZINT_ParseOutArguments("f(1)", 32767, 32767);
    ASSERT_EQ(gabOutIsNumber.size(), 32768u);
    EXPECT_TRUE(gabOutIsNumber[32767]);
    EXPECT_EQ(messages.size(), 32766);  // positions 2 and on find no end
}

}  // namespace
