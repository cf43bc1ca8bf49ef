/*
 * Checks that reading a call text and writing it back agree. Well-formed texts are parsed,
 * compared with the expected name and arguments, formatted, and parsed again, while malformed ones
 * must yield an error and no call. The last test covers the step from a decimal argument to a
 * 32-bit integer.
 */
#include <gtest/gtest.h>

#include "engine/CallText.h"

using devserver::CallValue;
using devserver::formatCallText;
using devserver::parseCallText;

namespace {

// One accepted text with what it must parse to. When text and canonical are equal, the parser must
// also flag the text as canonical.
struct GoodCall {
    QString text;
    QString name;
    QList<CallValue> arguments;
    QString canonical;
};

// Read as UTF-8, so the two bytes \xc3\xa9 in a case become one character.
CallValue T(const char* s) {
    return CallValue::text(QString::fromUtf8(s));
}
// The result is dereferenced unchecked, so digits must be a number that decimal accepts.
CallValue N(const char* digits) {
    return *CallValue::decimal(QString::fromLatin1(digits));
}

}  // namespace

TEST(CallText, ParsesGoodCallsAndReturnsThemCanonically) {
    // Canonical form drops blanks outside quotes and reduces numbers: 007 becomes 7, 1.50 becomes
    // 1.5, and -0.00 becomes 0. Inside quotes everything is kept, and a doubled quote stands for
    // one, so """" is a single quote character.
    const QList<GoodCall> cases = {
        {"am_abort_transaction()", "am_abort_transaction", {}, "am_abort_transaction()"},
        // The editor's handshake: blanks after the commas and before ")".
        {"init.dllextint(0, 1, \"    \" )",
         "init.dllextint",
         {N("0"), N("1"), T("    ")},
         "init.dllextint(0,1,\"    \")"},
        {"get.group.labels.set(\"2\", 40,\"ab\")",
         "get.group.labels.set",
         {T("2"), N("40"), T("ab")},
         "get.group.labels.set(\"2\",40,\"ab\")"},
        {"f(\"say \"\"hi\"\", ok\")", "f", {T("say \"hi\", ok")}, "f(\"say \"\"hi\"\", ok\")"},
        {"f(\"\",\"\"\"\")", "f", {T(""), T("\"")}, "f(\"\",\"\"\"\")"},
        {"f(\"a)b\",\"c,d\",\"(\")", "f", {T("a)b"), T("c,d"), T("(")}, "f(\"a)b\",\"c,d\",\"(\")"},
        {"f(-5,3.25,007,1.50,-0,-0.00,2.0)",
         "f",
         {N("-5"), N("3.25"), N("7"), N("1.5"), N("0"), N("0"), N("2")},
         "f(-5,3.25,7,1.5,0,0,2)"},
        {"f(\"\xc3\xa9\x01\r\n\t\")", "f", {T("\xc3\xa9\x01\r\n\t")}, "f(\"\xc3\xa9\x01\r\n\t\")"},
        {"qxscm.dll.comm.is.dev.vrc(\"tt\",\"7.0 \")",
         "qxscm.dll.comm.is.dev.vrc",
         {T("tt"), T("7.0 ")},
         "qxscm.dll.comm.is.dev.vrc(\"tt\",\"7.0 \")"},
        {"_x.9(  12  ,  \"a\"  )", "_x.9", {N("12"), T("a")}, "_x.9(12,\"a\")"},
    };
    for (const GoodCall& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = parseCallText(c.text);
        // Must end the test on failure, because the lines below dereference the call.
        ASSERT_TRUE(parsed.call.has_value()) << parsed.error.toStdString();
        EXPECT_EQ(parsed.call->name, c.name);
        EXPECT_EQ(parsed.call->arguments, c.arguments);
        const QString canonical = formatCallText(*parsed.call);
        EXPECT_EQ(canonical, c.canonical);
        // Only a text that is its canonical text already may be handed back as it came.
        EXPECT_EQ(parsed.canonical, c.text == c.canonical);
        // The canonical text is a call of its own that reads back the same.
        const auto again = parseCallText(canonical);
        ASSERT_TRUE(again.call.has_value());
        EXPECT_EQ(again.call->arguments, c.arguments);
    }
}

TEST(CallText, RejectsEverythingElse) {
    // Blanks may surround an argument but not stand in for one, so "f( )" fails, and a tab does
    // not count as a blank. In f("a"" the last two quotes read as one escaped quote, which leaves
    // the text unclosed.
    const QStringList bad = {
        "",          "f",         "f(",      "f)",     "(1)",    " f(1)",    "f (1)",          "f(1",
        "f(1,)",     "f(,1)",     "f( )",    "f(1)x",  "f(1) ",  "f(\"abc)", "f(\"a\"\"",      "f(+1)",
        "f(1.)",     "f(.5)",     "f(1e5)",  "f(--1)", "f(-)",   "f(1 2)",   "f(\"a\" \"b\")", "f(\"a\"b)",
        "f(abc)",    "f(\t1)",    "f(1)(2)", "1f(1)",  "f-g(1)", "f(1,,2)",  "\xc3\xa9(1)",    "f(0x10)",
        "f(1,\"a\"", "f(\"a\",)",
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        const auto parsed = parseCallText(text);
        EXPECT_FALSE(parsed.call.has_value());
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

TEST(CallText, WholeNumbersWithin32BitsOnly) {
    EXPECT_EQ(N("2147483647").toInt32(), 2147483647);
    EXPECT_EQ(N("-2147483648").toInt32(), std::numeric_limits<qint32>::min());
    // One above the largest value gives no result instead of wrapping round to a negative number.
    EXPECT_FALSE(N("2147483648").toInt32().has_value());
    EXPECT_FALSE(N("99999999999999999999999").toInt32().has_value());
    EXPECT_FALSE(N("1.5").toInt32().has_value());
    // A quoted argument is not converted, even when its characters are digits.
    EXPECT_FALSE(T("1").toInt32().has_value());
    // Leading zeros do not count towards the range, however many there are.
    EXPECT_EQ(N("000000000000000000000042").toInt32(), 42);
}
