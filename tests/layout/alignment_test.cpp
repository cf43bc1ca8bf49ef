/*
 * Feeds a table of small forms to the alignment and compares the columns and rows it stores with
 * fixed numbers. Each entry of kCases fills a new FormBuilder, the parameterized test aligns it,
 * then reads positions back by field number and, where an entry lists them, template columns by
 * group and column. Columns count from 1. A field's end in column one is its last occupied column,
 * while a template's end lies one past the widest. In column two and later the stored end of a
 * field counts from the start of that column, so it can be smaller than the field's start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "layout/AlignmentFixture.h"

namespace {

// One form and the positions every listed field must end with: (label column, field column, end,
// column number, row).
struct LayoutCase {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest requires.
    const char* name;
    std::function<void(FormBuilder&)> build;
    // Keyed by field number, counted from 1 in the order build adds the fields. Fields left out
    // are not checked.
    std::map<int, Pos> expected;
    // (group, column) -> (label start, field start, end) of the final template
    std::map<std::pair<int, int>, Pos> templates = {};
};

// Googletest finds this by argument-dependent lookup. Without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PositionsAndTemplates) {
    const LayoutCase& c = GetParam();
    FormBuilder form;
    c.build(form);
    form.align();
    for (const auto& [index, expected] : c.expected)
        EXPECT_EQ(FormBuilder::pos(index), expected) << "field " << index;
    for (const auto& [place, expected] : c.templates) {
        // The expected Pos reuses lx, fx and end only, so its last two numbers must be written as
        // 0 in the table.
        const Pos t = FormBuilder::templateColumn(place.first, place.second);
        EXPECT_EQ((Pos{t.lx, t.fx, t.end, 0, 0}), expected)
            << "group " << place.first << " column " << place.second;
    }
}

const LayoutCase kCases[] = {
    {"OneFieldLabelBeside",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 10, .fl = 8}); },
     {{1, {1, 12, 19, 1, 1}}},
     {{{0, 1}, {1, 12, 20, 0, 0}}}},
    {"WiderLabelMovesEarlierField",
     [](FormBuilder& b) {
         b.field(b.root, F{.ll = 10, .fl = 8});
         // The label of 15 and one blank column put both fields at 17. Field 1 then ends at 17 + 8
         // - 1 = 24, and the template at 25.
         b.field(b.root, F{.ll = 15, .fl = 5});
     },
     {{1, {1, 17, 24, 1, 1}}, {2, {1, 17, 21, 1, 2}}},
     {{{0, 1}, {1, 17, 25, 0, 0}}}},
    {"EqualGroupsShareTheirColumns",
     [](FormBuilder& b) {
         // Both templates get the same end, 25, although the field of the second group ends at 21.
         const DesignNode e1 = b.group(b.root, Align::Equal);
         const DesignNode e2 = b.group(b.root, Align::Equal);
         b.field(e1, F{.ll = 10, .fl = 8});
         b.field(e2, F{.ll = 15, .fl = 5});
     },
     {{1, {1, 17, 24, 1, 1}}, {2, {1, 17, 21, 1, 2}}},
     {{{1, 1}, {1, 17, 25, 0, 0}}, {{2, 1}, {1, 17, 25, 0, 0}}}},
    {"DefaultGroupsDoNotWidenColumnOne",
     [](FormBuilder& b) {
         const DesignNode d1 = b.group(b.root);
         const DesignNode d2 = b.group(b.root);
         b.field(d1, F{.ll = 10, .fl = 8});
         // The field start 17 is shared with the first group but the ends are not: 25 there, 17 +
         // 20 = 37 here.
         b.field(d2, F{.ll = 15, .fl = 20});
     },
     {{1, {1, 17, 24, 1, 1}}, {2, {1, 17, 36, 1, 2}}},
     {{{1, 1}, {1, 17, 25, 0, 0}}, {{2, 1}, {1, 17, 37, 0, 0}}}},
    {"ChildrenOfAFieldOpenLinesInColumnTwo",
     [](FormBuilder& b) {
         const DesignNode f = b.field(b.root, F{.ll = 5, .fl = 4});
         b.field(f, F{.ll = 3, .fl = 2});
         // The widest label of column two sets its field start: 12 + 6 + 1 = 19. Field 3 ends at 7
         // + 3 = 10, counted from column 12.
         b.field(f, F{.ll = 6, .fl = 3});
         b.field(f, F{.ll = 3, .fl = 2});
     },
     {{1, {1, 7, 10, 1, 1}}, {2, {12, 19, 9, 2, 1}}, {3, {12, 19, 10, 2, 2}}, {4, {12, 19, 9, 2, 3}}},
     {{{0, 1}, {1, 7, 11, 0, 0}}, {{0, 2}, {12, 19, 22, 0, 0}}}},
    {"ImmediatelyBehindKeepsLaterChildrenUnaligned",
     [](FormBuilder& b) {
         const DesignNode f = b.field(b.root, F{.ll = 5, .fl = 4, .ib = true});
         // Stays in column one: it starts at 12, one blank after the parent's end at 10. The later
         // children start at 12 too, but each puts its field right behind its own label: 16, 19,
         // 16.
         b.field(f, F{.ll = 3, .fl = 2});
         b.field(f, F{.ll = 6, .fl = 3});
         b.field(f, F{.ll = 3, .fl = 2});
     },
     {{1, {1, 7, 10, 1, 1}}, {2, {12, 16, 17, 1, 1}}, {3, {12, 19, 21, 1, 2}}, {4, {12, 16, 17, 1, 3}}},
     {{{0, 1}, {1, 7, 22, 0, 0}}}},
    {"LabelAboveSharesTheFieldColumn",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 20, .fl = 5, .above = true}); },
     {{1, {1, 1, 20, 1, 2}}}},
    {"CheckBoxCaptionBesideTheBox",
     [](FormBuilder& b) {
         b.field(b.root, F{.ll = 3, .fl = 4});
         // The box stands in the shared field column 5 and the caption two columns on, at 7,
         // ending at 7 + 12 - 1 = 18.
         b.field(b.root, F{.ll = 12, .control = 1});
     },
     {{1, {1, 5, 8, 1, 1}}, {2, {7, 5, 18, 1, 2}}}},
    {"CheckBoxOnlyGroup",
     [](FormBuilder& b) {
         const DesignNode g = b.group(b.root);
         b.field(g, F{.ll = 10, .control = 1});
         b.field(g, F{.ll = 4, .control = 1});
     },
     {{1, {3, 1, 12, 1, 1}}, {2, {3, 1, 6, 1, 2}}},
     {{{1, 1}, {1, 1, 13, 0, 0}}}},
    {"GroupBoxRowsAndLabelAboveInAChain",
     [](FormBuilder& b) {
         const DesignNode g = b.group(b.root, Align::Default, true);
         const DesignNode a = b.field(g, F{.ll = 5, .fl = 4});
         // The label above takes row 2, beside the parent, so the field itself lands on row 3. Its
         // end is the longer label's: 6 + 5 = 11.
         b.field(a, F{.ll = 5, .fl = 4, .above = true});
         b.field(a, F{.ll = 5, .fl = 4});
     },
     {{1, {1, 7, 10, 1, 2}}, {2, {18, 18, 11, 2, 3}}, {3, {12, 18, 10, 2, 4}}}},
    // Repetition is the runtime's concern: the grid treats the group like any other.
    {"RepeatingGroupWithBox",
     [](FormBuilder& b) {
         b.group(b.root, Align::Default, true);
         gaGroups[1].bRepeatingGroup = true;
         b.field(b.tree.find(QStringLiteral("g_1")), F{.ll = 5, .fl = 4});
         // Row 4, since the box of the group takes one row above its field and one below.
         b.field(b.root, F{.ll = 5, .fl = 4});
     },
     {{1, {1, 7, 10, 1, 2}}, {2, {1, 7, 10, 1, 4}}}},
    {"LabelOnlyFieldKeepsItsFieldColumn",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 10, .data = false}); },
     {{1, {1, 1, 10, 1, 1}}}},
    {"NeitherLabelNorData",
     [](FormBuilder& b) { b.field(b.root, F{.label = false, .data = false}); },
     {{1, {0, 1, 0, 1, 1}}}},
    {"OptionSetTakesARowPerConstant",
     [](FormBuilder& b) {
         // The stored row is the last one the set takes, so the next field follows on row 5.
         b.field(b.root, F{.fl = 6, .label = false, .control = 3, .domain = 2});
         b.field(b.root, F{.ll = 5, .fl = 4});
     },
     {{1, {9, 7, 14, 1, 4}}, {2, {1, 7, 10, 1, 5}}}},
    {"LegacyNewPageAddsARowBeforeFirstLevelGroups",
     [](FormBuilder& b) {
         gaGroups[0].iGroupWidth = 101;
         b.field(b.group(b.root), F{.ll = 5, .fl = 4});
     },
     {{1, {1, 7, 10, 1, 2}}}},
    {"ShortLinePushesLaterTemplateColumns",
     [](FormBuilder& b) {
         // On its own line the child could start at 12, but the field of 30 below ends the first
         // template at 37 and moves column two to 38.
         b.field(b.field(b.root, F{.ll = 5, .fl = 4}), F{.ll = 3, .fl = 2});
         b.field(b.root, F{.ll = 5, .fl = 30});
     },
     {{1, {1, 7, 10, 1, 1}}, {2, {38, 42, 6, 2, 1}}, {3, {1, 7, 36, 1, 2}}},
     {{{0, 1}, {1, 7, 37, 0, 0}}, {{0, 2}, {38, 42, 44, 0, 0}}}},
    {"LabelLeftOfPreviousColumnEndMovesRight",
     [](FormBuilder& b) {
         b.field(b.field(b.field(b.root, F{.ll = 3, .fl = 3}), F{.ll = 3, .fl = 20}), F{.ll = 3, .fl = 3});
         b.field(b.field(b.field(b.root, F{.ll = 3, .fl = 3}), F{.ll = 3, .fl = 2}), F{.ll = 3, .fl = 3});
     },
     {{3, {34, 38, 7, 3, 1}}, {6, {34, 38, 7, 3, 2}}},
     {{{0, 1}, {1, 5, 8, 0, 0}}, {{0, 2}, {9, 13, 33, 0, 0}}, {{0, 3}, {34, 38, 41, 0, 0}}}},
    {"SecondChildOfAMemberTwoAnchorsOnMemberOne",
     [](FormBuilder& b) {
         const DesignNode f = b.field(b.root, F{.ll = 3, .fl = 4, .ib = true});
         const DesignNode p = b.field(f, F{.ll = 3, .fl = 5, .ib = true});
         b.field(p, F{.ll = 3, .fl = 2});
         // Does not follow field 3. It opens row 2 at column 10, where its parent starts, right
         // behind member one.
         b.field(p, F{.ll = 3, .fl = 2});
     },
     {{3, {20, 24, 25, 1, 1}}, {4, {10, 14, 15, 1, 2}}}},
    {"BehindALabelOnlyParentStartsRightAfterIt",
     [](FormBuilder& b) {
         b.field(b.field(b.root, F{.ll = 6, .data = false, .ib = true}), F{.ll = 3, .fl = 4});
     },
     {{1, {1, 1, 6, 1, 1}}, {2, {7, 11, 14, 1, 1}}}},
    {"DefaultGroupShiftsItsLaterColumnsWithColumnOne",
     [](FormBuilder& b) {
         const DesignNode d1 = b.group(b.root);
         const DesignNode d2 = b.group(b.root);
         b.field(b.field(d1, F{.ll = 5, .fl = 4}), F{.ll = 3, .fl = 2});
         b.field(d2, F{.ll = 12, .fl = 4});
     },
     {{1, {1, 14, 17, 1, 1}}, {2, {19, 23, 6, 2, 1}}, {3, {1, 14, 17, 1, 2}}}},
    {"CheckBoxChainInCheckBoxOnlyGroup",
     [](FormBuilder& b) {
         const DesignNode g = b.group(b.root);
         // The first caption ends at 8, so the second box stands at 10 and its caption at 12.
         b.field(b.field(g, F{.ll = 6, .control = 1, .ib = true}), F{.ll = 4, .control = 1});
         b.field(g, F{.ll = 10, .control = 1});
     },
     {{1, {3, 1, 8, 1, 1}}, {2, {12, 10, 15, 1, 1}}, {3, {3, 1, 12, 1, 2}}}},
    {"MultiLineTextTakesItsHeight",
     [](FormBuilder& b) {
         b.field(b.root, F{.ll = 5, .fl = 4, .height = 4, .domain = 3});
         b.field(b.root, F{.ll = 5, .fl = 4});
     },
     {{1, {1, 7, 10, 1, 4}}, {2, {1, 7, 10, 1, 5}}}},
    {"CheckBoxWithBlankLabelCode",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 12, .control = 1, .labelCode = QStringLiteral("   ")}); },
     {{1, {3, 1, 14, 1, 1}}}},
    // Positions beyond what a record field holds are stored as its largest value, never wrapped.
    {"ColumnsBeyondTheRecordWidthSaturate",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 32767, .fl = 10}); },
     {{1, {1, 32767, 32767, 1, 1}}}},
    // Without a label of its own a field keeps its column whatever its label position says.
    {"LabelAboveWithoutALabel",
     [](FormBuilder& b) { b.field(b.root, F{.ll = 0, .fl = 5, .label = false, .above = true}); },
     {{1, {1, 1, 5, 1, 1}}}},
};

INSTANTIATE_TEST_SUITE_P(Alignment, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
