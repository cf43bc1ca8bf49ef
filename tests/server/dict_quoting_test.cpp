// Literals of call texts at one and two levels, doubled quotes, and the nine-bit flag sets.
#include <gtest/gtest.h>

#include "core/mod_DesignDefinitions_Quotes.h"
#include "core/mod_ZarnInterface_Quoting.h"

namespace {

// Checks how text is put into call literals at one and two levels of quoting, how doubled quotes
// are counted and collapsed again, and how flags are packed into a nine-bit number. The quoting
// functions are tested against exact strings first; a later test joins them by collapsing a twice
// quoted value back to the once quoted one. The bit functions are held against each other in the
// same way, by a round trip.
struct QuoteCase {
    const char* text;
    const char* once;     // gZINT_QuoteString
    const char* twice;    // gZINT_QuoteTwice
    const char* wrapped;  // gZINT_WrapInQuotes
};

// A single quote character shows the difference: quoted once it gives 4 quotes, twice 8 (two at
// each end, four for itself), and wrapped only 3, because wrapping does not double it.
TEST(DictQuoting, QuotesAtOneAndTwoLevels) {
    const QuoteCase cases[] = {
        {"", R"("")", R"("""")", R"("")"},
        {"abc", R"("abc")", R"(""abc"")", R"("abc")"},
        {R"(say "hi")", R"("say ""hi""")", R"(""say """"hi"""""")", R"("say "hi"")"},
        {R"(")", R"("""")", R"("""""""")", R"(""")"},
        {"  a, b)", R"q("  a, b)")q", R"q(""  a, b)"")q", R"q("  a, b)")q"},
        {R"(""x)", R"("""""x")", R"(""""""""""x"")", R"("""x")"},
    };
    for (const QuoteCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(gZINT_QuoteString(text), QString::fromUtf8(c.once)) << c.text;
        EXPECT_EQ(gZINT_QuoteTwice(text), QString::fromUtf8(c.twice)) << c.text;
        EXPECT_EQ(gZINT_WrapInQuotes(text), QString::fromUtf8(c.wrapped)) << c.text;
    }
}

// Three quotes in a row are one pair and a single one, so they count 1 and collapse to two. The
// result is not collapsed again.
TEST(DictQuoting, CountsAndCollapsesPairsFromTheLeftWithoutOverlap) {
    struct Case {
        const char* text;
        int pairs;
        const char* collapsed;
    } const cases[] = {
        {"", 0, ""},
        {"abc", 0, "abc"},
        {R"(")", 0, R"(")"},
        {R"("")", 1, R"(")"},
        {R"(""")", 1, R"("")"},
        {R"("""")", 2, R"("")"},
        {R"(a""b"c""")", 2, R"(a"b"c"")"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(gZINT_CountDoubledQuotes(text), c.pairs) << c.text;
        EXPECT_EQ(gDD_CollapseDoubledQuotes(text), QString::fromUtf8(c.collapsed)) << c.text;
    }
}

TEST(DictQuoting, ServerUnquotingOfATwiceQuotedValueLeavesTheOneLevelLiteral) {
    // The batch is wrapped without doubling; the server's unquoting removes one character per pair.
    const QString value = QStringLiteral("a\"b\"\"c");
    const QString twice = gZINT_QuoteTwice(value);
    EXPECT_EQ(gDD_CollapseDoubledQuotes(twice), gZINT_QuoteString(value));
    // With this value the twice quoted text has 19 characters and 8 pairs, which leaves the 11 of
    // the once quoted one.
    EXPECT_EQ(twice.size() - gZINT_CountDoubledQuotes(twice), gZINT_QuoteString(value).size());
}

TEST(DictQuoting, CutsAtTheFirstNul) {
    EXPECT_EQ(gZINT_CutAtNul(QStringLiteral("ab")), QStringLiteral("ab"));
    // The length is given because fromUtf16 would otherwise stop at the first NUL itself, and the
    // cut would have nothing to do.
    EXPECT_EQ(gZINT_CutAtNul(QString::fromUtf16(u"ab\0cd\0", 6)), QStringLiteral("ab"));
    EXPECT_EQ(gZINT_CutAtNul(QString::fromUtf16(u"\0x", 2)), QString());
}

TEST(DictQuoting, TestsBitsOfANineBitSet) {
    struct Case {
        int32_t value;
        int16_t bit;
        bool set;
    } const cases[] = {
        {5, 0, true},
        {5, 1, false},
        {5, 2, true},
        {5, 9, false},
        {511, 8, true},
        {511, 9, false},
        {256, 8, true},
        {255, 8, false},
        {0, 0, false},
        {1, -1, false},
        // outside a nine-bit set nothing counts as set
        {512, 0, false},
        {513, 0, false},
        {-1, 0, false},
    };
    // A value outside 0 to 511 is refused as a whole: 513 has bit 0 set and still answers false.
    // Bit numbers below 0 or above 8 answer false too.
    for (const Case& c : cases)
        EXPECT_EQ(gZINT_IsBitSet(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
}

TEST(DictQuoting, BuildsANineBitSet) {
    // The first flag is bit 0, so this is 1 + 4.
    EXPECT_EQ(gZINT_BitsToLong({true, false, true}), 5);
    EXPECT_EQ(gZINT_BitsToLong({}), 0);
    EXPECT_EQ(gZINT_BitsToLong(QList<bool>(9, true)), 511);
    // Ten flags are too many and give 0, not the value of the first nine.
    EXPECT_EQ(gZINT_BitsToLong(QList<bool>(10, true)), 0);
    // Goes through all 512 values, so a bit read from one place and written to another would show.
    for (int32_t v = 0; v <= 511; ++v) {
        QList<bool> flags;
        for (int16_t bit = 0; bit <= 8; ++bit) flags.append(gZINT_IsBitSet(v, bit));
        ASSERT_EQ(gZINT_BitsToLong(flags), v);
    }
}

}  // namespace
