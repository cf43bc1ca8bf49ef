// The shape check of the call layer on its own: the whole numbers it reads, the return values of each kind
// of answer, and the out-arguments of a returned call, each as a table of answers.
#include <gtest/gtest.h>

#include "core/mod_Global_Messages.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "zint_testing.h"

namespace {

using zinttest::Shown;
using Returns = AnswerShape::Returns;

// The out-argument tables are globals, so they are reset before and after each test; otherwise
// values read by one test would still be there for the next.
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
    QList<Shown> messages;
};

// The function answers with no value for a text that is not a whole number, so that "0" and ""
// stay apart.
TEST(WholeNumber, ReadsDigitsAfterASignAtMostWithBlanksAroundAndNothingElse) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Leading zeros are plain decimal: "0012" is 12. Twenty nines do not fit in 64 bits and are
    // held at the largest or smallest qint64, so such a text still counts as a number, only one
    // far out of range.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"0", 0},
        {" 12 ", 12},
        {"-7", -7},
        {"+3", 3},
        {"0012", 12},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"x", std::nullopt},
        {"1x", std::nullopt},
        {"1.5", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", std::numeric_limits<qint64>::min()}};
    for (const auto& [text, whole] : cases) EXPECT_EQ(gZINT_WholeNumber(text), whole) << text.toStdString();
}

// A return value of each kind of answer, as the check takes it: "" where it is one, or why it is none.
struct ReturnCase {
    // Also used as the name of the generated test, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    AnswerShape shape;
    QString returnValue;
    // The tail of a sentence that begins with what was returned, hence the leading comma: "it
    // returned nothing" followed by ", where a whole number is due".
    QString misfit;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ReturnCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kNoWhole = ", where a whole number is due";
// The default range is no wider than 32 bits at its top: 2147483648, one past the largest qint32,
// is refused.
constexpr AnswerShape kWhole{};
// A lower bound of 1 with no upper bound given is worded as "above 0" instead of as a range.
constexpr AnswerShape kLength{.low = 1};
constexpr AnswerShape kCount{.low = 0, .high = 99};
// The number may stand alone or be followed by a blank and free text: "9 /srv/data base" fits, but
// "9x /srv" does not, as the x touches the number.
constexpr AnswerShape kThenWords{.returns = Returns::WholeThenWords, .low = -32768, .high = 32767};
constexpr AnswerShape kText{.returns = Returns::Text};
constexpr AnswerShape kUnread{.returns = Returns::Unread};

// The cases sit at the edges of each shape, such as 0 and 1 for a length and 99 and 100 for a
// count. An empty return value fails where a number is due, but is a valid text.
const ReturnCase kReturnCases[] = {
    {"WholeNumber", kWhole, "12", ""},
    {"WholeWithBlanks", kWhole, " -3 ", ""},
    {"WholeNothing", kWhole, "", kNoWhole},
    {"WholeNoNumber", kWhole, "x", kNoWhole},
    {"WholeMoreBehind", kWhole, "1x", kNoWhole},
    {"WholeFraction", kWhole, "1.5", kNoWhole},
    {"WholePastItsRange", kWhole, "2147483648", kNoWhole},
    {"LengthAboveZero", kLength, "1", ""},
    {"LengthZero", kLength, "0", ", where a whole number above 0 is due"},
    {"LengthNegative", kLength, "-1", ", where a whole number above 0 is due"},
    {"CountInRange", kCount, "99", ""},
    {"CountAbove", kCount, "100", ", where a whole number from 0 to 99 is due"},
    {"ThenWordsAlone", kThenWords, "0", ""},
    {"ThenWordsWithWhat", kThenWords, "9 /srv/data base", ""},
    {"ThenWordsNothing", kThenWords, "",
     ", where a whole number from -32768 to 32767 is due, with what it is about behind it"},
    {"ThenWordsMoreBehindTheNumber", kThenWords, "9x /srv",
     ", where a whole number from -32768 to 32767 is due, with what it is about behind it"},
    {"TextNothing", kText, "", ""},
    {"TextAnything", kText, "1.5", ""},
    {"UnreadAnything", kUnread, "x", ""},
};

class ReturnValues : public OutArgsTest, public testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnValues, AreAnswersOfTheirKindOnly) {
    const ReturnCase& c = GetParam();
    // These shapes ask for no out-arguments, so the empty call "f()" is no misfit and the return
    // value alone decides.
    EXPECT_EQ(mZINT_ReadAnswer(c.shape, c.returnValue, "f()"), c.misfit);
    EXPECT_TRUE(messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachKind, ReturnValues, testing::ValuesIn(kReturnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerShape, SaysWhichNumbersFail) {
    using Fails = AnswerShape::Fails;
    // Each rule names the numbers that mean failure. UnlessZero, for example, takes only 0 as
    // success, while AtOrBelowZero takes 0 as a failure too.
    const std::pair<Fails, std::vector<bool>> cases[] = {
        // at -1, 0, 1
        {Fails::Never, {false, false, false}},       {Fails::UnlessZero, {true, false, true}},
        {Fails::AtOrBelowZero, {true, true, false}}, {Fails::BelowZero, {true, false, false}},
        {Fails::AtMinusOne, {true, false, false}},
    };
    for (const auto& [fails, at] : cases) {
        const AnswerShape shape{.fails = fails};
        // The extra parentheses keep the macro from splitting its arguments at the commas within
        // the braces.
        EXPECT_EQ((std::vector<bool>{shape.failsAt(-1), shape.failsAt(0), shape.failsAt(1)}), at)
            << int(fails);
    }
    // Three kinds starting at position 5 fill 5, 6 and 7, so the last is 5 + 3 - 1. A shape that
    // asks for none answers 0.
    EXPECT_EQ((AnswerShape{.firstOut = 5, .outs = "ttn"}.lastOut()), 7);
    EXPECT_EQ(AnswerShape{}.lastOut(), 0);
}

// An expected output: a text (isNumber false) or a number.
struct Out {
    // Tells which of the next two fields counts. The other stays 0 or empty and is compared as
    // well, because the reader must leave the table of the other kind blank at that position.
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

struct OutCase {
    const char* name;
    QString returnCall;
    // Positions count from 1 in the call's argument list, and the first character of kinds belongs
    // to this one.
    int16_t first;
    // One character for each position asked for: t for a text between quotes, n for a whole
    // number.
    const char* kinds;
    std::vector<Out> outs;  // positions first.., when the call fits
    QString misfit;         // why it does not, after " and handed back <the call>, "
};
void PrintTo(const OutCase& c, std::ostream* os) {
    *os << c.name;
}

// A text ends at a quote directly followed by a comma or a closing parenthesis, after doubled
// quotes are passed as pairs. In "a"",x" the pair is skipped, so its comma ends nothing and the
// value is a"",x. In "5" long" the inner quote has a blank behind it and belongs to the value. For
// the same reason a blank between the last quote and the parenthesis leaves the text without an
// end.
const OutCase kOutCases[] = {
    {"TextsAndNumbers", R"r(f("abc",12,"x y  "))r", 1, "tnt", {txt("abc"), num(12), txt("x y  ")}, ""},
    {"BlanksAroundValues", R"r(f("a", 12 ,  "b"))r", 1, "tnt", {txt("a"), num(12), txt("b")}, ""},
    {"DoubledQuotesStayDoubled",
     R"r(f("say ""a"" now",5))r",
     1,
     "tn",
     {txt(R"r(say ""a"" now)r"), num(5)},
     ""},
    {"QuoteCommaInsideValueIsNotAnEnd",
     R"r(f("a"",x",7,"q"""))r",
     1,
     "tnt",
     {txt(R"r(a"",x)r"), num(7), txt(R"r(q"")r")},
     ""},
    {"QuoteParenInsideValue", R"r(f("(""x"")",1))r", 1, "tn", {txt(R"r((""x""))r"), num(1)}, ""},
    {"EmptyTexts", R"r(f("","",3))r", 1, "ttn", {txt(""), txt(""), num(3)}, ""},
    {"LoneQuoteInsideValue", R"r(f("5" long",2))r", 1, "tn", {txt(R"r(5" long)r"), num(2)}, ""},
    {"BelowFirstWalkedNotRead", R"r(f("skip",x,"keep",4))r", 3, "tn", {txt("keep"), num(4)}, ""},
    {"NoOpeningParenthesis", R"r(12,"a"))r", 1, "nt", {num(12), txt("a")}, ""},
    {"NegativeNumber", "f(-7)", 1, "n", {num(-7)}, ""},
    // A reply without its out-arguments, or with one of another kind, is none.
    {"NoArguments", "init.dllextint()", 2, "nt", {}, "without out-argument 2"},
    {"FewerArgumentsThanAsked", "f(1)", 1, "nn", {}, "without out-argument 2"},
    {"EmptyArgument", "f(1,,3)", 1, "nnn", {}, "without out-argument 2"},
    {"Fraction", "f(2.5)", 1, "n", {}, "whose out-argument 1 is no whole number"},
    {"NumberWithMoreBehind", "f(1x)", 1, "n", {}, "whose out-argument 1 is no whole number"},
    {"NoNumber", "f(abc)", 1, "n", {}, "whose out-argument 1 is no whole number"},
    {"NumberPast32Bits", "f(99999999999,1)", 1, "nn", {}, "whose out-argument 1 is no whole number"},
    {"TextWhereANumberIsDue",
     R"r(f("5"))r",
     1,
     "n",
     {},
     "whose out-argument 1 is a text where a whole number is due"},
    {"NumberWhereATextIsDue", "f(5)", 1, "t", {}, "whose out-argument 1 is no text between quotes"},
    {"TextWithoutEnd", R"r(f(1,"abc,5))r", 1, "nt", {}, "whose out-argument 2 has no end"},
    {"BlankBeforeClosingParenIsNoEnd", R"r(f("x" ))r", 1, "t", {}, "whose out-argument 1 has no end"},
    {"HighestPosition", "f(1)", 32767, "n", {}, "without out-argument 32767"},
};

class OutArguments : public OutArgsTest, public testing::WithParamInterface<OutCase> {};

// What fits is read into the tables, each position as its kind; what does not leaves them as they were.
TEST_P(OutArguments, AreReadWhenEachIsThereAsItsKind) {
    const OutCase& c = GetParam();
    // Puts 41 at position 1 first, so that a refused answer can be told from one that cleared or
    // half filled the tables.
    ASSERT_EQ(mZINT_ReadOutArguments("g(41)", 1, "n"), "");
    const QString misfit = mZINT_ReadOutArguments(c.returnCall, c.first, c.kinds);
    EXPECT_TRUE(messages.isEmpty());
    if (!c.misfit.isEmpty()) {
        EXPECT_EQ(misfit, " and handed back " + c.returnCall + ", " + c.misfit);
        // Two entries for one value: the tables are indexed by position, and entry 0 is unused.
        EXPECT_EQ(gabOutIsNumber.size(), 2u);
        EXPECT_EQ(gZINT_GetOutLong(1), 41);
        return;
    }
    EXPECT_EQ(misfit, "");
    // The size is the first position plus the number of values. Two values from position 3 give
    // five entries, of which 3 and 4 are filled.
    ASSERT_EQ(gabOutIsNumber.size(), size_t(c.first) + c.outs.size());
    for (int16_t p = c.first; p < c.first + int16_t(c.outs.size()); ++p) {
        const Out& want = c.outs.at(size_t(p - c.first));
        EXPECT_EQ(gabOutIsNumber[p], want.isNumber) << "position " << p;
        EXPECT_EQ(galOutLong[p], want.number) << "position " << p;
        EXPECT_EQ(gasOutString[p], want.text) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutArguments, testing::ValuesIn(kOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The return value is checked before the out-arguments: an answer with neither is told by its return value.
TEST_F(OutArgsTest, TheReturnValueIsCheckedFirst) {
    // Both parts are wrong here, yet only the return value is named. With a return value of "0"
    // below, the same call is refused for its missing out-argument 2.
    EXPECT_EQ(mZINT_ReadAnswer(AnswerShape{.firstOut = 2, .outs = "nt"}, "", "init.dllextint()"), kNoWhole);
    EXPECT_EQ(mZINT_ReadAnswer(AnswerShape{.firstOut = 2, .outs = "nt"}, "0", "init.dllextint()"),
              " and handed back init.dllextint(), without out-argument 2");
    // Position 1 holds 0 and is passed over; 2 and "x1" are read from positions 2 and 3.
    EXPECT_EQ(
        mZINT_ReadAnswer(AnswerShape{.firstOut = 2, .outs = "nt"}, "0", R"r(init.dllextint(0,2,"x1"))r"), "");
    EXPECT_EQ(gZINT_GetOutLong(2), 2);
    EXPECT_EQ(gZINT_GetOutString(3), "x1");
}

TEST_F(OutArgsTest, GettersReportTheWrongKind) {
    ASSERT_EQ(mZINT_ReadOutArguments(R"r(f(7,"seven"))r", 1, "nt"), "");
    EXPECT_EQ(gZINT_GetOutLong(1), 7);
    EXPECT_EQ(gZINT_GetOutString(2), "seven");
    EXPECT_TRUE(messages.isEmpty());

    // Asking for the other kind gives 0 or an empty text and one message, which carries the
    // position. It neither converts the value nor ends the call.
    EXPECT_EQ(gZINT_GetOutLong(2), 0);
    EXPECT_EQ(gZINT_GetOutString(1), "");
    EXPECT_EQ(messages, (QList<Shown>{{2, 3, 16, "2", "", ""}, {2, 4, 16, "1", "", ""}}));
}

TEST_F(OutArgsTest, UnaskedPositionsReadEmpty) {
    ASSERT_EQ(mZINT_ReadOutArguments(R"r(f(1,"abc"))r", 2, "t"), "");
    // Outside the range asked for: never an out-of-bounds read.
    EXPECT_EQ(gZINT_GetOutString(1), "");
    // The text getter stays quiet both for a skipped position and for one past the end, while the
    // number getter reports a position that holds no number. Hence the single message below.
    EXPECT_EQ(gZINT_GetOutString(9), "");
    EXPECT_EQ(gZINT_GetOutLong(-1), 0);
    EXPECT_EQ(messages, (QList<Shown>{{2, 3, 16, "-1", "", ""}}));
}

TEST_F(OutArgsTest, EachReadClearsThePrevious) {
    ASSERT_EQ(mZINT_ReadOutArguments(R"r(f("a",2))r", 1, "tn"), "");
    ASSERT_EQ(mZINT_ReadOutArguments(R"r(g(5))r", 1, "n"), "");
    // The tables shrink to the new answer, so position 2 of the first answer cannot be read by
    // mistake as part of the second.
    EXPECT_EQ(gabOutIsNumber.size(), 2u);
    EXPECT_EQ(gZINT_GetOutLong(1), 5);
    EXPECT_EQ(gZINT_GetOutLong(2), 0);  // no longer asked for
    EXPECT_EQ(messages, (QList<Shown>{{2, 3, 16, "2", "", ""}}));
}

}  // namespace
