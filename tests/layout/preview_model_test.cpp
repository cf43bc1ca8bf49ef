// The preview as a model, without widgets: frames, pages, the grid, and the label and control of
// every field kind, in twips.
#include <gtest/gtest.h>

#include <functional>

#include "layout/PreviewFixture.h"

namespace {

// A missing control is reported as a non-fatal failure and an empty one is returned, so the
// caller's checks go on without a null dereference. ASSERT_NE can't be used here, as it needs a
// function returning void. The fallback is static because a reference to it leaves the function.
const PreviewControl& controlOf(const PreviewLayout& layout, PreviewKind kind, int number) {
    const PreviewControl* control = layout.control(kind, number);
    EXPECT_NE(control, nullptr) << "no control of kind " << int(kind) << " numbered " << number;
    static const PreviewControl none;
    return control ? *control : none;
}

// Counts by kind alone, so controls that exist but are not visible count too.
int countOf(const PreviewLayout& layout, PreviewKind kind) {
    return int(std::count_if(layout.controls.begin(), layout.controls.end(),
                             [kind](const PreviewControl& c) { return c.kind == kind; }));
}

// Expected parent of a control or frame that lies inside the frame of the given group index.
// Positions are relative to that parent, so the same row gives the same top in different frames.
PreviewContainer inFrame(int group) {
    return {PreviewContainer::Frame, group};
}
constexpr PreviewContainer kContent{PreviewContainer::Content, 0};
constexpr PreviewContainer kGrid{PreviewContainer::Grid, 0};

// ---- Frames in the single-occurrence view ---------------------------------------------------------

TEST_F(PreviewTest, NestedFramesCountTheirOwnRowsAndStepRightByTheirParentsLeft) {
    const DesignNode a = group(form->root, true);
    const int ia = groupIndex();
    field(a);                             // 1: row 1 of A
    field(a);                             // 2: row 2 of A
    const DesignNode b = group(a, true);  // boxed: 80 right of A's own left
    const int ib = groupIndex();
    field(b);                              // 3: row 1 of B
    const DesignNode c = group(b, false);  // no box: at B's own left
    const int ic = groupIndex();
    field(c);  // 4: row 1 of C
    const PreviewLayout layout = build(true);

    // Stops the test here if a record was skipped, because frame() gives null for a group without
    // a frame and the next lines dereference it.
    ASSERT_TRUE(layout.skipped.isEmpty()) << layout.skipped.join("; ").toStdString();
    const PreviewFrame& fa = *layout.frame(ia);
    const PreviewFrame& fb = *layout.frame(ib);
    const PreviewFrame& fc = *layout.frame(ic);
    EXPECT_EQ(fa.container, kContent);
    EXPECT_EQ(fb.container, inFrame(ia));
    EXPECT_EQ(fc.container, inFrame(ib));
    // Each left is measured inside the parent frame: B adds 80 to A's 80 because it has a box, C
    // has none and repeats B's 160.
    EXPECT_EQ((std::array{fa.rect.left, fb.rect.left, fc.rect.left}), (std::array{80, 160, 160}));
    // A starts at row 0; B below A's second row, C below B's first; each ends one row under its last.
    EXPECT_EQ((std::array{fa.rect.top, fb.rect.top, fc.rect.top}),
              (std::array{200, row(2) + 200, row(1) + 200}));
    // C has one field row and one closing row. B has its own row, C's two and a closing one, which
    // makes 4. A has two rows, B's four and a closing one, which makes 7.
    EXPECT_EQ(fc.rect.height, row(2));
    EXPECT_EQ(fb.rect.height, row(4));  // C covers B's rows 2 and 3
    EXPECT_EQ(fa.rect.height, row(7));  // B covers A's rows 3 to 6
    EXPECT_GE(fa.rect.width, fb.rect.width + 240);
    EXPECT_GE(fb.rect.width, fc.rect.width + 240);
    for (const PreviewFrame* f : {&fa, &fb})
        EXPECT_TRUE(f->bordered && f->visible && f->caption.startsWith("Frame")) << f->tag.toStdString();
    EXPECT_FALSE(fc.bordered);
    EXPECT_EQ(fb.tag, tag(ib));

    const PreviewControl& label2 = controlOf(layout, PreviewKind::Label, 2);
    EXPECT_EQ(label2.container, inFrame(ia));
    // The width follows the text, not the label length: "Label 2" has 7 characters, so 7 * 8 * 15
    // = 840.
    EXPECT_EQ(label2.rect, (PreviewRect{col(gaFields[2].nLabelXPos), row(2) - 90, 7 * 8 * 15, 225}));
    EXPECT_EQ(label2.text, "Label 2");
    EXPECT_EQ(label2.tag, "2");
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 4).container, inFrame(ic));
    const PreviewControl& box4 = controlOf(layout, PreviewKind::Text, 4);
    // Row 1 again, although this is the fourth field of the form, since each frame counts its own
    // rows. The width is the field length of 8 in columns of 120, plus 90.
    EXPECT_EQ(box4.rect, (PreviewRect{col(gaFields[4].iFieldXPos), row(1) - 120, 8 * 120 + 90, 285}));
    // The content area reaches one row and the margin below the outer frame.
    EXPECT_GE(layout.content.height, fa.rect.bottom() + 390 + 200);
    // The window is the content plus a fixed border of 50 by 350, centred on the screen of
    // kMetrics.
    EXPECT_EQ(layout.window.width, layout.content.width + 50);
    EXPECT_EQ(layout.window.height, layout.content.height + 350);
    EXPECT_EQ(layout.window.left, (kMetrics.screenWidth - layout.window.width) / 2);
    EXPECT_EQ(layout.window.top, (kMetrics.screenHeight - layout.window.height) / 2);
    EXPECT_FALSE(layout.tabStripVisible);
    EXPECT_FALSE(layout.frames[0].visible);
}

// Groups 1 and 3 are on one level, 2 and 4 on the next. The only wide field is in group 4, so it
// must widen group 2 as well, which has a different parent.
TEST_F(PreviewTest, FramesOfOneLevelEndEquallyWideWhateverTheirParents) {
    const DesignNode p1 = group(form->root, true);
    const DesignNode q1 = group(p1, true);
    field(q1, F{.ll = 4, .fl = 4});
    const DesignNode p2 = group(form->root, true);
    const DesignNode q2 = group(p2, true);
    field(q2, F{.ll = 30, .fl = 40});
    const PreviewLayout layout = build(true);
    EXPECT_EQ(layout.frame(1)->rect.width, layout.frame(3)->rect.width);
    EXPECT_EQ(layout.frame(2)->rect.width, layout.frame(4)->rect.width);
    // Label 30 plus field 40 makes 70 columns of 120, a lower bound that leaves out the gaps.
    EXPECT_GT(layout.frame(4)->rect.width, 70 * 120);  // the wide field's group sets it
    EXPECT_GE(layout.content.width, layout.frame(3)->rect.right() + 120);
}

TEST_F(PreviewTest, AGroupOutOfTheViewHidesItsWholeSubtree) {
    const DesignNode hidden = group(form->root, true);
    field(hidden);
    const DesignNode inner = group(hidden, true);
    field(inner);
    const DesignNode shown = group(form->root, true);
    field(shown);
    // Only the outer group's flag is cleared. Group 2 keeps its own setting and must disappear
    // because its parent does.
    gaGroups[1].bGroupInSingleOcc = false;
    const PreviewLayout layout = build(true);
    EXPECT_EQ(layout.frame(1), nullptr);
    EXPECT_EQ(layout.frame(2), nullptr);
    ASSERT_NE(layout.frame(3), nullptr);
    // The shown group takes the first row and the first control number.
    EXPECT_EQ(layout.frame(3)->rect.top, 200);
    // The number of a control counts what is shown, while its tag names the field record: field 3
    // is the first shown, so it is number 1 with tag "3".
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 1).tag, "3");
    EXPECT_EQ(countOf(layout, PreviewKind::Label), 1);
}

// ---- Pages --------------------------------------------------------------------------------------

TEST_F(PreviewTest, PageModeMakesEveryLevelOneGroupATabInTreeOrder) {
    cacheLabel("qzprop.repe", "Repeating");
    gaGroups[0].bNewPage = true;
    // Fields standing beside the pages belong to a virtual group of level 1: no page shows them.
    const DesignNode loose = field(form->root);
    // The record is filled in completely before group() adds the next one, since growing gaGroups
    // may invalidate this reference.
    GroupDefinition& virt = gaGroups.emplace_back();
    // Grpi is the size after the append, so it is one more than the index of the record. The
    // parent number 1 below is the root at index 0 in the same way.
    virt.Grpi = int16_t(gaGroups.size());
    virt.lGroupLevel = 1;
    virt.lParentGroup = 1;
    virt.bVirtualGroup = true;
    virt.bGroupInSingleOcc = true;
    // Strips the two-character prefix of a tree key such as "f_1" to get the field's index, then
    // moves the field into the virtual group.
    gaFields[std::size_t(form->tree.key(loose).mid(2).toInt())].Grpi = virt.Grpi;
    const DesignNode first = group(form->root, true);
    field(first);
    const DesignNode second = group(form->root, true);
    field(second);
    // back() is still the second page here, because adding a field adds no group record.
    gaGroups.back().bRepeatingGroup = true;
    // Index of the group before the last one, that is the first page. The virtual group precedes
    // both and must not be taken for a page.
    const int p1 = groupIndex(1);
    const int p2 = groupIndex();
    const PreviewLayout layout = build(true);

    EXPECT_TRUE(layout.mbPageMode);
    EXPECT_EQ(layout.mlPageCount, 2);
    EXPECT_EQ(layout.mlCurrentPage, 1);
    // Pages count from 1 in this array, while tabCaptions starts at 0.
    EXPECT_EQ(layout.malPageGroup[1], p1);
    EXPECT_EQ(layout.malPageGroup[2], p2);
    // A normal page is captioned with its group index. The repeating one shows the label cached
    // above, in brackets.
    EXPECT_EQ(layout.tabCaptions, (QStringList{QString("Tab %1").arg(p1), "[Repeating]"}));
    for (int page : {p1, p2}) {
        const PreviewFrame& f = *layout.frame(page);
        EXPECT_TRUE(f.page);
        // Both groups were made with a box, but a page loses its border to the tab strip.
        EXPECT_FALSE(f.bordered);
        // 390 for row 1 plus the offset of 200. Pages lie on top of each other, so the second does
        // not start below the first.
        EXPECT_EQ(f.rect.top, 590);  // every page starts at row 1
        EXPECT_EQ(f.visible, page == p1);
        EXPECT_EQ(f.container, kContent);
    }
    // The loose field takes no control number: the first page's field has number 1.
    for (const PreviewControl& c : layout.controls) EXPECT_NE(c.tag, "1") << "the loose field is shown";
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 1).container, inFrame(p1));
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 2).container, inFrame(p2));
    EXPECT_TRUE(layout.tabStripVisible);
    EXPECT_EQ(layout.tabStrip,
              (PreviewRect{50, 50, layout.content.width - 130, layout.content.height - 150}));
}

TEST_F(PreviewTest, NoPagesWithOneSubGroupNorInTheMultiOccurrenceView) {
    gaGroups[0].bNewPage = true;
    field(group(form->root, true));
    PreviewLayout layout = build(true);
    EXPECT_FALSE(layout.mbPageMode);
    EXPECT_FALSE(layout.tabStripVisible);
    EXPECT_TRUE(layout.frame(1)->bordered);

    // Now there are two sub-groups, enough for pages, so it is the multi-occurrence view alone
    // that turns them off.
    field(group(form->root, true));
    layout = build(false);
    EXPECT_FALSE(layout.mbPageMode);
    EXPECT_EQ(layout.mlPageCount, 0);
    EXPECT_FALSE(layout.frame(1)->visible);
    EXPECT_FALSE(layout.frame(2)->visible);
}

// ---- The multi-occurrence view -------------------------------------------------------------------

TEST_F(PreviewTest, MultiOccurrenceLaysTheRecordOutInOneGridRow) {
    const DesignNode g = group(form->root, true);
    // In the grid a field takes the wider of label and field: here 10, so the next one starts at 1
    // + 10 + 1 = 12.
    field(g, F{.ll = 4, .fl = 10});  // 1: grid column 1, ten wide
    field(g, F{.ll = 12, .fl = 3});  // 2: grid column 12
    field(g);                        // 3: a view field stays in the flat part
    gaFields[3].bIsViewField = true;
    field(g, F{.data = false, .control = 4});  // 4: so does a picture
    field(g, F{.domain = 3});                  // 5: the grid shows no multi-line text
    gaFields[1].sLabelDescMO = "Name";
    gaFields[2].sLabelDescMO = "Longer label";
    const PreviewLayout layout = build(false);

    ASSERT_TRUE(layout.skipped.isEmpty()) << layout.skipped.join("; ").toStdString();
    EXPECT_FALSE(layout.frame(1)->visible) << "no group frame shows";
    const PreviewControl& label1 = controlOf(layout, PreviewKind::Label, 1);
    EXPECT_EQ(label1.container, kGrid);
    EXPECT_TRUE(label1.bold);
    EXPECT_EQ(label1.text, "Name");
    // The label gets the full width of its grid column, 10 * 8 * 15 = 1200, though "Name" has only
    // 4 characters.
    EXPECT_EQ(label1.rect, (PreviewRect{120, 690, 10 * 8 * 15, 225}));
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 1).rect, (PreviewRect{120, 1080, 1200, 285}));
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 2).rect.left, col(12));
    // The label of 12 is wider than the field of 3 and sets the width of the text box. There is no
    // extra 90 as outside the grid.
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 2).rect, (PreviewRect{col(12), 1080, 12 * 120, 285}));
    EXPECT_EQ(layout.control(PreviewKind::Line, 1), nullptr) << "grid labels have no underline";
    // The next free grid column: 12 + 12 + 1 = 25. The grid itself is drawn one column wider, 26 *
    // 120.
    EXPECT_EQ(layout.miGridColumn, 25);

    // The view field and the picture take rows 1 and 2 of the flat part; the grid-only blocks none.
    const PreviewControl& label3 = controlOf(layout, PreviewKind::Label, 3);
    EXPECT_EQ(label3.container, kContent);
    EXPECT_FALSE(label3.bold);
    EXPECT_EQ(label3.rect.top, row(1) - 90);
    EXPECT_EQ(controlOf(layout, PreviewKind::Picture, 4).rect.top, row(2) - 75);
    EXPECT_EQ(layout.control(PreviewKind::Text, 5), nullptr);
    EXPECT_EQ(layout.control(PreviewKind::Label, 5), nullptr);

    EXPECT_TRUE(layout.grid.visible);
    EXPECT_FALSE(layout.grid.bordered);
    // The grid starts one row below the last flat row, here row 2, so its top moves with the
    // number of fields that stay outside it.
    EXPECT_EQ(layout.grid.rect, (PreviewRect{80, row(2) + 390, 26 * 120, 1950}));
    EXPECT_EQ(layout.frames[0].rect.height, row(2) + 1560);
    EXPECT_GE(layout.content.width, 26 * 120);
}

TEST_F(PreviewTest, TheGridStaysHiddenWhenNoFieldGoesIntoIt) {
    field(form->root, F{.data = false, .control = 4});
    const PreviewLayout layout = build(false);
    EXPECT_FALSE(layout.grid.visible);
    // The grid column is still at its start value, which marks a grid that got no field.
    EXPECT_EQ(layout.miGridColumn, 1);
    EXPECT_EQ(layout.frames[0].rect.height, row(1));
}

TEST_F(PreviewTest, GroupNineHundredNinetyNineIsPreviewedLikeAnyOther) {
    while (gaGroups.size() < 999) gaGroups.emplace_back().Grpi = -1;
    const DesignNode g = group(form->root, true);
    // The loop above filled the indexes up to 998 with records whose Grpi is -1. The rest of the
    // test relies on this index, so a mismatch ends it.
    ASSERT_EQ(groupIndex(), 999);
    field(g, F{.ll = 4, .fl = 6});
    PreviewLayout layout = build(false);
    EXPECT_TRUE(layout.skipped.isEmpty());
    // The frame is made even in this view and only stays hidden, so a frame that exists is no sign
    // that it is shown.
    EXPECT_TRUE(layout.frame(999)->created);
    EXPECT_FALSE(layout.frame(999)->visible);
    EXPECT_TRUE(layout.grid.visible);
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 1).container, kGrid);

    layout = build(true);
    EXPECT_TRUE(layout.frame(999)->visible);
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 1).container, inFrame(999));
}

// ---- Labels and rows ------------------------------------------------------------------------------

TEST_F(PreviewTest, PercentSignsBreakATallLabelAndItsRowsRoundHalvesToEven) {
    // The field takes two rows for its label of height 3, which is why the label of field 2 is
    // expected on row 3.
    field(form->root, F{.labelHeight = 3});  // 1
    gaFields[1].sLabelDescSO = "a%b%c%d";
    field(form->root);  // 2: two rows below field 1
    const PreviewLayout layout = build(true);
    const PreviewControl& label = controlOf(layout, PreviewKind::Label, 1);
    // A label of height 3 has room for two breaks. The third percent sign finds no line left and
    // stays in the text.
    EXPECT_EQ(label.text, "a\r\nb\r\nc%d");
    EXPECT_EQ(label.rect.height, 675);
    // Nine characters: a, b, c, % and d plus two breaks of two characters each.
    EXPECT_EQ(label.rect.width, 9 * 8 * 15);  // the line breaks count as characters
    EXPECT_EQ(controlOf(layout, PreviewKind::Label, 2).rect.top, row(3) - 90);
    const PreviewControl& underline = controlOf(layout, PreviewKind::Line, 1);
    // The underline keeps the label length of 10 columns, whatever the width of the text, and lies
    // 195 below the top of the label.
    EXPECT_EQ(underline.rect, (PreviewRect{label.rect.left, label.rect.top + 195, 10 * 120, 0}));
    EXPECT_TRUE(underline.visible);
}

TEST_F(PreviewTest, ALabelAboveItsFieldSitsOneRowAboveForHeightOneAndTwoForTwoOrThree) {
    for (int height : {1, 2, 3}) {
        SCOPED_TRACE(height);
        // Every height needs its own form: the records are global, so they are reset before the
        // new builder fills them, and the host is made last because it takes the new form's tree.
        gGLOB_ResetCoreState();
        form = std::make_unique<FormBuilder>();
        host = std::make_unique<RecordPreviewHost>(form->tree);
        // The root record is new after the reset, so its view flag has to be set again.
        gaGroups[0].bGroupInSingleOcc = true;
        field(form->root, F{.above = true, .labelHeight = height});
        const PreviewLayout layout = build(true);
        // With height 1 the label is on row 1 and the field on row 2. With 2 or 3 the label is
        // still on row 1 and the field goes to row 3.
        const int rowsAbove = height == 1 ? 1 : 2;
        const int fieldRow = 1 + rowsAbove;
        EXPECT_EQ(controlOf(layout, PreviewKind::Text, 1).rect.top, row(fieldRow) - 120);
        EXPECT_EQ(controlOf(layout, PreviewKind::Label, 1).rect.top, row(fieldRow - rowsAbove) - 90);
    }
}

TEST_F(PreviewTest, AFieldOutOfTheViewTakesNoNumberButItsCellStillWidensTheFrame) {
    const DesignNode g = group(form->root, true);
    field(g, F{.ll = 4, .fl = 4});
    field(g, F{.ll = 10, .fl = 60});
    field(g, F{.ll = 4, .fl = 4});
    // Cleared before the build. Field 3 then takes number 2, but the frame must still be wide
    // enough for this field of 60.
    gaFields[2].bFieldInSingleOcc = false;
    const PreviewLayout layout = build(true);
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 2).tag, "3");
    EXPECT_EQ(layout.control(PreviewKind::Text, 3), nullptr);
    EXPECT_GE(layout.frame(1)->rect.width, (gaFields[2].nFieldEndPos + 3) * 120);
}

// ---- The control of every kind ------------------------------------------------------------------

struct KindCase {
    // Used as the test name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    F spec;
    std::function<void()> prepare;  // after the field exists as field 1
    // Receives the finished layout and the record of field 1, whose aligned column the expected
    // positions are derived from.
    std::function<void(const PreviewLayout&, const FieldDefinition&)> check;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// PreviewTest already is a googletest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PreviewKinds : public PreviewTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PreviewKinds, ControlOfTheKind) {
    const KindCase& c = GetParam();
    field(form->root, c.spec);
    // Entries without preparation hold an empty function, and calling that would throw. The step
    // must come before build, which reads the changed records.
    if (c.prepare) c.prepare();
    const PreviewLayout layout = build(true);
    EXPECT_TRUE(layout.skipped.isEmpty());
    c.check(layout, gaFields[1]);
}

const KindCase kKinds[] = {
    {"NormalInput",
     F{},
     {},
     [](const PreviewLayout& l, const FieldDefinition& f) {
         const PreviewControl& box = controlOf(l, PreviewKind::Text, 1);
         // Row 1 is at 390 and a text box starts 120 above its row. The width is 8 * 120 + 90 =
         // 1050.
         EXPECT_EQ(box.rect, (PreviewRect{f.iFieldXPos * 120, 390 - 120, 8 * 120 + 90, 285}));
         EXPECT_TRUE(box.visible);
         EXPECT_EQ(box.tag, "1");
         EXPECT_FALSE(box.windowBackColour);
         EXPECT_GE(l.content.width, box.rect.right() + 120);
     }},
    {"DisplayFieldTakesTheWindowColour", F{.control = 6},
     [] {
         // Entry 2 is the only type with a name. The field points to it, so the colour must follow
         // from the type "display".
         gaFieldTypes.assign(3, EnumValue{});
         gaFieldTypes[2].sName = "display";
         gaFields[1].lFieldType = 2;
     },
     [](const PreviewLayout& l, const FieldDefinition&) {
         EXPECT_TRUE(controlOf(l, PreviewKind::Text, 1).windowBackColour);
     }},
    {"MultiLineTextOfHeightFour",
     F{.height = 4, .domain = 3},
     {},
     [](const PreviewLayout& l, const FieldDefinition&) {
         // Four rows are 4 * 390 = 1560, and the box stays 100 short of that.
         EXPECT_EQ(controlOf(l, PreviewKind::Text, 1).rect.height, 1460);
         // the line takes rows 1 to 4; one empty row below them closes the root
         EXPECT_EQ(l.frames[0].rect.height, 5 * 390);
     }},
    {"CheckBoxWithItsOwnUnderline",
     F{.ll = 12, .control = 1},
     {},
     [](const PreviewLayout& l, const FieldDefinition& f) {
         const PreviewControl& box = controlOf(l, PreviewKind::Check, 1);
         EXPECT_EQ(box.rect, (PreviewRect{f.iFieldXPos * 120, 390 - 75, 240, 185}));
         EXPECT_TRUE(box.text.isEmpty());
         const PreviewControl& line = controlOf(l, PreviewKind::Line, 1);
         // Starts behind the box and loses the box's width: 12 * 120 - 240 = 1200. It is the only
         // line, so the caption gets none of its own.
         EXPECT_EQ(line.rect, (PreviewRect{box.rect.left + 240, box.rect.top + 195, 12 * 120 - 240, 0}));
         EXPECT_TRUE(line.visible);
         EXPECT_EQ(countOf(l, PreviewKind::Line), 1);
         EXPECT_EQ(controlOf(l, PreviewKind::Label, 1).text, "Label 1");  // its caption beside the box
     }},
    {"CheckBoxWithoutLabelCodeHidesTheUnderline",
     F{.label = false, .control = 1},
     {},
     [](const PreviewLayout& l, const FieldDefinition&) {
         // The line is still created and only hidden, as controlOf would fail if it were absent.
         EXPECT_FALSE(controlOf(l, PreviewKind::Line, 1).visible);
     }},
    {"ListBoxShowsTheNonEmptyConstants", F{.control = 2, .domain = 2},
     [] {
         // The first constant is empty and left out of the list, but the item data keeps the
         // constants' own numbers, 2 and 3, not their places in the list.
         setConstants(2, 3, {"", "Two", "Three"});
     },
     [](const PreviewLayout& l, const FieldDefinition& f) {
         const PreviewControl& list = controlOf(l, PreviewKind::Combo, 1);
         EXPECT_EQ(list.items, (QStringList{"Two", "Three"}));
         EXPECT_EQ(list.itemData, (QList<int32_t>{2, 3}));
         EXPECT_EQ(list.rect, (PreviewRect{f.iFieldXPos * 120, 390 - 120, 8 * 120 + 240, 0}));
     }},
    {"OptionSetOneButtonPerRowCutToTheFieldLength", F{.fl = 3, .label = false, .control = 3, .domain = 2},
     [] {
         // The count is 3 with four texts given. The empty one takes no button, so "Gamma" moves
         // up to the third.
         setConstants(2, 3, {"Alpha", "", "Beta", "Gamma"});
     },
     [](const PreviewLayout& l, const FieldDefinition& f) {
         EXPECT_EQ(countOf(l, PreviewKind::Option), 3);
         const QStringList captions{"Alp", "Bet", "Gam"};
         for (int j = 0; j < 3; ++j) {
             const PreviewControl& b = controlOf(l, PreviewKind::Option, 1 + j);
             // Buttons are 390 apart, one row each. The width is 240 for the button, 3 * 120 for
             // the cut caption and 120 more.
             EXPECT_EQ(b.rect, (PreviewRect{f.iFieldXPos * 120, 390 + j * 390 - 75, 240 + 360 + 120, 185}));
             EXPECT_EQ(b.text, captions[j]);
             // All buttons share the tag of their field. Only the control number tells them apart.
             EXPECT_EQ(b.tag, "1");
         }
         EXPECT_EQ(l.control(PreviewKind::Label, 1), nullptr) << "the buttons carry the texts";
     }},
    {"OptionSetRowsBeyondItsConstantsAreEmptyAndNothingPastConstant127IsRead",
     F{.fl = 8, .label = false, .control = 3, .domain = 2},
     [] {
         setConstants(2, 130, {"First"});
         // Entries 2 to 126 stay empty, so this text moves up to button 2. The count still gives
         // 130 buttons, the last without a caption.
         gaDomains[2].asConstantDesc[127] = "Last";
     },
     [](const PreviewLayout& l, const FieldDefinition&) {
         EXPECT_EQ(countOf(l, PreviewKind::Option), 130);
         EXPECT_EQ(controlOf(l, PreviewKind::Option, 1).text, "First");
         EXPECT_EQ(controlOf(l, PreviewKind::Option, 2).text, "Last");
         EXPECT_EQ(controlOf(l, PreviewKind::Option, 130).text, "");
     }},
    {"OptionSetWithoutConstantsMakesNoButton", F{.label = false, .control = 3, .domain = 2},
     [] { setConstants(2, 0, {}); },
     [](const PreviewLayout& l, const FieldDefinition&) { EXPECT_EQ(countOf(l, PreviewKind::Option), 0); }},
    {"Picture",
     F{.data = false, .control = 4},
     {},
     [](const PreviewLayout& l, const FieldDefinition& f) {
         EXPECT_EQ(controlOf(l, PreviewKind::Picture, 1).rect,
                   (PreviewRect{f.iFieldXPos * 120, 390 - 75, 960, 270}));
     }},
    {"LabelOnlyShowsItsLabelOnly",
     F{.control = 5},
     {},
     [](const PreviewLayout& l, const FieldDefinition&) {
         EXPECT_EQ(l.controls.size(), 2u);  // the label and its underline
         const PreviewControl& label = controlOf(l, PreviewKind::Label, 1);
         // The content is at least 2595 wide. Beyond that the label or the root frame decides,
         // each with a margin of 120.
         EXPECT_EQ(l.content.width,
                   std::max({2595, label.rect.right() + 120, l.frames[0].rect.right() + 120}));
     }},
    {"StringListOutsideTheGridShowsEmpty",
     F{.control = 7},
     {},
     [](const PreviewLayout& l, const FieldDefinition&) {
         EXPECT_EQ(controlOf(l, PreviewKind::Combo, 1).items, QStringList{"<empty>"});
     }},
    {"ZoomButtonRightBehindTheField", F{}, [] { gaFields[1].nZoomField = 2; },
     [](const PreviewLayout& l, const FieldDefinition& f) {
         const PreviewControl& zoom = controlOf(l, PreviewKind::Zoom, 1);
         // Begins exactly where the text box ends, 8 * 120 + 90 after the field's left, with no
         // gap, and has the same top and height.
         EXPECT_EQ(zoom.rect, (PreviewRect{f.iFieldXPos * 120 + 8 * 120 + 90, 390 - 120, 60, 285}));
         EXPECT_EQ(zoom.text, "...");
         // Unlike the other controls of a field, it has no tag leading back to the record.
         EXPECT_TRUE(zoom.tag.isEmpty());
         EXPECT_GE(l.content.width, zoom.rect.right() + 120);
     }},
    {"NoZoomButtonForZoomKindOne", F{}, [] { gaFields[1].nZoomField = 1; },
     [](const PreviewLayout& l, const FieldDefinition&) {
         EXPECT_EQ(l.control(PreviewKind::Zoom, 1), nullptr);
     }},
};
INSTANTIATE_TEST_SUITE_P(Kinds, PreviewKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, OptionButtonsUseOneNumberEachAndLeaveTheCounterAboveTheLast) {
    setConstants(2, 2, {"One", "Two"});
    field(form->root, F{.label = false, .control = 3, .domain = 2});
    field(form->root);
    const PreviewLayout layout = build(true);
    EXPECT_EQ(controlOf(layout, PreviewKind::Option, 2).tag, "1");
    // The buttons use numbers 1 and 2 and the next field gets 4, so number 3 is left out. Code
    // that looks controls up by number must not expect an unbroken series.
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 4).tag, "2");
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 4).rect.top, row(3) - 120) << "below both buttons";
}

// A field whose domain gives no values is previewed by its own values: the domain's entry says nothing of
// its constants or of its data type. The option set shows the rows of its own height without captions; a
// field of a multi-line text's entry goes into the grid as any other.
TEST_F(PreviewTest, AFieldWhoseDomainGivesNoValuesShowsItsOwn) {
    setConstants(2, 2, {"One", "Two"});
    field(form->root, F{.label = false, .control = 3, .height = 3, .domain = 2});
    field(form->root, F{.domain = 3});
    // Switched off after the fields are added and before either build, so both views see the same
    // records.
    for (const std::size_t d : {2, 3}) gaDomains[d].bGivesValues = false;
    const PreviewLayout single = build(true);
    // Three buttons come from the field's height of 3, not from the two constants, and the
    // domain's texts must not appear.
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(controlOf(single, PreviewKind::Option, n).text, "") << n;
    EXPECT_EQ(single.control(PreviewKind::Option, 4), nullptr);
    const PreviewLayout multi = build(false);
    // Domain 3 would keep a multi-line field out of the grid. Field 2 is number 2 here, so the
    // option set uses one number in this view.
    EXPECT_EQ(controlOf(multi, PreviewKind::Text, 2).container, kGrid);
}

// ---- Faults in the records ----------------------------------------------------------------------

TEST_F(PreviewTest, AFaultyRecordIsSkippedAndLoggedAndTheRestIsShown) {
    const DesignNode g = group(form->root, true);
    field(g);
    field(g);
    field(g);
    // The form is aligned first and damaged afterwards. The preview is then built directly, with
    // no alignment between that could react to the damage.
    form->align();
    gaFields[2].lFieldId = -1;          // the record of a node was freed
    gaAlignment[1].aBlocks.pop_back();  // the last block is missing from the layout
    const PreviewLayout layout = PreviewBuilder(*host, true, kMetrics).mBuildPreview();
    // Must hold before the two messages are read by index. The freed field is reported first, then
    // the missing block of field 3.
    ASSERT_EQ(layout.skipped.size(), 2) << layout.skipped.join("; ").toStdString();
    EXPECT_TRUE(layout.skipped[0].contains("f_2")) << layout.skipped[0].toStdString();
    EXPECT_TRUE(layout.skipped[1].contains("block 3")) << layout.skipped[1].toStdString();
    EXPECT_EQ(controlOf(layout, PreviewKind::Text, 1).tag, "1");
    EXPECT_TRUE(layout.frame(1)->visible);
    EXPECT_GT(layout.window.width, 0);
}

TEST_F(PreviewTest, TheWindowIsCutToTheScreenAndCentred) {
    const DesignNode g = group(form->root, true);
    // Twenty rows of 390 make 7800 and each line has 80 columns of 120 or more, so the content
    // exceeds the screen of 6000 by 4000 both ways.
    for (int i = 0; i < 20; ++i) field(g, F{.ll = 20, .fl = 60});
    PreviewLayout layout = build(true, PreviewMetrics{15.0, 8, 6000, 4000});
    EXPECT_GT(layout.content.width, 6000);
    EXPECT_GT(layout.content.height, 4000);
    // The cut comes before the centring, so the position is 0 and not negative.
    EXPECT_EQ(layout.window, (PreviewRect{0, 0, 6000, 4000}));

    // On a screen with odd sizes the remaining space may be odd as well. Integer division then
    // drops the half, and the expected values do the same.
    layout = build(true, PreviewMetrics{15.0, 8, 30001, 40001});
    EXPECT_EQ(layout.window.left, (30001 - layout.window.width) / 2);
    EXPECT_EQ(layout.window.top, (40001 - layout.window.height) / 2);
}

}  // namespace
