/*
 * Checks the rules for fixed-width text, for handing out and releasing records in the global
 * arrays, and for the tables that tie record members to database columns. The text and
 * member-table tests work on local values alone. The record tests share global state, so a fixture
 * resets it around each one and binds hooks that write the warning steps into a list; a test sets
 * up slots, asks for or releases records, then compares returned index, key, slot contents and
 * step list. Several tests run two routes to one result, such as digits against a number, and
 * demand the same outcome.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <tuple>

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "support/FakePlatform.h"
#include "support/RecordHooks.h"

namespace {

// The length is passed along with the pointer because a string view need not end in a zero
// character.
QString nameOf(RecordCommand id) {
    const std::string_view name = gCALV_RecordCommandName(id);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Compared with the box the code shows, so a change of the wording there has to be made here as
// well.
const QString kOutOfResources = QStringLiteral("Out of resources, restart the Calvoro!");

// Fixture for the tests that work on the global arrays. The hooks turn each menu, toolbar and
// window action into a line of text, so that a test can compare a whole warning, order included,
// with one list.
class RecordsTest : public PlatformTest {
  protected:
    // The base class goes first, then the state is reset, and only then are the hooks bound, so
    // that the test's own lambdas are the last ones set. They capture this and write to steps, so
    // they must not be called once the fixture is gone.
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gGLOB_InitGlobalArrays();
        gENUM_ResetEnums();
        gCALV_ResetRecordState();
        testsupport::bindRecordHooksWithoutWindow();
        CalvoroBindings& b = gCALV_Bindings();
        b.disableMenuItem = [this](RecordCommand n) { steps << "menu:" + nameOf(n); };
        b.disableToolbarButton = [this](RecordCommand k) { steps << "tool:" + nameOf(k); };
        // The flag is cleared as well as the step noted: a second warning in the same test then
        // finds the window closed, and its step list has no "close" at the start.
        b.closeTableFields = [this] {
            steps << QStringLiteral("close");
            gbShowTableFields = false;
        };
    }
    // The record state, the enums and the core state are reset here too, so that no record or flag
    // set by one test reaches the next.
    void TearDown() override {
        PlatformTest::TearDown();
        gCALV_ResetRecordState();
        gENUM_ResetEnums();
        gGLOB_ResetCoreState();
    }
    // Has to be called before the call that hands out the slot, and once for each box: a test that
    // expects two boxes calls it twice.
    void expectOutOfResources() {
        dialogs().expectBox(kOutOfResources, 0, QStringLiteral("Calvoro"), platform::Ok);
    }
    // Filled by the hooks in the order they are called. Tests clear it between calls, so that each
    // comparison covers one warning only.
    QStringList steps;
};

// Menu items, then toolbar buttons, then the single table field item last. List comparison is by
// position, so a step that moves fails the test just as a missing one does.
const QStringList kGroupSteps = {"menu:mnuEInsertGroup",  "menu:mnuEInsertField",  "menu:mnuInsertPicture",
                                 "menu:mnuOGenerateForm", "tool:mnuEInsertGroup",  "tool:mnuEInsertField",
                                 "tool:mnuInsertPicture", "menu:mnuOOneTableField"};
// The shorter list for fields and pictures: inserting groups and pictures is not switched off
// here, unlike in the list for groups.
const QStringList kFieldSteps = {"menu:mnuEInsertField", "menu:mnuOGenerateForm", "tool:mnuEInsertField",
                                 "menu:mnuOOneTableField"};

// A fixed-width text is cut or padded to its width, the same whether the caller keeps the text or
// gives it up to be cut or padded in its own room; a text kept elsewhere stays as it was.
TEST(FixedText, ATextIsCutOrPaddedToItsWidthWhetherKeptOrGivenUp) {
    // The cases cover a text shorter than, longer than and equal to its width, plus the two ends:
    // an empty text becomes all blanks, and a width of 0 leaves nothing of the text.
    const struct {
        const char* text;
        qsizetype width;
        const char* fitted;
    } cases[] = {{"abc", 5, "abc  "}, {"abcdef", 3, "abc"}, {"abc", 3, "abc"}, {"", 2, "  "}, {"abc", 0, ""}};
    for (const auto& c : cases) {
        const QString kept = QString::fromLatin1(c.text);
        // The copy shares its characters with kept, as QString copies do until one is written to.
        // Cutting or padding the moved copy in place without detaching would therefore change kept
        // too, which the last check of the loop would show.
        QString shared = kept;
        EXPECT_EQ(fixedtext::fit(kept, c.width), QLatin1String(c.fitted)) << c.text << " " << c.width;
        EXPECT_EQ(fixedtext::fit(std::move(shared), c.width), QLatin1String(c.fitted))
            << c.text << " " << c.width;
        EXPECT_EQ(kept, QLatin1String(c.text));
    }
}

// Whether a written value fits its column is one rule for the editor's check and the server's writes:
// trailing blanks do not count, a multibyte column is wider by the length factor, and a column of no
// catalogued width (0) limits nothing.
TEST(FixedText, AValueFitsItsColumnByOneRule) {
    // The factor counts for multibyte columns only. Width 3 at factor 2 holds 6 characters if
    // multibyte, so "abcdef" fits and "abcdefg" does not; for a plain column the same factor
    // leaves the width at 3, and "abcd" is refused.
    const struct {
        const char* text;
        qsizetype width;
        bool multibyte;
        qsizetype factor;
        bool fits;
    } cases[] = {{"abc", 3, false, 2, true},      {"abcd", 3, false, 2, false},
                 {"abc   ", 3, false, 1, true},   {"abcdef", 3, true, 2, true},
                 {"abcdefg", 3, true, 2, false},  {"abcd", 3, true, 1, false},
                 {"abcdefgh", 0, false, 1, true}, {"", 0, true, 2, true}};
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // The blanks are trimmed before the size is taken: "abc" with three blanks counts as 3
        // characters and fits width 3, where its untrimmed size of 6 would not.
        EXPECT_EQ(fixedtext::fitsWidth(fixedtext::trimRight(QStringView(text)).size(),
                                       fixedtext::columnWidth(c.width, c.multibyte, c.factor)),
                  c.fits)
            << c.text << " " << c.width << " " << c.multibyte << " " << c.factor;
    }
}

// A length factor below 1 from the server is taken as 1: at a factor of 0 every multibyte column would
// be of no width, which limits nothing, and a value of any length would pass the check.
TEST(FixedText, ALengthFactorBelowOneIsTakenAsOne) {
    // The factor is kept in 16 bits, so it is limited at the top as well: 40000 becomes 32767, the
    // largest such value, where a plain conversion would wrap to a negative number.
    const struct {
        qint64 answered;
        qint16 kept;
        bool fourFitThree;  // whether 4 characters fit a multibyte column of width 3 at the factor kept
    } cases[] = {{-1, 1, false}, {0, 1, false}, {1, 1, false}, {2, 2, true}, {40000, 32767, true}};
    for (const auto& c : cases) {
        const qint16 factor = fixedtext::lengthFactorAtLeastOne(c.answered);
        EXPECT_EQ(factor, c.kept) << c.answered;
        // At the factor kept, 4 characters meet a width of 3 * 1 = 3 and are refused, or 3 * 2 = 6
        // and fit.
        EXPECT_EQ(fixedtext::fitsWidth(4, fixedtext::columnWidth(3, true, factor)), c.fourFitThree)
            << c.answered;
    }
}

// A number's length in its column is its decimals as written, a minus sign counted, for the editor's
// values and the server's alike.
TEST(FixedText, ANumbersLengthIsItsDecimalsAsWritten) {
    // Both sides of the step from one digit to two are here, and both ends of the range. The
    // smallest value has no positive counterpart in 64 bits, so a count that simply negates would
    // overflow; its length is 19 digits and the sign, 20 in all.
    for (const qint64 n : {qint64(0), qint64(9), qint64(10), qint64(-1), qint64(-10), qint64(999999),
                           std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(fixedtext::decimalWidth(n), QString::number(n).size()) << n;
}

// Only trailing blanks of code 32 go, from a text or a view alike: leading blanks and other white
// space are part of the value, and a text of blanks is empty.
TEST(FixedText, TrailingBlanksAloneAreTrimmed) {
    // Written in UTF-16 so that characters outside ASCII can be tested. A tab and a no-break space
    // (00A0) both stay, though QString::trimmed would remove them: only the blank behind them
    // goes.
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {{u"abc  ", u"abc"},
                 {u"  abc", u"  abc"},
                 {u"a b ", u"a b"},
                 {u"abc\t ", u"abc\t"},
                 {u"\u00E9\u00A0 ", u"\u00E9\u00A0"},
                 {u"   ", u""},
                 {u"", u""}};
    // Each case goes through both forms, the text and the view, since they are separate calls that
    // have to agree.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(fixedtext::trimRight(text), QString::fromUtf16(c.trimmed)) << text.toStdString();
        EXPECT_EQ(fixedtext::trimRight(QStringView(text)), QString::fromUtf16(c.trimmed))
            << text.toStdString();
    }
}

TEST_F(RecordsTest, NodeKeysNameTheirKindAndIndex) {
    struct Case {
        const char* key;
        bool group;
        bool field;
        int32_t index;
    };
    // Kind and index are read apart from each other. "t_3" and "G_1" are neither group nor field
    // and still give their number, while "g_" is a group key with no index. A caller that needs a
    // usable record has to check both. A sign, a blank or a letter in the number gives -1.
    const Case cases[] = {
        {"g_0", true, false, 0},   {"g_12", true, false, 12}, {"f_7", false, true, 7},
        {"p_7", false, true, 7},   {"t_3", false, false, 3},  {"g_", true, false, -1},
        {"f_-1", false, true, -1}, {"f_1a", false, true, -1}, {"f_ 2", false, true, -1},
        {"", false, false, -1},    {"G_1", false, false, 1},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(gCALV_bIsGroupKey(key), c.group) << c.key;
        EXPECT_EQ(gCALV_bIsFieldKey(key), c.field) << c.key;
        EXPECT_EQ(gCALV_lIndexOfKey(key), c.index) << c.key;
    }

    gGLOB_AddFreeFieldSlots(2);
    // Control 4 is what makes a field a picture, and the key's prefix follows it: the same kind of
    // slot is "f_" without it and "p_" with it.
    gaFields[2].lControl = 4;
    EXPECT_EQ(gCALV_sFieldKey(1), "f_1");
    EXPECT_EQ(gCALV_sFieldKey(2), "p_2");
}

TEST_F(RecordsTest, LookUpsOverTheRecords) {
    // Entries 0 and 1 stay empty, and two entries share the name "input". The first match wins,
    // which gives 2 and not 3, and a name that is not found gives 1, not 0 or -1.
    gaFieldTypes.resize(4);
    gaFieldTypes[2] = {QStringLiteral("input"), QStringLiteral("Input"), 2};
    gaFieldTypes[3] = {QStringLiteral("input"), QStringLiteral("Later"), 3};
    EXPECT_EQ(gCALV_lCodeOfName(gaFieldTypes, QStringLiteral("input")), 2);
    EXPECT_EQ(gCALV_lCodeOfName(gaFieldTypes, QStringLiteral("Input")), 1);  // names compare exactly
    EXPECT_EQ(gCALV_lCodeOfName(gaFieldTypes, QStringLiteral("display")), 1);

    // An entry holds the order number first and the field's index second, so looking up 20 gives
    // field 3. Entry 0 is left at its defaults, and a look-up of 0 must not match it.
    gaFieldOrder.resize(3);
    gaFieldOrder[1] = {10, 5, 0};
    gaFieldOrder[2] = {20, 3, 0};
    EXPECT_EQ(gCALV_vFieldIndexOfOmod(20), 3);
    EXPECT_EQ(gCALV_vFieldIndexOfOmod(15), std::nullopt);
    EXPECT_EQ(gCALV_vFieldIndexOfOmod(0), std::nullopt);  // entry 0 is never a field
    // A miss has to be told apart from a find: it comes back without a value, not as the 1 that
    // the look-up by name gives.
    EXPECT_NE(gCALV_vFieldIndexOfOmod(15).value_or(0), 1);

    // The list is cut into slots of 18 characters: alpha in slot 1, beta in slot 2, gamma in a
    // third slot that ends early. The leading blanks before alpha and gamma are not part of the
    // name searched for.
    const QString list = fixedtext::fit(QStringLiteral("  alpha"), 18) +
                         fixedtext::fit(QStringLiteral("beta"), 18) + QStringLiteral(" gamma");
    // Starts at a number no slot has, so that a failed search can be seen to leave the position as
    // it was.
    int32_t position = 99;
    EXPECT_FALSE(gCALV_bFindInSlotList(QStringLiteral("alpha"), list, 0, position));
    EXPECT_EQ(position, 99);
    EXPECT_TRUE(gCALV_bFindInSlotList(QStringLiteral("beta"), list, 3, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(gCALV_bFindInSlotList(QStringLiteral("gamma"), list, 3, position));  // a short last slot
    EXPECT_EQ(position, 3);
    // The count limits the search: gamma stands in slot 3, so 2 slots do not reach it. In the next
    // check the count of 5 goes past the end of the list, which is no error, and the position
    // keeps the 3 of the last find.
    EXPECT_FALSE(gCALV_bFindInSlotList(QStringLiteral("gamma"), list, 2, position));
    EXPECT_FALSE(gCALV_bFindInSlotList(QStringLiteral("delta"), list, 5, position));
    EXPECT_EQ(position, 3);

    // Field 1 has neither domain nor picture control, field 2 has a domain package, and field 3
    // has control 4. This gives the three answers of the domain-or-picture checks below.
    gGLOB_AddFreeFieldSlots(3);
    gaFields[1].sFieldName = QStringLiteral("qxlmd301.cfld");
    gaFields[2].sFieldName = QStringLiteral("other.cfld");
    gaFields[2].sDomainPackage = QStringLiteral("qx");
    gaFields[3].lControl = 4;
    gaTableFields.resize(2);
    gaTableFields[1].sTableName = QStringLiteral("qxlmd301");
    gaTableFields[1].sFieldName = QStringLiteral("cfld");
    EXPECT_TRUE(gCALV_bIsMainTableField(1));  // no main table: every field belongs to it
    gsTableName = QStringLiteral("qxlmd301");
    // With a main table set, the table part of the field's name decides: "qxlmd301.cfld" belongs
    // to it and "other.cfld" does not. Index 77 has no field and belongs to none.
    EXPECT_TRUE(gCALV_bIsMainTableField(1));
    EXPECT_FALSE(gCALV_bIsMainTableField(2));
    EXPECT_FALSE(gCALV_bIsMainTableField(77));
    // The table field's two names joined by a dot, "qxlmd301" and "cfld", have to equal the
    // field's full name. Key "t_9" lies beyond the two entries of the array and gives false.
    EXPECT_TRUE(gCALV_bTableFieldIsField(QStringLiteral("t_1"), QStringLiteral("f_1")));
    EXPECT_FALSE(gCALV_bTableFieldIsField(QStringLiteral("t_1"), QStringLiteral("f_2")));
    EXPECT_FALSE(gCALV_bTableFieldIsField(QStringLiteral("t_9"), QStringLiteral("f_1")));
    EXPECT_FALSE(gCALV_bHasDomainOrIsPicture(1));
    EXPECT_TRUE(gCALV_bHasDomainOrIsPicture(2));
    EXPECT_TRUE(gCALV_bHasDomainOrIsPicture(3));
    EXPECT_FALSE(gCALV_bHasDomainOrIsPicture(-4));
}

// A slot filled with values that no default has, so that what a default leaves alone shows.
void soil(FieldDefinition& f) {
    f.sFieldName = QStringLiteral("old.name");
    f.iFieldXPos = 17;
    f.nOmod = 40;
    f.Grpi = 3;
    f.bInDatabase = true;
    // False here because a new field sets it to true: a field then shows the default, and a
    // picture shows the false it was left with.
    f.bInGrid = false;
    f.iDataAli = 9;
    f.bAutoEnable = f.bIsViewField = f.bOccIndependentViewField = true;
    f.sMessage = QStringLiteral("m");
    f.iLabelLengthMO = 5;
    f.nDomainIndex = 3;
}

TEST_F(RecordsTest, NewFieldAndPictureGetTheirDefaultsAndKeepTheRest) {
    // The default type is found by its name: "input" stands at entry 7, and both new records are
    // expected to carry 7. Without this entry the look-up would miss.
    gaFieldTypes.resize(8);
    gaFieldTypes[7] = {QStringLiteral("input"), {}, 7};
    // Five free slots for two records, so that neither call takes the last one and no warning
    // comes into this test.
    gGLOB_AddFreeFieldSlots(5);
    // Both slots get the same old values, so a difference between field and picture afterwards
    // comes from their defaults and not from the slot.
    soil(gaFields[1]);
    soil(gaFields[2]);

    QString key;
    ASSERT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 1);
    EXPECT_EQ(key, "f_1");
    ASSERT_EQ(gCALV_lNewRecord(QStringLiteral("picture"), key), 2);
    EXPECT_EQ(key, "p_2");
    EXPECT_EQ(giNrOfFields, 2);

    // References into the array hold only until it grows, so they are taken after both records
    // have been made.
    const FieldDefinition& f = gaFields[1];
    const FieldDefinition& p = gaFields[2];
    for (const FieldDefinition* r : {&f, &p}) {
        EXPECT_EQ(r->lFieldType, 7);
        EXPECT_TRUE(r->bFieldInSingleOcc && r->bFieldInMultiOcc && r->bEchoField);
        EXPECT_EQ(r->sInpRefExpr, "1");
        EXPECT_TRUE(r->sMessage.isEmpty());
        EXPECT_EQ(r->iLabelLengthMO, 999);
        EXPECT_EQ(r->nLabelAlignment, 2);
        EXPECT_EQ(r->nDomainIndex, 0);
        EXPECT_TRUE(r->bChanged && r->bChanged301 && r->bChanged308);
        EXPECT_FALSE(r->bChanged302);
        EXPECT_TRUE(r->bRemove302 && r->bTable302Loaded);
        EXPECT_FALSE(r->bHas302Record);
        // Name, position, order number, group and database flag are the caller's.
        EXPECT_EQ(r->sFieldName, "old.name");
        EXPECT_EQ(r->iFieldXPos, 17);
        EXPECT_EQ(r->nOmod, 40);
        EXPECT_EQ(r->Grpi, 3);
        EXPECT_TRUE(r->bInDatabase);
    }
    EXPECT_EQ(f.lFieldId, 1);
    EXPECT_EQ(f.lControl, 5);
    EXPECT_EQ(f.iFieldLength, 1);
    EXPECT_TRUE(f.bInGrid);
    EXPECT_EQ(f.iDataAli, 2);
    EXPECT_FALSE(f.bAutoEnable || f.bIsViewField || f.bOccIndependentViewField);

    EXPECT_EQ(p.lFieldId, 2);
    EXPECT_EQ(p.lControl, 4);
    EXPECT_EQ(p.iFieldLength, 20);
    EXPECT_FALSE(p.bInGrid);  // a picture leaves these five as the slot held them
    EXPECT_EQ(p.iDataAli, 9);
    EXPECT_TRUE(p.bAutoEnable && p.bIsViewField && p.bOccIndependentViewField);
    EXPECT_EQ(gCALV_sFieldKey(2), "p_2");

    // An unknown kind gives 0 and leaves the key alone. The result by itself does not tell
    // failure, as 0 is also the index of the root group; the unchanged key does.
    QString unknown = QStringLiteral("x");
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("domain"), unknown), 0);
    EXPECT_EQ(unknown, "x");
}

TEST_F(RecordsTest, NewGroupDefaultsFollowTheFormsViews) {
    for (const bool oneView : {false, true}) {
        // Each pass starts from new arrays, so that slot 1 is free again and the second pass does
        // not see the group made by the first.
        gGLOB_InitGlobalArrays();
        gGLOB_AddFreeGroupSlots(10);
        // The value is captured by copy, because the binding stays in place after the pass whose
        // variable it reads.
        gCALV_Bindings().isOneViewForm = [oneView] { return oneView; };
        GroupDefinition& slot = gaGroups[1];
        slot.lGroupLevel = 4;
        slot.bNewPage = true;
        slot.iStoredGrpi = 8;
        slot.sFrameDesc = QStringLiteral("old");
        slot.bVirtualGroup = true;
        slot.lFirstField = 30;

        QString key;
        ASSERT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 1);
        EXPECT_EQ(key, "g_1");
        // A group's number is its index plus one: slot 1 holds 2, and the root at index 0 holds 1.
        EXPECT_EQ(slot.Grpi, 2);
        EXPECT_TRUE(slot.bGroupInSingleOcc);
        // A form with a single view has no multi-occurrence view for the group to appear in, so
        // the flag is the opposite of oneView.
        EXPECT_EQ(slot.bGroupInMultiOcc, !oneView);
        EXPECT_EQ(slot.lAlignmentGroupId, -1);
        EXPECT_EQ(slot.iGroupWidth, 1);
        EXPECT_EQ(slot.lFirstField, 0);
        EXPECT_FALSE(slot.bVirtualGroup);
        EXPECT_TRUE(slot.sFrameDesc.isEmpty());
        EXPECT_TRUE(slot.bChanged);
        EXPECT_EQ(slot.lGroupLevel, 4);  // kept
        EXPECT_TRUE(slot.bNewPage);
        EXPECT_EQ(slot.iStoredGrpi, 8);
    }

    // "0" asks for the root, even while it is in use, and rewrites it.
    gaGroups[0].Grpi = 1;
    gaGroups[0].sFrameDesc = QStringLiteral("form");
    // The key is read as well as written: "0" goes in as the request for the root, and "g_0" comes
    // out.
    QString key = QStringLiteral("0");
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 0);
    EXPECT_EQ(key, "g_0");
    EXPECT_TRUE(gaGroups[0].sFrameDesc.isEmpty());
    EXPECT_EQ(gaGroups[0].Grpi, 1);
}

TEST_F(RecordsTest, FieldSlotsWarnWhenTheLastOneIsHandedOutAndThenGrow) {
    // Three slots, so the first two calls leave at least one free and stay silent, and the third
    // takes the last one.
    gGLOB_AddFreeFieldSlots(3);
    gbShowTableFields = true;
    QString key;
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 1);
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("picture"), key), 2);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_FALSE(gbOutOfResourcesShown);

    expectOutOfResources();
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 3);
    EXPECT_TRUE(gbOutOfResourcesShown);
    // The table fields window is closed before any command is switched off, and only while it is
    // shown.
    EXPECT_EQ(steps, QStringList{"close"} + kFieldSteps);

    // The box comes every time the last slot goes, whatever was shown before.
    steps.clear();
    // Slot 2 becomes the only free one, so the next request takes the last slot again and the
    // whole warning is repeated.
    gCALV_ReleaseRecord(QStringLiteral("field"), 2);
    expectOutOfResources();
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 2);
    EXPECT_EQ(steps, kFieldSteps);  // the window was closed already

    // None left at all: the array grows instead of being written past its end.
    steps.clear();
    // Growing adds a whole block of spare slots at once. The new record takes the first of them,
    // 4, and the field count rises by one only, not by the size of the block.
    const size_t before = gaFields.size();
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("picture"), key), 4);
    EXPECT_EQ(key, "p_4");
    EXPECT_EQ(gaFields.size(), before + kFieldSpareSlots);
    EXPECT_EQ(giNrOfFields, 4);
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(RecordsTest, FieldSlotsAboveTheCountAreFree) {
    gGLOB_AddFreeFieldSlots(4);
    for (int i = 1; i <= 4; ++i) gaFields[size_t(i)].lFieldId = int16_t(i);  // stale ids above the count
    // The count overrides the ids: slot 2 lies within it and is in use, while 3 and 4 count as
    // free although they still hold positive ids. The next record therefore goes to slot 3 and
    // raises the count to 3.
    giNrOfFields = 2;
    EXPECT_FALSE(mbSlotIsFree(2, QStringLiteral("field")));
    EXPECT_TRUE(mbSlotIsFree(3, QStringLiteral("picture")));
    EXPECT_FALSE(mbSlotIsFree(5, QStringLiteral("field")));  // beyond the array
    EXPECT_FALSE(mbSlotIsFree(1, QStringLiteral("domain")));
    QString key;
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 3);
    EXPECT_EQ(giNrOfFields, 3);
}

TEST_F(RecordsTest, GroupSlotsWarnOnceButSwitchTheCommandsOffEveryTime) {
    // Root, two used groups (one virtual), three free: the free slots still outnumber the real groups.
    gGLOB_AddFreeGroupSlots(5);
    // Slots 1 and 2 are taken by hand, which leaves 3, 4 and 5 free. A virtual group does not
    // count as used, so the count below is 1 and not 2.
    gaGroups[1].Grpi = 2;
    gaGroups[2].Grpi = 3;
    gaGroups[2].bVirtualGroup = true;
    int32_t used = -1;
    EXPECT_TRUE(gCALV_bGroupSlotsLeft(QStringLiteral("group"), used));
    EXPECT_EQ(used, 1);
    used = -1;
    // Asked about another kind, the function answers false and leaves the count as it was.
    EXPECT_FALSE(gCALV_bGroupSlotsLeft(QStringLiteral("field"), used));
    EXPECT_EQ(used, -1);

    QString key;
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 3);  // 1 real group against 3 free: no warning
    EXPECT_TRUE(steps.isEmpty());

    gbShowTableFields = true;
    // Groups 1 and 3 are real by now and slots 4 and 5 are free: two free slots no longer
    // outnumber two real groups, so this request warns although slots remain.
    expectOutOfResources();
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 4);
    EXPECT_EQ(steps, QStringList{"close"} + kGroupSteps);
    EXPECT_TRUE(gbOutOfResourcesShown);

    steps.clear();
    // One slot is free against three real groups, so the commands are switched off again. The box
    // is not repeated, and with the window closed there is no "close" step either.
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 5);  // no second box
    EXPECT_EQ(steps, kGroupSteps);

    // Group slots never run out: the array grows by one, without a warning.
    steps.clear();
    // All slots up to 5 are taken. The group array grows from 6 entries to 7, by the one slot
    // needed, unlike the field array with its block of spares.
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("group"), key), 6);
    EXPECT_EQ(key, "g_6");
    EXPECT_EQ(gaGroups.size(), 7u);
    EXPECT_EQ(gaGroups[6].Grpi, 7);
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(RecordsTest, AFailingWarningStepDoesNotStopTheOthers) {
    // A single slot, so the first record already takes the last one and starts the warning.
    gGLOB_AddFreeFieldSlots(1);
    // The step is noted before the exception is thrown, so the list shows that the failing item
    // was tried and that the items after it still had their turn.
    gCALV_Bindings().disableMenuItem = [this](RecordCommand n) {
        steps << "menu:" + nameOf(n);
        if (n == RecordCommand::mnuEInsertField) throw std::runtime_error("no such menu");
    };
    // Throws without noting anything, which is why the expected list has no toolbar step. The
    // record is still handed out, and the flag for the warning is still set.
    gCALV_Bindings().disableToolbarButton = [](RecordCommand) { throw std::runtime_error("no toolbar"); };
    platform::resetServices();  // no box can be shown
    QString key;
    EXPECT_EQ(gCALV_lNewRecord(QStringLiteral("field"), key), 1);
    EXPECT_TRUE(gbOutOfResourcesShown);
    EXPECT_EQ(steps,
              (QStringList{"menu:mnuEInsertField", "menu:mnuOGenerateForm", "menu:mnuOOneTableField"}));
    // The services were removed above, so a fake platform is put back before the fixture is torn
    // down.
    platform_ = fake::installFakePlatform();
}

TEST_F(RecordsTest, ReleasingRecords) {
    gaSpecificCommands.resize(4);
    // An id of 0 stands for an entry in use here, so that the -1 of a released entry can be seen.
    for (auto& c : gaSpecificCommands) c.nSpecificCommandId = 0;
    gCALV_ReleaseRecord(QStringLiteral("specificcommand"), 3);  // the last: the array shortens
    EXPECT_EQ(gaSpecificCommands.size(), 3u);
    gCALV_ReleaseRecord(QStringLiteral("specificcommand"), 1);  // any other: marked free
    EXPECT_EQ(gaSpecificCommands.size(), 3u);
    EXPECT_EQ(gaSpecificCommands[1].nSpecificCommandId, -1);
    // Only entry 0 is left. Releasing it must not shorten the array, although it is also the last
    // entry.
    gaSpecificCommands.resize(1);
    gCALV_ReleaseRecord(QStringLiteral("specificcommand"), 0);  // never below the sentinel
    EXPECT_EQ(gaSpecificCommands.size(), 1u);

    gGLOB_AddFreeGroupSlots(3);
    gaGroups[2] = GroupDefinition{};
    gaGroups[2].Grpi = 3;
    gaGroups[2].bChanged = true;
    gaGroups[2].lAlignmentGroupId = 2;
    gaGroups[2].sFrameDesc = QStringLiteral("kept");
    // Releasing marks the slot free and resets its change flag, but leaves its texts. A new group
    // clears the frame text when it takes the slot, so what remains does no harm to the next
    // record.
    gCALV_ReleaseRecord(QStringLiteral("group"), 2);
    EXPECT_EQ(gaGroups[2].Grpi, -1);
    EXPECT_EQ(gaGroups[2].lAlignmentGroupId, -2);
    EXPECT_FALSE(gaGroups[2].bChanged);
    EXPECT_EQ(gaGroups[2].sFrameDesc, "kept");
    gCALV_ReleaseRecord(QStringLiteral("group"), 99);  // out of range: nothing
}

TEST_F(RecordsTest, ReleasedFieldLeavesItsDocumentationToTheStore) {
    // Notes each question asked of the store, so that the test can tell a known status from one
    // asked for again.
    QStringList asked;
    gCALV_Bindings().techDocExists = [&](const QString& name) {
        asked << name;
        return name.trimmed() != "plain";
    };
    gGLOB_AddFreeFieldSlots(4);
    giNrOfFields = 4;
    // Entry 0 only fills the place of the unused slot 0. "twin " and " twin" differ as written but
    // count as one name, since blanks at the ends are ignored when names are compared.
    const char* names[] = {"", "twin ", " twin", "sole", "plain"};
    for (int i = 1; i <= 4; ++i) {
        FieldDefinition& f = gaFields[size_t(i)];
        f.lFieldId = int16_t(i);
        f.sFieldName = QString::fromLatin1(names[i]);
        f.nOmod = int16_t(10 * i);
        // Each of these flags is set so that the release can be seen to clear it; a flag left
        // standing would mark a removed field as changed.
        f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = f.bSyncField = f.bImmediateBehind = true;
        f.nDomainIndex = 2;
    }

    gCALV_ReleaseRecord(QStringLiteral("field"), 1);
    const FieldDefinition& f1 = gaFields[1];
    EXPECT_EQ(f1.lFieldId, -1);
    EXPECT_EQ(f1.nOmod, 0);
    EXPECT_FALSE(f1.bChanged || f1.bChanged301 || f1.bChanged302 || f1.bChanged308 || f1.bSyncField ||
                 f1.bImmediateBehind);
    EXPECT_EQ(f1.nDomainIndex, 0);
    // The name outlives the release, while the id and the order number do not. The release
    // therefore does not empty the slot.
    EXPECT_EQ(f1.sFieldName, "twin ");
    EXPECT_TRUE(f1.bDocuChecked && f1.bDocuAvailable);
    // The other field of that name knows the status now, and still carries the name: nothing to delete.
    EXPECT_TRUE(gaFields[2].bDocuChecked && gaFields[2].bDocuAvailable);
    EXPECT_TRUE(gCALV_DocuDeletesDue().isEmpty());

    gCALV_ReleaseRecord(QStringLiteral("field"), 2);  // status known: not asked again
    // A picture is released through the same path as a field: its documentation is asked for and
    // left to the store in the same way.
    gCALV_ReleaseRecord(QStringLiteral("picture"), 3);
    gCALV_ReleaseRecord(QStringLiteral("field"), 4);  // no documentation
    // Four releases, three questions: the answer for field 1 was passed on to field 2, which has
    // the same name. The names are passed on as written, with their blanks.
    EXPECT_EQ(asked, (QStringList{"twin ", "sole", "plain"}));
    EXPECT_EQ(gCALV_DocuDeletesDue(), (QStringList{"twin ", "sole"}));

    // A field that takes the name again keeps its documentation.
    QString key;
    // The list of deletions is worked out against the fields in use at the time of asking. As soon
    // as this field carries "sole", the deletion noted for that name is no longer due, while "twin
    // " stays.
    const int32_t again = gCALV_lNewRecord(QStringLiteral("field"), key);
    gaFields[size_t(again)].sFieldName = QStringLiteral("sole");
    EXPECT_EQ(gCALV_DocuDeletesDue(), QStringList{"twin "});
    gCALV_ClearDocuDeletes();
    EXPECT_TRUE(gCALV_DocuDeletesDue().isEmpty());
}

// A subtree's fields released together end as they would one after the other: the same records, the
// same questions to the server, the same documentation left to the store.
TEST_F(RecordsTest, FieldsReleasedTogetherEndAsReleasedOneAfterTheOther) {
    // All that a release leaves behind and that the two ways could differ in, held together so
    // that one comparison covers it.
    struct Outcome {
        std::vector<std::tuple<int, bool, bool>> fields;  // lFieldId, checked, available
        QStringList asked, due;
        bool operator==(const Outcome&) const = default;
    };
    // Runs the same releases on the same starting state, either in one call or one by one. The
    // arrays and the list of deletions are reset first, or the second run would inherit what the
    // first left there.
    const auto run = [](bool together) {
        gGLOB_InitGlobalArrays();
        gCALV_ClearDocuDeletes();
        Outcome out;
        // Writes to the outcome of the current run, which is why each run binds its own.
        gCALV_Bindings().techDocExists = [&out](const QString& name) {
            out.asked << name;
            return !name.startsWith("plain");
        };
        // Two names shared by several fields, one known beforehand with another status than the
        // server would give, one field in use that shares a released name, one name alone.
        const char* names[] = {"", "twin ", "plain", " twin", "twin", "plain ", "sole", "plain"};
        gGLOB_AddFreeFieldSlots(7);
        giNrOfFields = 7;
        for (int i = 1; i <= 7; ++i) {
            gaFields[size_t(i)].lFieldId = int16_t(i);
            gaFields[size_t(i)].sFieldName = QString::fromLatin1(names[i]);
            gaFields[size_t(i)].nOmod = int16_t(10 * i);
        }
        gaFields[3].bDocuChecked = true;  // " twin", known to have none
        // Fields 4 and 7 stay in use. Field 4 still carries "twin", so no deletion is due for that
        // name; "plain" has no documentation, so only "sole" is left to delete.
        const std::vector<int32_t> released{1, 2, 3, 5, 6};
        if (together)
            gCALV_ReleaseFieldRecords(released);
        else
            for (const int32_t i : released) gCALV_ReleaseRecord(QStringLiteral("field"), i);
        for (int i = 1; i <= 7; ++i) {
            const FieldDefinition& f = gaFields[size_t(i)];
            out.fields.emplace_back(f.lFieldId, f.bDocuChecked, f.bDocuAvailable);
        }
        out.due = gCALV_DocuDeletesDue();
        return out;
    };
    const Outcome oneByOne = run(false);
    // Five releases, three questions: field 3 was known beforehand, and field 5 has its status
    // from field 2. Checking the first run against fixed lists also keeps the comparison below
    // from passing on two outcomes that are equally wrong.
    EXPECT_EQ(oneByOne.asked, (QStringList{"twin ", "plain", "sole"}));
    EXPECT_EQ(oneByOne.due, QStringList{"sole"});
    EXPECT_TRUE(run(true) == oneByOne);
}

TEST_F(RecordsTest, WithoutAServerTheDocumentationCountsAsAbsent) {
    gGLOB_AddFreeFieldSlots(1);
    giNrOfFields = 1;
    gaFields[1].lFieldId = 1;
    gaFields[1].sFieldName = QStringLiteral("f");
    // No answer to the question for documentation is bound in this test. The field still ends as
    // checked, so the question counts as settled, and with nothing available no deletion is noted.
    gCALV_ReleaseRecord(QStringLiteral("field"), 1);
    EXPECT_TRUE(gaFields[1].bDocuChecked);
    EXPECT_FALSE(gaFields[1].bDocuAvailable);
    EXPECT_TRUE(gCALV_DocuDeletesDue().isEmpty());
}

// ---- Member tables ---------------------------------------------------------------------------------

template <class Record>
QStringList labelsOf() {
    // Collects the labels of one record type. Members without a label are left out, and repeated
    // labels are kept, so the comparison also counts how often each one occurs.
    QStringList labels;
    for (const RecordMember<Record>& m : gCALV_Members<Record>())
        if (m.label) labels << QLatin1String(m.label);
    // Sorted because only the set of labels matters here, not the order of the member table; the
    // expected lists are sorted the same way.
    labels.sort();
    return labels;
}

TEST(MemberTables, ChangeLogLabelsAreThePropertyWindowsExactly) {
    // "New Page" stands here twice on purpose: two members carry that label, and dropping one of
    // them would fail the test.
    QStringList group = {"GroupHeader",
                         "Alignmentgroup Id",
                         "Show GroupBox",
                         "Group next to other group",
                         "Repeating Group",
                         "Group in SO",
                         "Group in MO",
                         "Checkbox on Groupbox",
                         "New Page/Groups beside eachother",
                         "Rich View",
                         "New Page",
                         "New Page"};
    group.sort();
    EXPECT_EQ(labelsOf<GroupDefinition>(), group);
    QStringList field = {"FieldName",
                         "Element",
                         "DomainPackage",
                         "DomainCode",
                         "FieldType",
                         "Display Format",
                         "LinkDisplayFormat",
                         "Min Input Length",
                         "Max Display Length",
                         "Link Max Display Length",
                         "Max Input Length",
                         "Link Max Inp Length",
                         "StartPos String",
                         "Default",
                         "Message",
                         "Echo",
                         "Field Length",
                         "Mandatory",
                         "Lang Unit Expression",
                         "LabelCode",
                         "Zoom Type",
                         "Zoom To",
                         "Zoom Return Field",
                         "Parallel Menu",
                         "Multi Currency",
                         "Input Ref Expression",
                         "Synchronized Field",
                         "Default Value",
                         "Immediate Behind",
                         "Field In SingleOcc",
                         "Field In MultiOcc",
                         "Zoom Index",
                         "Field to search with",
                         "Yes Value",
                         "Linked Value",
                         "Control type",
                         "Display height",
                         "Auto en/disable children",
                         "Data alignment",
                         "View field",
                         "Occ independent",
                         "Dependent",
                         "Label Position",
                         "Label Length SO",
                         "Label Height SO",
                         "Label Length MO",
                         "Label Height MO",
                         "Field in grid",
                         "Icon name"};
    field.sort();
    EXPECT_EQ(labelsOf<FieldDefinition>(), field);
    EXPECT_TRUE(labelsOf<SpecificCommandDefinition>().isEmpty());
}

TEST(MemberTables, FindAndConvertMembers) {
    // Both look-ups return a pointer to the entry in the member table, so comparing pointers shows
    // that name and column lead to the same member.
    const auto* omod = gCALV_FindMember<FieldDefinition>(QStringLiteral("nOmod"));
    ASSERT_NE(omod, nullptr);
    EXPECT_EQ(gCALV_FindMemberByColumn<FieldDefinition>(QStringLiteral("qxlmd301"), QStringLiteral("omod")),
              omod);
    EXPECT_EQ(gCALV_FindMember<FieldDefinition>(QStringLiteral("nomod")), nullptr) << "names are exact";
    EXPECT_EQ(gCALV_FindMemberByColumn<FieldDefinition>(QStringLiteral("qxlmd308"), QStringLiteral("omod")),
              nullptr);
    // The field id is in all three field tables; the flag-set column names a member per bit.
    const auto* id = gCALV_FindMember<FieldDefinition>(QStringLiteral("lFieldId"));
    for (const char* table : {"qxlmd301", "qxlmd308", "qxlmd302"})
        EXPECT_EQ(gCALV_FindMemberByColumn<FieldDefinition>(QLatin1String(table), QStringLiteral("sequ")),
                  id);
    EXPECT_EQ(gCALV_TableFieldDefaultMembers().size(), 4u);

    // One record is used for all cases, so their order matters: a refused text has to leave the
    // value set by the case before it. "32768" is refused, and nOmod still reads 32767.
    FieldDefinition f;
    struct Case {
        const char* member;
        QString text;
        bool accepted;
        QString held;  // as the member gives it back
    } const cases[] = {
        {"nOmod", "32767", true, "32767"},
        {"nOmod", "32768", false, "32767"},
        {"nOmod", "-5", true, "-5"},
        {"nOmod", "12a", false, "-5"},
        {"lFieldType", "255", true, "255"},
        {"lFieldType", "256", false, "255"},
        {"lFieldType", "-1", false, "255"},
        {"lOptions", "-70000", true, "-70000"},
        {"bDefault", "True", true, "True"},
        {"bDefault", "1", false, "True"},
        {"sLabelCode", " a\"b ", true, " a\"b "},
        {"lControl", "4", true, "4"},
    };
    // The limits follow each member's type: nOmod takes 16 bits with a sign, lFieldType 0 to 255,
    // and lOptions more than 16 bits. A flag takes the word "True" but not "1", and a text keeps
    // its blanks and quotes.
    for (const Case& c : cases) {
        const auto* m = gCALV_FindMember<FieldDefinition>(QLatin1String(c.member));
        ASSERT_NE(m, nullptr) << c.member;
        EXPECT_EQ(gCALV_SetMemberText(*m, f, c.text), c.accepted) << c.member << " " << c.text.toStdString();
        EXPECT_EQ(gCALV_MemberText(*m, f), c.held) << c.member;
    }
    const auto* defaultFlag = gCALV_FindMember<FieldDefinition>(QStringLiteral("bDefault"));
    // As a number the flag does take 0, although as text it refuses digits. A text member refuses
    // a number altogether.
    EXPECT_TRUE(gCALV_SetMemberNumber(*defaultFlag, f, 0));
    EXPECT_EQ(gCALV_MemberNumber(*defaultFlag, f), 0);
    EXPECT_FALSE(gCALV_SetMemberNumber(*gCALV_FindMember<FieldDefinition>(QStringLiteral("sMessage")), f, 3));
}

TEST(MemberTables, ColumnsReadAndWriteByTheirConversion) {
    // Reading a column value into its member: the value read back, or a refusal.
    struct Case {
        const char* table;
        const char* column;
        const char* member;  // which of the members sharing the column
        QString value;
        // False only where the value is refused. A value that is converted to something else, such
        // as "0" in elem read as 1, still counts as fitting.
        bool fits;
        QString held;
    } const cases[] = {
        {"qxlmd315", "algr", "lAlignmentGroupId", "0", true, "-1"},
        {"qxlmd315", "algr", "lAlignmentGroupId", "3", true, "2"},
        {"qxlmd315", "algr", "lAlignmentGroupId", "-4", true, "-3"},
        {"qxlmd315", "repe", "bRepeatingGroup", "1", true, "True"},
        {"qxlmd315", "repe", "bRepeatingGroup", "2", true, "False"},
        {"qxlmd315", "repe", "bRepeatingGroup", " ", true, "False"},
        {"qxlmd315", "za_misc", "bNewPageMO", "4", true, "True"},
        {"qxlmd315", "za_misc", "bRichView", "5", true, "False"},
        {"qxlmd315", "pare", "lParentGroup", "40000", false, "0"},
        {"qxlmd315", "pare", "lParentGroup", "x", false, "0"},
        {"qxlmd315", "pare", "lParentGroup", "", true, "0"},
        {"qxlmd301", "elem", "iElement", "0", true, "1"},
        {"qxlmd301", "elem", "iElement", "-1", true, "1"},
        {"qxlmd301", "elem", "bMultiCurrency", "-1", true, "True"},
        {"qxlmd301", "elem", "iElement", "7", true, "7"},
        {"qxlmd301", "zoom", "nZoomField", "32", true, "1"},
        {"qxlmd301", "zoom", "nZoomField", "0", true, "1"},
        {"qxlmd301", "typf", "lFieldType", "300", false, "0"},
        {"qxlmd308", "ctrl", "lControl", "256", false, "0"},
        {"qxlmd308", "optx", "lOptions", "70000", true, "70000"},
    };
    // Examples of the conversions: algr is stored one higher than the member, so "3" reads as 2
    // and "0" as -1. In elem, "-1" gives element 1 and sets the currency flag as well, so one
    // column value feeds two members. An empty pare reads as 0, but "x" is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toStdString());
        // The record is passed by value and new for each case, so a refused value shows the
        // member's default. A failed ASSERT leaves only this lambda, and the loop goes on with the
        // next case.
        const auto read = [&](auto record) {
            using Record = decltype(record);
            const auto* m = gCALV_FindMember<Record>(QLatin1String(c.member));
            ASSERT_NE(m, nullptr);
            // The column is looked up by table because a member can be stored in more than one
            // table.
            const MemberColumn* column = m->column(QLatin1String(c.table));
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(gCALV_ReadColumn(*m, *column, record, c.value), c.fits);
            EXPECT_EQ(gCALV_MemberText(*m, record), c.held);
        };
        if (QLatin1String(c.table) == QLatin1String("qxlmd315"))
            read(GroupDefinition{});
        else
            read(FieldDefinition{});
    }
    // A default text is read only into a field that has a default.
    const auto* text = gCALV_FindMember<FieldDefinition>(QStringLiteral("sDefaultValue"));
    FieldDefinition f;
    f.sDefaultValue = "kept";
    // The read reports success although nothing is taken over: a text without a default is
    // ignored, not refused. The flag must therefore be set before the text is read.
    EXPECT_TRUE(gCALV_ReadColumn(*text, *text->column(QStringLiteral("qxlmd302")), f, QStringLiteral("new")));
    EXPECT_EQ(f.sDefaultValue, "kept");
    f.bDefault = true;
    EXPECT_TRUE(gCALV_ReadColumn(*text, *text->column(QStringLiteral("qxlmd302")), f, QStringLiteral("new")));
    EXPECT_EQ(f.sDefaultValue, "new");
}

// The value check reads a written number back without writing out its digits: for every member of
// every column and a spread of numbers across the read ranges, it must read what the digits read.
TEST(MemberTables, ANumberReadsBackAsItsDigitsDo) {
    // Values on both sides of the limits of 8, 16 and 32 bits. The larger shifts are made in 64
    // bits, as 1 shifted by 31 or more does not fit a 32-bit int.
    const qint64 numbers[] = {0,
                              1,
                              2,
                              -1,
                              -2,
                              31,
                              32,
                              33,
                              255,
                              256,
                              -256,
                              32767,
                              32768,
                              -32768,
                              -32769,
                              65535,
                              65536,
                              70000,
                              -70000,
                              1 << 30,
                              qint64(1) << 31,
                              -(qint64(1) << 31),
                              -(qint64(1) << 31) - 1,
                              qint64(1) << 40};
    // The argument only names the record type and gives a default record to copy; the walk then
    // covers each stored column of each of its members.
    const auto walk = [&](auto prototype) {
        using Record = decltype(prototype);
        for (const RecordMember<Record>& m : gCALV_Members<Record>())
            for (const MemberColumn& column : m.columns) {
                if (!column.stored()) continue;
                for (const qint64 n : numbers) {
                    SCOPED_TRACE(std::string(m.name) + " in " + column.table + " = " + std::to_string(n));
                    // Two equal copies, one for each way of reading, so that any difference
                    // afterwards comes from the read itself.
                    Record byDigits = prototype;
                    Record byNumber = prototype;
                    // Compiled only for records that have this member. The flag is true for even
                    // numbers and false for odd ones, so the default text is read both with and
                    // without it.
                    if constexpr (requires { byDigits.bDefault; })  // a default text is read only then
                        byDigits.bDefault = byNumber.bDefault = n % 2 == 0;
                    EXPECT_EQ(gCALV_ReadColumnNumber(m, column, byNumber, n),
                              gCALV_ReadColumn(m, column, byDigits, QString::number(n)));
                    // The members are compared even when both reads refuse, as a refusal has to
                    // leave the same value behind in both.
                    EXPECT_EQ(gCALV_MemberText(m, byNumber), gCALV_MemberText(m, byDigits));
                }
            }
    };
    walk(GroupDefinition{});
    walk(FieldDefinition{});
    walk(SpecificCommandDefinition{});
}

// The load reads a number column in place from the characters the server sent, without making a text
// of them: every member of every number column must take what the text would give it, and the digits
// must read as QString::toLongLong reads them.
TEST(MemberTables, ANumberReadInPlaceReadsAsItsTextDoes) {
    // Beside plain numbers there are blanks of several kinds, lone and double signs, digits of
    // other scripts, and values at and just past the 64-bit limits. 4294967297 is 2 to the power
    // of 32 plus 1 and would read as 1 if it were cut to 32 bits.
    const QString texts[] = {QString(),
                             "",
                             "   ",
                             "7",
                             " 42 ",
                             "\t12\n",
                             "+5",
                             "-5",
                             "-0",
                             "007",
                             "+",
                             "-",
                             "--1",
                             "1 2",
                             "12a",
                             "0x10",
                             "1.0",
                             "1e3",
                             "\"\"",
                             "3\"\"",
                             QString::fromUtf16(u"\u0661"),
                             QString::fromUtf16(u"\uFF11"),
                             QString::fromUtf16(u"\u00A01\u00A0"),
                             "32767",
                             "32768",
                             "-32769",
                             "4294967297",
                             "9223372036854775807",
                             "-9223372036854775808",
                             "9223372036854775808",
                             "-9223372036854775809",
                             "99999999999999999999",
                             "999999999999999999",
                             "-999999999999999999",
                             "+1234567890123456789"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Trimmed beforehand because both parsers are compared on the bare number here; the walk
        // further down passes the texts untrimmed, so there the column readers deal with the
        // blanks themselves.
        const QString trimmed = text.trimmed();
        bool ok = false;
        const qint64 n = trimmed.toLongLong(&ok);
        const std::optional<qint64> inPlace = gCALV_DecimalNumber(trimmed);
        EXPECT_EQ(inPlace.has_value(), ok);
        // The value is compared only where both succeed; a failed toLongLong returns 0, which says
        // nothing about the text.
        if (ok && inPlace) {
            EXPECT_EQ(*inPlace, n);
        }
    }
    const auto walk = [&](auto prototype) {
        using Record = decltype(prototype);
        for (const RecordMember<Record>& m : gCALV_Members<Record>())
            for (const MemberColumn& column : m.columns) {
                // Text columns are left out, as the reader in place is for number columns only.
                if (!column.stored() || gCALV_IsTextCodec(column.codec)) continue;
                for (const QString& text : texts) {
                    SCOPED_TRACE(std::string(m.name) + " in " + column.table + " = " + text.toStdString());
                    Record byText = prototype;
                    Record inPlace = prototype;
                    EXPECT_EQ(gCALV_ReadNumberColumn(m, column, inPlace, text),
                              gCALV_ReadColumn(m, column, byText, text));
                    EXPECT_EQ(gCALV_MemberText(m, inPlace), gCALV_MemberText(m, byText));
                }
            }
    };
    walk(GroupDefinition{});
    walk(FieldDefinition{});
    walk(SpecificCommandDefinition{});
}

TEST(MemberTables, StoredCopiesFollowTheirMembers) {
    FieldDefinition f;
    // Each member gets a value other than its default, so that a copy that is not made shows as a
    // difference.
    f.lParentField = 30;
    f.bFollowUp = true;
    f.iColumnId = 4;
    gCALV_KeepStoredCopies(f);
    EXPECT_EQ(f.iStoredParentField, 30);
    EXPECT_TRUE(f.bStoredFollowUp);
    EXPECT_EQ(f.iStoredColumnId, 4);
    SpecificCommandDefinition c;
    c.lLinkId = -1;
    c.nCommandType = 3;
    gCALV_KeepStoredCopies(c);
    EXPECT_EQ(c.lStoredLinkId, -1);
    EXPECT_EQ(c.nStoredCommandType, 3);
    // The structure update's order of lines.
    QStringList labels;
    // Not sorted, unlike the labels above: here the order of the table is itself what is checked,
    // so a member moved within it fails the test.
    for (const auto* m : gCALV_StoredCopyMembers<GroupDefinition>()) labels << QLatin1String(m->stored.label);
    EXPECT_EQ(labels,
              (QStringList{"New Page/Groups beside eachother", "GroupId", "ParentGroup", "NextGroup",
                           "ChildGroup", "PreviousGroup", "FirstField", "GroupLevel", "Checkboxes only"}));
}

}  // namespace
