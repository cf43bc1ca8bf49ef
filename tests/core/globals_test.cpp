/*
 * Checks the global arrays of the core with their lookups and size limits, the integer helpers
 * that refuse to overflow, the full reset, and the pool that shares equal texts. The array tests
 * depend on an order: gGLOB_InitGlobalArrays() gives each array its element 0, the functions for
 * free slots append behind it, and the lookups then return a pointer into the array or null.
 * Because arrays and counters are globals, the fixture empties them around each test. The text
 * pool test works on a pool of its own and needs no fixture.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Global_TextPool.h"
#include "platform_qt/Fonts.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "support/FakePlatform.h"

namespace {

class GlobalsTest : public ::testing::Test {
  protected:
    void SetUp() override { gGLOB_ResetCoreState(); }
    void TearDown() override { gGLOB_ResetCoreState(); }
};

TEST_F(GlobalsTest, InitLeavesOneSentinelPerArrayAndZeroCounters) {
    // Both globals are made dirty first, so the call has to shrink an array of five to one element
    // and clear a counter, not merely find them in order.
    giNrOfFields = 7;
    gaGroups.resize(5);
    gGLOB_InitGlobalArrays();

    // The sizes are asserted because element 0 of these arrays is read below; reading it from an
    // empty array would be undefined.
    ASSERT_EQ(gaGroups.size(), 1u);
    ASSERT_EQ(gaFields.size(), 1u);
    ASSERT_EQ(gaDomains.size(), 1u);
    ASSERT_EQ(gaTableFields.size(), 1u);
    ASSERT_EQ(gaSpecificCommands.size(), 1u);
    ASSERT_EQ(gaFieldOrder.size(), 1u);
    ASSERT_EQ(gaIconFiles.size(), 1u);
    EXPECT_EQ(giNrOfFields, 0);
    EXPECT_EQ(giNrOfDomains, 0);
    EXPECT_EQ(giDomainsUBound, 0);
    EXPECT_EQ(giNrOfTableFields, 0);

    // The free markers, and nothing else set in the sentinels.
    EXPECT_EQ(gaGroups[0].Grpi, -1);
    EXPECT_TRUE(gaGroups[0].sNodeKey.isEmpty());
    EXPECT_FALSE(gaGroups[0].bInDatabase);
    EXPECT_EQ(gaFields[0].lFieldId, -1);
    EXPECT_EQ(gaFields[0].nOmod, 0);
    EXPECT_EQ(gaSpecificCommands[0].nSpecificCommandId, -1);
    // An element of the field order has no -1 marker: its lFieldId starts at 0, unlike that of
    // gaFields.
    EXPECT_EQ(gaFieldOrder[0].nOmod, 0);
    EXPECT_EQ(gaFieldOrder[0].lFieldId, 0);
    EXPECT_EQ(gaFieldOrder[0].bOutOfOrder, 0);

    // A field without a domain reads element 0: not loaded, no description.
    const DomainDefinition* none = domainAt(gaFields[0].nDomainIndex);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->lDataType, 0);
    EXPECT_TRUE(none->sDataTypeDesc.isEmpty());
    // Even the domain that is not loaded has its 128 entries, so an index from 0 to 127 stays in
    // range for a field without a domain.
    EXPECT_EQ(none->asConstantName.size(), 128u);

    // Loops over the fields start at 1 to pass over the sentinel and end at the counter, so a
    // counter of 0 gives no round at all.
    int steps = 0;
    for (int i = 1; i <= giNrOfFields; ++i) ++steps;
    EXPECT_EQ(steps, 0);
}

TEST_F(GlobalsTest, NumericHelpersStoreOnlyWhatFitsTheWidth) {
    // The lambdas capture nothing and so convert to the plain function pointer op. For a refused
    // operation, after equals start.
    struct Case {
        const char* what;
        bool (*op)(int16_t&);
        int16_t start;
        bool ok;
        int16_t after;
    };
    // The limits are met exactly and then passed by one: 32000 + 767 is 32767 and fits, 32000 +
    // 768 does not; -32000 - 768 is -32768 and fits, one more does not. The last row takes an
    // amount whose negation overflows qint64, so subtracting cannot simply be adding the negated
    // amount.
    const Case cases[] = {
        {"increment", [](int16_t& v) { return gGLOB_Increment(v); }, 5, true, 6},
        {"increment at max", [](int16_t& v) { return gGLOB_Increment(v); }, 32767, false, 32767},
        {"decrement", [](int16_t& v) { return gGLOB_Decrement(v); }, 0, true, -1},
        {"decrement at min", [](int16_t& v) { return gGLOB_Decrement(v); }, -32768, false, -32768},
        {"add up to max", [](int16_t& v) { return gGLOB_AddTo(v, 767); }, 32000, true, 32767},
        {"add past max", [](int16_t& v) { return gGLOB_AddTo(v, 768); }, 32000, false, 32000},
        {"add negative", [](int16_t& v) { return gGLOB_AddTo(v, -10); }, 5, true, -5},
        {"add huge", [](int16_t& v) { return gGLOB_AddTo(v, qint64(1) << 50); }, 1, false, 1},
        {"subtract down to min", [](int16_t& v) { return gGLOB_SubtractFrom(v, 768); }, -32000, true, -32768},
        {"subtract past min", [](int16_t& v) { return gGLOB_SubtractFrom(v, 769); }, -32000, false, -32000},
        {"subtract most negative",
         [](int16_t& v) { return gGLOB_SubtractFrom(v, std::numeric_limits<qint64>::min()); }, 0, false, 0},
    };
    for (const Case& c : cases) {
        int16_t v = c.start;
        EXPECT_EQ(c.op(v), c.ok) << c.what;
        // The value is checked after a refusal too: it must be the old one, neither wrapped nor
        // cut to the limit.
        EXPECT_EQ(v, c.after) << c.what;
    }

    // An unsigned byte has its limits at 255 and 0, where plain arithmetic would wrap round to the
    // other end.
    uint8_t byte = 255;
    EXPECT_FALSE(gGLOB_Increment(byte));
    EXPECT_EQ(byte, 255);
    byte = 0;
    EXPECT_FALSE(gGLOB_Decrement(byte));
    EXPECT_EQ(byte, 0);

    // Starting one below the maximum, the first increment reaches it and the second is refused.
    int32_t wide = std::numeric_limits<int32_t>::max() - 1;
    EXPECT_TRUE(gGLOB_Increment(wide));
    EXPECT_FALSE(gGLOB_Increment(wide));
    EXPECT_EQ(wide, std::numeric_limits<int32_t>::max());
}

TEST_F(GlobalsTest, MaxAndMinCompareByValueAcrossWidths) {
    // Two arguments of one type give that type back, without the usual promotion to int.
    static_assert(std::is_same_v<decltype(gGLOB_Max(int16_t{1}, int16_t{2})), int16_t>);
    EXPECT_EQ(gGLOB_Max(int16_t{3}, int16_t{3}), 3);
    EXPECT_EQ(gGLOB_Min(int16_t{3}, int16_t{3}), 3);
    // Converted to uint8_t, -1 would become 255 and win against 200; the comparison must go by the
    // values.
    EXPECT_EQ(gGLOB_Max(int16_t{-1}, uint8_t{200}), 200);
    EXPECT_EQ(gGLOB_Min(int16_t{-1}, uint8_t{200}), -1);
    // 70000 does not fit int16_t, where it would turn into 4464, so the result needs the wider of
    // the two types.
    EXPECT_EQ(gGLOB_Max(int32_t{70000}, int16_t{5}), 70000);
    EXPECT_EQ(gGLOB_Min(int32_t{-70000}, int16_t{5}), -70000);
}

TEST_F(GlobalsTest, FreeSlotsStopAtTheLargestIdThatFits) {
    gGLOB_InitGlobalArrays();
    // The return value is the number of slots really added. With the sentinel the array then has
    // 201 elements, the last at index 200.
    EXPECT_EQ(gGLOB_AddFreeFieldSlots(200), 200);
    ASSERT_EQ(gaFields.size(), 201u);
    EXPECT_EQ(gaFields[200].lFieldId, -1);
    EXPECT_EQ(gGLOB_AddFreeFieldSlots(-3), 0);

    // This leaves room for 8 slots, so a request for 200 is cut to 8 and the next one adds
    // nothing.
    gaFields.resize(kMaxFieldSlots - 8);
    EXPECT_EQ(gGLOB_AddFreeFieldSlots(200), 8);
    EXPECT_EQ(gaFields.size(), size_t(kMaxFieldSlots));
    EXPECT_EQ(gaFields.back().lFieldId, -1);
    EXPECT_EQ(gGLOB_AddFreeFieldSlots(1), 0);
    EXPECT_TRUE(std::in_range<int16_t>(gaFields.size() - 1));  // the last field id still fits

    gaGroups.resize(kMaxGroupSlots - 1);
    EXPECT_EQ(gGLOB_AddFreeGroupSlots(100), 1);
    EXPECT_EQ(gaGroups.back().Grpi, -1);
    // A group's number is its index plus one, so here the size itself must fit, while for fields
    // the size minus one is enough.
    EXPECT_TRUE(std::in_range<int16_t>(gaGroups.size()));  // the last group number still fits
    EXPECT_EQ(gGLOB_AddFreeGroupSlots(100), 0);
}

TEST_F(GlobalsTest, OutsideIndexesFindNothing) {
    // Before start-up every array is empty.
    EXPECT_EQ(groupAt(0), nullptr);
    EXPECT_EQ(fieldAt(0), nullptr);
    EXPECT_FALSE(gGLOB_IsSpecificCommandIndex(0));

    gGLOB_InitGlobalArrays();
    gGLOB_AddFreeGroupSlots(2);
    // Counting the sentinels, groups now have indexes 0 to 2 and fields 0 to 3, which makes 4 the
    // first index past the fields.
    gGLOB_AddFreeFieldSlots(3);
    const qint64 huge = std::numeric_limits<qint64>::max();
    // The low 32 bits of this value are all zero: narrowed before the range check, it would pass
    // for index 0.
    const qint64 tiny = std::numeric_limits<qint64>::min();
    for (qint64 i : {tiny, qint64(-1), qint64(4), huge}) {
        EXPECT_EQ(fieldAt(i), nullptr) << i;
        EXPECT_FALSE(gGLOB_IsFieldIndex(i)) << i;
    }
    EXPECT_EQ(fieldAt(3), &gaFields[3]);
    EXPECT_TRUE(gGLOB_IsGroupIndex(2));
    EXPECT_FALSE(gGLOB_IsGroupIndex(3));
    EXPECT_TRUE(gGLOB_IsDomainIndex(0));
    EXPECT_FALSE(gGLOB_IsDomainIndex(1));
    EXPECT_EQ(tableFieldAt(1), nullptr);
    EXPECT_EQ(iconFileAt(0), &gaIconFiles[0]);
    EXPECT_EQ(fieldOrderAt(-1), nullptr);

    // Group numbers count from 1, so number 3 is element 2 and number 0 finds nothing.
    EXPECT_EQ(groupOfNumber(1), &gaGroups[0]);
    EXPECT_EQ(groupOfNumber(3), &gaGroups[2]);
    for (qint64 grpi : {tiny, qint64(-1), qint64(0), qint64(4), huge})
        EXPECT_EQ(groupOfNumber(grpi), nullptr) << grpi;
}

TEST_F(GlobalsTest, ResetClearsEveryCoreGlobal) {
    gGLOB_InitGlobalArrays();
    giNrOfFields = giNrOfDomains = giDomainsUBound = giNrOfTableFields = 3;
    gsPackage = "qx";
    gbModified = true;
    // Were this handler to survive the reset, the message shown at the end would return 7 and not
    // 0.
    gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&, const QString&) { return 7; });

    gGLOB_ResetCoreState();

    EXPECT_TRUE(gaGroups.empty() && gaFields.empty() && gaDomains.empty() && gaSpecificCommands.empty() &&
                gaFieldOrder.empty() && gaTableFields.empty() && gaIconFiles.empty());
    EXPECT_EQ(giNrOfFields + giNrOfDomains + giDomainsUBound + giNrOfTableFields, 0);
    EXPECT_TRUE(gsPackage.isEmpty());
    EXPECT_FALSE(gbModified);
    // No handler left: the message service itself answers, here from the text cache.
    const fake::Platform platform = fake::installFakePlatform();
    platform.machine->setValue(gZGLOB_TextCacheKey(), "qxqvms0401",
                               platform::SettingValue::fromText("Ready"));
    EXPECT_EQ(gGLOB_ShowMessage(4, 1, -1), 0);
    EXPECT_EQ(platform.dialogs->statusTexts, QStringList{"Ready"});
    // The fake services were installed by this test alone, so it takes them out itself.
    platform::resetServices();
}

}  // namespace

// Equal texts come back as one copy, found by their characters; the text itself is never changed, and
// the null text stays apart from the empty one.
TEST(TextPool, EqualTextsShareOneCopy) {
    TextPool pool;
    // The first and last six characters are equal but lie at different addresses, so only a
    // comparison by content can match them.
    const QString buffer = QStringLiteral("Amount  Amount");
    const QString first = pool.share(QStringView(buffer).left(6));
    const QString second = pool.share(QStringView(buffer).right(6));
    EXPECT_EQ(first, QStringLiteral("Amount"));
    // Comparing the data pointers proves that the copy is shared; equal text alone would not.
    EXPECT_EQ(second.constData(), first.constData());
    QString made = QStringLiteral("Amo") + QStringLiteral("unt");
    // Given a QString variable, share() also redirects the variable itself to the pooled copy.
    pool.share(made);
    EXPECT_EQ(made.constData(), first.constData());
    EXPECT_NE(pool.share(u"Amount ").constData(), first.constData());
    EXPECT_TRUE(pool.share(QStringView()).isNull());
    // A view of length 0 into a real buffer still has an address, so it is empty without being
    // null.
    const QString empty = pool.share(QStringView(buffer).left(0));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}
