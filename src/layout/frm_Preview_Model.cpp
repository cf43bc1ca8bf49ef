/*
 * Turns the design tree, the group and field records and the last alignment into a PreviewLayout:
 * frames, controls, grid and window, all in twips. PreviewBuilder walks the tree from node g_0;
 * mShowGroup hands sub-groups to showSubGroup, which recurses, and field nodes to
 * mShowGroupFields, which reads the alignment blocks and calls showMember for each cell member. A
 * running row and a running control number pass by reference through the whole walk, while layout_
 * collects the results. Frames are closed on the way back up, so the level widths, the window and
 * the tab strip are worked out after the walk. In the multi-occurrence view the walk stays flat in
 * frame 0 and most field kinds move into one grid. Records that do not fit together are logged and
 * listed in skipped, and the build goes on.
 */
#include "layout/frm_Preview_Model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "layout/mod_Alignment.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_Texts.h"

// The builder does not read this flag: it takes the view as a constructor argument and keeps it
// for the whole build.
bool gbPreviewSingleOcc = true;

namespace {

constexpr int32_t kRootFrameWidth = 2160;  // the root's frame as designed: no level is narrower
constexpr int32_t kRootFrameHeight = 780;
// Left edge of frames placed straight in the content area, and the extra step to the right for a
// nested group that shows its box.
constexpr int32_t kFrameIndent = 80;
constexpr int32_t kLabelLineTwips = 225;
// Measured from the top of the label, so the underline falls inside the first label line of 225
// twips.
constexpr int32_t kUnderlineBelow = 195;
// Grid labels and grid controls have fixed tops: in the grid the row of a field plays no part,
// only its column does.
constexpr int32_t kGridLabelTop = 690;
constexpr int32_t kGridControlTop = 1080;
constexpr int32_t kGridExtraHeight = 1560;  // four rows for the grid under the root
// A value of the field's lControl, whereas kMultiLineText below is compared with the domain's
// lDataType.
constexpr int32_t kPictureControl = 4;
constexpr int32_t kMultiLineText = 10;
// Constant texts are read from slots 1 to 127; slot 0 is never read here.
constexpr int32_t kLastConstant = 127;

// Halves go to the even number, as the layout's rounding always did.
int32_t roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4.
    // std::round would give 3 for 2.5 and shift rows by one.
    return int32_t(std::nearbyint(value));
}

// Rows that a label of this height adds: heights 1, 2 and 3 give 1, 2 and 2; 0 and below give 0.
int32_t labelRowsOf(int32_t height) {
    return roundHalfEven(height / 2.0 + 0.5);
}

// Packs kind and number into one map key, the kind in the upper 32 bits. The number goes through
// uint32_t first, because a negative one would otherwise be sign-extended over the kind.
int64_t numberKey(PreviewKind kind, int32_t number) {
    return (int64_t(kind) << 32) | int64_t(uint32_t(number));
}

// A domain that gives the field no values says nothing of how it shows: the field shows as its own.
const DomainDefinition* domainOf(const FieldDefinition& field) {
    return domainGivingValuesAt(field.nDomainIndex);
}

bool isDisplayField(const FieldDefinition& field) {
    // A field type beyond the table counts as an ordinary field, which also keeps the lookup below
    // within bounds.
    if (field.lFieldType >= gaFieldTypes.size()) return false;
    const QString& name = gaFieldTypes[field.lFieldType].sName;
    return name == QLatin1String("display") || name == QLatin1String("display.alone");
}

// The member arrays of a cell are filled together; a cell whose arrays disagree is read only as far
// as all of them go.
std::size_t memberCount(const AlignmentCell& cell) {
    const std::size_t size =
        std::min({cell.aiFieldIndex.size(), cell.aiLabelX.size(), cell.aiFieldX.size(), cell.aiEndX.size()});
    // Slot 0 of the member arrays is not a member, so four entries mean members 1 to 3. Callers
    // loop from 1 up to and including this count.
    return size > 0 ? size - 1 : 0;
}

// The width of a group's column template in columns: the end of its last column, plus one.
int32_t templateWidth(const AlignmentGroup& entry) {
    if (entry.aBlocks.empty() || entry.aBlocks[0].aLines.empty() || entry.aBlocks[0].aLines[0].aCells.empty())
        return 1;
    return entry.aBlocks[0].aLines[0].aCells.back().iNextX + 1;
}

PreviewControl makeControl(PreviewKind kind, int32_t number, PreviewContainer container, PreviewRect rect) {
    PreviewControl control;
    control.kind = kind;
    control.number = number;
    control.container = container;
    control.rect = rect;
    return control;
}

}  // namespace

// ---- The layout ---------------------------------------------------------------------------------

const PreviewFrame* PreviewLayout::frame(int32_t index) const {
    // An index out of range and a frame that was never created give the same null, so a caller
    // needs just one test before it uses a frame.
    if (index < 0 || std::size_t(index) >= frames.size() || !frames[std::size_t(index)].created)
        return nullptr;
    return &frames[std::size_t(index)];
}

// The pointer leads into the controls vector and holds only until place() appends another control.
const PreviewControl* PreviewLayout::control(PreviewKind kind, int32_t number) const {
    const auto it = byNumber_.find(numberKey(kind, number));
    return it == byNumber_.end() ? nullptr : &controls[it->second];
}

PreviewControl* PreviewLayout::control(PreviewKind kind, int32_t number) {
    const auto it = byNumber_.find(numberKey(kind, number));
    return it == byNumber_.end() ? nullptr : &controls[it->second];
}

// Kind and number identify a control: placing the same pair again overwrites the old entry in its
// old position, and a new pair is appended. The check box relies on this to replace the underline
// of its label. The returned reference may dangle after the next append, so code that needs a
// control later keeps its index.
PreviewControl& PreviewLayout::place(const PreviewControl& control) {
    if (PreviewControl* existing = this->control(control.kind, control.number)) {
        *existing = control;
        return *existing;
    }
    // The map stores the index the control is about to get, so this must come before the append.
    byNumber_.emplace(numberKey(control.kind, control.number), controls.size());
    return controls.emplace_back(control);
}

// ---- The build ----------------------------------------------------------------------------------

PreviewBuilder::PreviewBuilder(const PreviewHost& host, bool singleOcc, const PreviewMetrics& metrics)
    : host_(host), tree_(host.designTree()), singleOcc_(singleOcc), metrics_(metrics) {}

// Every record the walk has to leave out for inconsistent data comes through here, so it shows
// both in the layout and in the log. Groups and fields that are merely not to be shown are left
// out without a call.
void PreviewBuilder::skip(const QString& what) {
    layout_.skipped << what;
    gGLOB_WriteLog(QStringLiteral("Preview: ") + what);
}

// Estimates the width from an average character, not from the real text: 10 characters of 6 pixels
// at 15 twips per pixel give 900 twips.
int32_t PreviewBuilder::labelWidth(qsizetype characters) const {
    return int32_t(std::lround(double(characters) * metrics_.charWidth * metrics_.twipsPerPixel));
}

// The content area only grows during the walk, so the order in which controls and frames report
// their right edges does not matter.
void PreviewBuilder::widenContent(int32_t right) {
    layout_.content.width = std::max(layout_.content.width, right);
}

// Resets the layout, prepares the root frame and the grid, walks the tree and then does the steps
// that need final sizes. The result is moved out, so layout_ holds nothing usable until the next
// call resets it.
PreviewLayout PreviewBuilder::mBuildPreview() {
    layout_ = PreviewLayout{};
    layout_.singleOcc = singleOcc_;
    if (!singleOcc_) gCALV_FillFieldLabels(1, false);
    layout_.mlPageCount = 0;
    // Grid columns count from 1. A value still at 1 after the walk means that no field went into
    // the grid, and closeFrame then hides it.
    layout_.miGridColumn = 1;
    const GroupDefinition* root = groupAt(0);
    // Pages need the single-occurrence view, a root that asks for new pages and more than one
    // sub-group. With one sub-group the form stays a plain scrolling one.
    layout_.mbPageMode = singleOcc_ && root && root->bNewPage && root->iNrOfSubGroups > 1;
    // One slot per group, at the group's own index, all uncreated at first. The vector is not
    // resized during the walk, which keeps pointers and references to its frames valid across the
    // recursion.
    layout_.frames.assign(gaGroups.size(), PreviewFrame{});
    if (!layout_.frames.empty()) {
        PreviewFrame& rootFrame = layout_.frames[0];
        rootFrame.created = true;
        rootFrame.container = {PreviewContainer::Window, 0};
        rootFrame.rect = {0, 0, kRootFrameWidth, kRootFrameHeight};
        rootFrame.order = order_++;
    }
    if (!singleOcc_) {
        layout_.grid.created = true;
        layout_.grid.container = {PreviewContainer::Content, 0};
        layout_.grid.rect = {kFrameIndent, kPreviewTopMargin + 3900, kPreviewColumnTwips, 1950};
        layout_.grid.order = order_++;
    }
    // Maps a 1-based page number to the index of the group it shows; slot 0 stays unused.
    layout_.malPageGroup.assign(gaGroups.size(), 0);

    const DesignNode rootNode = tree_.find(QStringLiteral("g_0"));
    // Without a root there is nothing to walk, but the placing steps below still run, so the
    // caller gets a complete, if empty, layout.
    if (!rootNode || layout_.frames.empty()) {
        skip(QStringLiteral("the design tree has no form node g_0"));
    } else {
        int32_t controlIndex = 0;
        int32_t row = 0;
        mShowGroup(rootNode, 0, controlIndex, row);
    }
    // Has to wait for the end of the walk, since a frame can still be widened by its own fields or
    // by a frame nested in it.
    equalizeWidthsPerLevel();
    placeWindow();
    placeTabStrip();
    return std::move(layout_);
}

// Shows the children of one node in tree order. lFrameIndex is the frame that receives them, lRow
// the last row used in it and lControlIndex the last control number given out. maxEndColumn
// gathers the furthest column of the fields at this level, from which closeFrame derives the
// width.
void PreviewBuilder::mShowGroup(DesignNode node, int32_t lFrameIndex, int32_t& lControlIndex, int32_t& lRow) {
    const int32_t own = gCALV_lIndexOfKey(tree_.key(node));
    // Number of the field's block within its group in gaAlignment. It must advance in step with
    // the alignment: two fields of one group take blocks 1 and 2, and a first field of another
    // group starts again at 1.
    int32_t block = 1;
    int32_t lastFieldGroup = 0;
    int32_t maxEndColumn = 0;
    int32_t frameRow = 0;
    for (DesignNode child = tree_.firstChild(node); child; child = tree_.next(child)) {
        const QString key = tree_.key(child);
        if (gCALV_bIsGroupKey(key)) {
            showSubGroup(child, lFrameIndex, lControlIndex, lRow, frameRow);
            continue;
        }
        if (!gCALV_bIsFieldKey(key)) {
            skip(QStringLiteral("node %1 under %2 is neither a group nor a field").arg(key, tree_.key(node)));
            continue;
        }
        const int32_t index = gCALV_lIndexOfKey(key);
        const FieldDefinition* field = index >= 1 ? fieldAt(index) : nullptr;
        if (!field) {  // the alignment made no block for it either
            skip(QStringLiteral("node %1 names no field record").arg(key));
            continue;
        }
        // Grpi counts groups from 1, the group and alignment tables from 0.
        const int32_t g = int32_t(field->Grpi) - 1;
        if (g != lastFieldGroup) {
            block = 1;
            lastFieldGroup = g;
        }
        if (field->lFieldId < 1) {
            // The alignment laid out a block for the node all the same: the next field keeps its own.
            skip(QStringLiteral("node %1 names a free field record").arg(key));
            ++block;
            continue;
        }
        mShowGroupFields(g, block, lFrameIndex, lControlIndex, lRow, maxEndColumn);
        // The next frame placed in the content area must start below these fields; showSubGroup
        // takes the larger of both rows.
        frameRow = lRow;
        ++block;
    }
    // The frame must be closed first: the enclosing frames grow by the size that closing gives it.
    closeFrame(own, lFrameIndex, lRow, maxEndColumn);
    growEnclosingFrames(own);
}

// Creates the frame of a sub-group and walks it; false when the group is not shown or cannot be.
bool PreviewBuilder::showSubGroup(DesignNode child, int32_t lFrameIndex, int32_t& lControlIndex,
                                  int32_t& lRow, int32_t& frameRow) {
    const QString key = tree_.key(child);
    const int32_t c = gCALV_lIndexOfKey(key);
    const GroupDefinition* group = c >= 1 ? groupAt(c) : nullptr;
    if (!group || group->Grpi == -1 || std::size_t(c) >= layout_.frames.size()) {
        skip(QStringLiteral("node %1 names no group record").arg(key));
        return false;
    }
    // A group hidden in this view is no error, so nothing is logged. Its fields and sub-groups
    // vanish with it, because the walk does not go down into it.
    if (!(singleOcc_ ? group->bGroupInSingleOcc : group->bGroupInMultiOcc)) return false;
    if (std::size_t(c) >= gaAlignment.size()) {
        skip(QStringLiteral("group %1 is not in the last alignment").arg(c));
        return false;
    }
    // A second node for the same group would overwrite a frame that may already hold controls. The
    // test also ends the recursion if a group turns up inside itself.
    if (layout_.frames[std::size_t(c)].created) {
        skip(QStringLiteral("group %1 has a second node %2").arg(c).arg(key));
        return false;
    }
    const AlignmentGroup& entry = gaAlignment[std::size_t(c)];
    const int32_t width = templateWidth(entry) * kPreviewColumnTwips;
    // A first estimate from the number of blocks, without the template in block 0. In the
    // single-occurrence view closeFrame replaces it with the rows really used.
    const int32_t height = int32_t(entry.aBlocks.empty() ? 0 : entry.aBlocks.size() - 1) * kPreviewRowTwips;
    const GroupDefinition& root = gaGroups[0];
    const bool page = root.bNewPage && group->lGroupLevel == 1 && root.iNrOfSubGroups > 1 && singleOcc_;
    // Pages lie on top of each other, so each one starts at row 1 again instead of below the page
    // before it.
    if (page) lRow = frameRow = 1;

    // A group goes inside another frame if its parent is not group 1 and the walk is already
    // within a frame. In the multi-occurrence view lFrameIndex stays 0, so no frame is nested
    // there.
    const bool nested = group->lParentGroup != 1 && lFrameIndex != 0;
    const PreviewFrame* parent = nested ? layout_.frame(lFrameIndex) : nullptr;
    if (nested && !parent) {
        skip(QStringLiteral("group %1 lies in frame %2, which was not made").arg(c).arg(lFrameIndex));
        return false;
    }
    PreviewFrame frame;
    frame.created = true;
    frame.order = order_++;
    frame.tag = QString::number(c);
    frame.bordered = group->bShowGroupBox && !page;
    frame.page = page;
    if (nested) {
        // The parent's own left is added inside the parent, so deeper frames step further right.
        frame.container = {PreviewContainer::Frame, lFrameIndex};
        // With a parent at 80, a boxed group gets 160 and a boxed group inside it 240; without a
        // box the parent's left is taken over unchanged.
        const int32_t left = parent->rect.left + (group->bShowGroupBox ? kFrameIndent : 0);
        frame.rect = {left, lRow * kPreviewRowTwips + kPreviewTopMargin, width, height};
    } else {
        if (page) {
            ++layout_.mlPageCount;
            // Holds the place of the caption, which is filled in below, so that the captions stay
            // in step with mlPageCount.
            layout_.tabCaptions << QString();
            if (std::size_t(layout_.mlPageCount) < layout_.malPageGroup.size())
                layout_.malPageGroup[std::size_t(layout_.mlPageCount)] = c;
        }
        frame.container = {PreviewContainer::Content, 0};
        frameRow = std::max(frameRow, lRow);
        frame.rect = {kFrameIndent, frameRow * kPreviewRowTwips + kPreviewTopMargin, width, height};
    }
    // Frames are drawn in the single-occurrence view only, and of several pages just the first is
    // visible to begin with.
    frame.visible = singleOcc_ && !(page && layout_.mlPageCount != 1);
    if (page)
        layout_.tabCaptions.back() =
            group->bRepeatingGroup
                ? QStringLiteral("[") + gZGLOB_GetLabel(QStringLiteral("qzprop.repe")) + QStringLiteral("]")
                : group->sTabDesc.trimmed();
    else
        frame.caption = group->sFrameDesc.trimmed();
    // Must be stored before the walk goes down: nested groups look up their parent here, and
    // closeFrame and growEnclosingFrames change this entry, not the local copy.
    layout_.frames[std::size_t(c)] = frame;

    if (singleOcc_) {
        // Rows inside a frame count from its own top, so the children get a fresh counter.
        int32_t childRow = 0;
        mShowGroup(child, c, lControlIndex, childRow);
        const PreviewRect& placed = layout_.frames[std::size_t(c)].rect;
        // Turns the bottom edge of the finished frame back into a row of the surrounding area, so
        // that what follows lies under it. It reads the stored frame after the walk, because
        // nested content has changed its height by then.
        frameRow = lRow = roundHalfEven(double(placed.top + placed.height - 120) / kPreviewRowTwips);
    } else {
        // The flat view passes frame 0 and the caller's own row on, so the fields of all groups
        // run on in one sequence of rows.
        mShowGroup(child, 0, lControlIndex, lRow);
    }
    return true;
}

// Gives the frame its final height from the rows used and widens it to its fields, then enlarges
// the content area to hold it. lRow is a copy, so the spare row added here does not reach the
// caller.
void PreviewBuilder::closeFrame(int32_t own, int32_t lFrameIndex, int32_t lRow, int32_t maxEndColumn) {
    if (std::size_t(lFrameIndex) >= layout_.frames.size() ||
        !layout_.frames[std::size_t(lFrameIndex)].created) {
        skip(QStringLiteral("frame %1 of group %2 was not made").arg(lFrameIndex).arg(own));
        return;
    }
    PreviewFrame& f = layout_.frames[std::size_t(lFrameIndex)];
    if (singleOcc_) ++lRow;  // one empty row under the last line
    f.rect.height = lRow * kPreviewRowTwips;
    if (!singleOcc_ && own == 0 && layout_.miGridColumn > 1) f.rect.height += kGridExtraHeight;
    // Leaves three columns behind the furthest field and never narrows the frame below the width
    // it started with.
    f.rect.width = std::max(f.rect.width, (maxEndColumn + 3) * kPreviewColumnTwips);
    PreviewRect& content = layout_.content;
    if (own != 0 && singleOcc_) {
        content.height = std::max(content.height, f.rect.bottom() + kPreviewRowTwips + kPreviewTopMargin);
        content.width = std::max(content.width, f.rect.right() + kPreviewColumnTwips);
    } else if (!layout_.mbPageMode) {
        content.height = std::max(content.height, f.rect.height + kPreviewRowTwips + kPreviewTopMargin);
        if (singleOcc_) content.width = std::max(content.width, f.rect.right() + kPreviewColumnTwips);
    }
    if (!singleOcc_) {
        // Every group closes this way; the root closes last and leaves the grid under all rows.
        layout_.grid.visible = layout_.miGridColumn != 1;
        layout_.grid.bordered = false;
        layout_.grid.rect.top = lRow * kPreviewRowTwips + kPreviewRowTwips;
    }
}

// After a frame has closed, makes room for it in each frame around it. The added height lasts
// until the enclosing group closes itself and sets its height from its rows; the width is only
// ever raised, so it stays. The loop ends at the first frame that lies in the content area or the
// window.
void PreviewBuilder::growEnclosingFrames(int32_t own) {
    const PreviewFrame* c = layout_.frame(own);
    // Each step climbs one frame up; a chain longer than the frames can only be a corrupt one.
    for (std::size_t steps = 0;
         c && c->container.kind == PreviewContainer::Frame && steps < layout_.frames.size(); ++steps) {
        PreviewFrame* p =
            layout_.frame(c->container.frame) ? &layout_.frames[std::size_t(c->container.frame)] : nullptr;
        if (!p) return;
        p->rect.height += c->rect.height + kPreviewTopMargin;
        p->rect.width = std::max(p->rect.width, c->rect.width + 240);
        PreviewRect& content = layout_.content;
        content.height = std::max(content.height, p->rect.bottom() + kPreviewRowTwips + kPreviewTopMargin);
        content.width = std::max(content.width, p->rect.right() + kPreviewColumnTwips);
        c = p;
    }
}

void PreviewBuilder::equalizeWidthsPerLevel() {
    std::map<int32_t, std::vector<std::size_t>> byLevel;
    // Free group records, marked by a Grpi of -1, are left out. The frames vector has one slot per
    // group, so g is valid for both tables.
    for (std::size_t g = 0; g < gaGroups.size(); ++g)
        if (gaGroups[g].Grpi != -1) byLevel[gaGroups[g].lGroupLevel].push_back(g);
    // Frames of one nesting depth get one width throughout the form, whatever their parents.
    for (int32_t level = 1; level <= int32_t(gaGroups.size()); ++level) {
        const auto it = byLevel.find(level);
        // Levels are taken from 1 upwards without gaps: the first one that has no group ends the
        // pass. Level 0 is not touched.
        if (it == byLevel.end()) break;
        int32_t widest = 0;
        for (std::size_t g : it->second)
            if (layout_.frames[g].created) widest = std::max(widest, layout_.frames[g].rect.width);
        for (std::size_t g : it->second)
            if (layout_.frames[g].created) layout_.frames[g].rect.width = widest;
    }
}

// Adds a margin to the content size, limits it to the screen and centres the window. A content
// width of 6000 on a screen 15360 wide gives a width of 6050 and a left of 4655.
void PreviewBuilder::placeWindow() {
    PreviewRect& w = layout_.window;
    w.width = std::min(layout_.content.width + 50, metrics_.screenWidth);
    w.height = std::min(layout_.content.height + 350, metrics_.screenHeight);
    w.left = (metrics_.screenWidth - w.width) / 2;
    w.top = (metrics_.screenHeight - w.height) / 2;
}

// The strip is shown if the walk made at least one page, and page 1 becomes current, matching the
// one page frame that showSubGroup left visible. A content width of 6000 gives a strip 5870 wide.
void PreviewBuilder::placeTabStrip() {
    if (layout_.mlPageCount == 0) {
        layout_.tabStripVisible = false;
        return;
    }
    layout_.tabStripVisible = true;
    layout_.tabStrip = {50, 50, layout_.content.width - 130, layout_.content.height - 150};
    layout_.mlCurrentPage = 1;
}

// ---- The fields of one block --------------------------------------------------------------------

void PreviewBuilder::mShowGroupFields(int32_t g, int32_t lBlock, int32_t lFrameIndex, int32_t& lControlIndex,
                                      int32_t& lRow, int32_t& lMaxEndColumn) {
    if (g < 0 || std::size_t(g) >= gaAlignment.size()) {
        skip(QStringLiteral("fields of group %1, which is not in the last alignment").arg(g));
        return;
    }
    const AlignmentGroup& entry = gaAlignment[std::size_t(g)];
    // An entry with nothing but the template block has no fields, which is normal and not logged.
    if (entry.aBlocks.size() <= 1) return;
    if (lBlock < 1 || std::size_t(lBlock) >= entry.aBlocks.size()) {
        skip(QStringLiteral("block %1 of group %2 is not in the last alignment").arg(lBlock).arg(g));
        return;
    }
    const AlignmentBlock& block = entry.aBlocks[std::size_t(lBlock)];
    const int32_t startRow = lRow;
    // Carries the height of one line over to the next, and remembers whether any field of the
    // block was placed outside the grid.
    LineState line;
    for (std::size_t l = 1; l < block.aLines.size(); ++l) {
        const AlignmentLine& current = block.aLines[l];
        line.labelRows = labelRowsOf(current.iExtraRows);
        // Moves below the tallest item of the previous line, plus the rows that labels above this
        // line need. After a text box of 3 rows, a line with 2 label rows starts 5 rows further
        // down.
        lRow += line.rows + line.labelRows;
        line.rows = 1;
        for (std::size_t c = std::size_t(std::max(current.iFirstColumn, 0)); c < current.aCells.size(); ++c) {
            const AlignmentCell& cell = current.aCells[c];
            const std::size_t members = memberCount(cell);
            if (members > 0) lMaxEndColumn = std::max(lMaxEndColumn, cell.aiEndX[members]);
            for (std::size_t m = 1; m <= members; ++m)
                showMember(cell, m, lFrameIndex, lControlIndex, lRow, line);
        }
    }
    if (line.rows > 1) lRow += line.rows - 1;
    // A block that went wholly into the grid takes no rows of the flat part.
    if (!singleOcc_ && !line.outside) lRow = startRow;
}

// Places what belongs to one field: label, underline, control and zoom button. Each field that
// passes the checks takes one number, shared by these parts since their kinds differ. Everything
// is first placed by the alignment's columns; a field in the grid then has its rectangles replaced
// at the end.
void PreviewBuilder::showMember(const AlignmentCell& cell, std::size_t m, int32_t lFrameIndex,
                                int32_t& lControlIndex, int32_t lRow, LineState& line) {
    const int32_t fi = cell.aiFieldIndex[m];
    const FieldDefinition* fieldPtr = fi >= 1 ? fieldAt(fi) : nullptr;
    if (!fieldPtr || fieldPtr->lFieldId < 1) {
        skip(QStringLiteral("a cell names field %1, which has no record").arg(fi));
        return;
    }
    const FieldDefinition& field = *fieldPtr;
    const DesignNode node = tree_.find(field.sNodeKey);
    if (!node) {
        skip(QStringLiteral("field %1 has no node %2 in the design tree").arg(fi).arg(field.sNodeKey));
        return;
    }
    if (!host_.gbFieldIsPresent(fi, node, singleOcc_)) return;
    const bool viewField = !singleOcc_ && host_.gbIsViewField(fi, node);
    // In the multi-occurrence view, view fields and pictures stay in the flat part above the grid;
    // all other kinds become grid columns.
    const bool inGrid = !singleOcc_ && !viewField && field.lControl != kPictureControl;
    if (!inGrid) line.outside = true;
    const DomainDefinition* domain = domainOf(field);
    const int32_t dataType = domain ? domain->lDataType : 0;
    // The grid shows no multi-line texts.
    if (!singleOcc_ && dataType == kMultiLineText && !viewField) return;
    const GroupDefinition* group = groupAt(int32_t(field.Grpi) - 1);
    if (layout_.mbPageMode && group && group->bVirtualGroup && group->lGroupLevel == 1) return;

    // Taken only after every early return, so a field that is not shown uses up no number.
    const int32_t n = ++lControlIndex;
    const PreviewContainer container = lFrameIndex != 0
                                           ? PreviewContainer{PreviewContainer::Frame, lFrameIndex}
                                       : inGrid ? PreviewContainer{PreviewContainer::Grid, 0}
                                                : PreviewContainer{PreviewContainer::Content, 0};
    const QString tag = QString::number(fi);

    // The label, with its underline marking the length the layout reserves.
    std::size_t labelAt = SIZE_MAX;
    QString labelText;
    // A column of -1 means that the field has no label. Option groups outside the grid get none
    // either, as each option carries its own text.
    if (cell.aiLabelX[m] != -1 && (field.lControl != 3 || inGrid)) {
        labelText = inGrid ? field.sLabelDescMO : field.sLabelDescSO;
        // Each percent sign marks a line break, and a label of n lines turns at most n - 1 of them
        // into breaks. With a height of 2, "a%b%c" breaks after a and keeps the second sign as
        // text.
        for (int32_t i = 1; i <= int32_t(field.iLabelHeightSO) - 1; ++i) {
            const qsizetype percent = labelText.indexOf(QLatin1Char('%'));
            if (percent < 0) break;
            labelText.replace(percent, 1, QStringLiteral("\r\n"));
        }
        line.rows = std::max(line.rows, labelRowsOf(field.iLabelHeightSO));
        // Label position 2 puts the label above its field, in the rows that were reserved for it
        // before this line; any other position keeps it on the field's own row.
        const int32_t labelRow = field.lLabelPosition == 2 ? lRow - line.labelRows : lRow;
        const PreviewRect rect{cell.aiLabelX[m] * kPreviewColumnTwips, labelRow * kPreviewRowTwips - 90,
                               labelWidth(labelText.size()), field.iLabelHeightSO * kLabelLineTwips};
        if (!inGrid) {
            PreviewControl underline = makeControl(
                PreviewKind::Line, n, container,
                {rect.left, rect.top + kUnderlineBelow, field.iLabelLengthSO * kPreviewColumnTwips, 0});
            // The underline is placed even without a label code, but stays invisible.
            underline.visible = !field.sLabelCode.trimmed().isEmpty();
            layout_.place(underline);
        }
        PreviewControl label = makeControl(PreviewKind::Label, n, container, rect);
        label.text = labelText;
        label.bold = inGrid;
        label.visible = true;
        label.tag = tag;
        // Kept as an index because placing the control below can move the vector's storage.
        labelAt = std::size_t(&layout_.place(label) - layout_.controls.data());
        if (!inGrid) widenContent(rect.right() + kPreviewColumnTwips);
    }

    // The control of the field's kind.
    std::size_t controlAt = SIZE_MAX;
    // A field without a domain has no control to show, except a picture, which needs none.
    const bool hasData = !field.sDomainCode.isEmpty() || field.lControl == kPictureControl;
    if (cell.aiFieldX[m] != -1 && hasData) {
        const int32_t left = cell.aiFieldX[m] * kPreviewColumnTwips;
        const int32_t top = lRow * kPreviewRowTwips;
        // The stored length can be negative; widths use its size without the sign.
        const int32_t length = std::abs(int32_t(field.iFieldLength));
        int32_t right = INT32_MIN;  // the right edge that widens the content area
        // Places a visible control tagged with its field and notes its index and right edge for
        // the steps after the switch. With several calls the last one counts.
        auto add = [&](PreviewKind kind, int32_t number, const PreviewRect& rect) -> PreviewControl& {
            PreviewControl control = makeControl(kind, number, container, rect);
            control.visible = true;
            control.tag = tag;
            PreviewControl& placed = layout_.place(control);
            controlAt = std::size_t(&placed - layout_.controls.data());
            right = rect.right();
            return placed;
        };
        auto addTextBox = [&] {
            const bool multiLine = dataType == kMultiLineText;
            PreviewControl& box = add(PreviewKind::Text, n,
                                      {left, top - 120, length * kPreviewColumnTwips + 90,
                                       multiLine ? field.iFieldHeight * kPreviewRowTwips - 100 : 285});
            box.windowBackColour = isDisplayField(field);
            // A tall text box pushes the next line down by its full height.
            if (multiLine) line.rows = std::max<int32_t>(line.rows, field.iFieldHeight);
        };
        auto addEnumList = [&](int32_t listTop, int32_t width) {
            PreviewControl& combo = add(PreviewKind::Combo, n, {left, listTop, width, 0});
            mFillEnumCombo(combo, field.nDomainIndex);
        };
        switch (field.lControl) {
            case 0:
            case 6:
                addTextBox();
                break;
            case 7:
            case 8:
                // The grid shows these kinds as plain text boxes. Elsewhere they become a combo
                // with a single placeholder entry.
                if (inGrid) {
                    addTextBox();
                } else {
                    PreviewControl& combo =
                        add(PreviewKind::Combo, n, {left, top - 120, length * kPreviewColumnTwips + 240, 0});
                    combo.items = {QStringLiteral("<empty>")};
                    combo.itemData = {0};
                }
                break;
            case 1: {
                const PreviewRect box{left, top - 75, 240, 185};
                add(PreviewKind::Check, n, box);
                if (!inGrid) {
                    // The box shows no caption text: its underline stands for the caption's length. It
                    // takes the place of the caption label's underline of the same number.
                    PreviewControl underline =
                        makeControl(PreviewKind::Line, n, container,
                                    {box.left + 240, box.top + kUnderlineBelow,
                                     field.iLabelLengthSO * kPreviewColumnTwips - 240, 0});
                    underline.visible = !field.sLabelCode.trimmed().isEmpty();
                    layout_.place(underline);
                }
                break;
            }
            case 2:
                addEnumList(top - 120, length * kPreviewColumnTwips + 240);
                break;
            case 3:
                if (inGrid) {
                    addEnumList(top - 75, length * kPreviewColumnTwips);
                    break;
                }
                {
                    const int32_t rows = gALIGN_FieldHeight(fi);
                    const DomainDefinition* constants = domainOf(field);
                    int32_t constant = 0;
                    // The next non-empty constant text; rows beyond the last one get an empty caption.
                    auto nextCaption = [&]() -> QString {
                        // The position survives between calls, so each option gets the next filled
                        // constant: with constants 1 and 4 filled, the first two options show
                        // those and a third stays empty. The index is raised before the read,
                        // which starts at slot 1 and ends at 127.
                        while (constants && constant < kLastConstant) {
                            const QString& text = constants->asConstantDesc[std::size_t(++constant)];
                            if (!text.isEmpty()) return text.left(std::max<int32_t>(field.iFieldLength, 0));
                        }
                        return {};
                    };
                    for (int32_t j = 0; j < rows; ++j) {
                        // The first option keeps the field's number, and the others draw new ones
                        // from the running counter.
                        const int32_t number = j == 0 ? n : ++lControlIndex;
                        PreviewControl& option =
                            add(PreviewKind::Option, number,
                                {left, top + j * kPreviewRowTwips - 75,
                                 240 + field.iFieldLength * kPreviewColumnTwips + 120, 185});
                        option.text = nextCaption();
                    }
                    // Leaves one number free behind the group: a field with number 5 and three
                    // options uses 5 to 7, the counter goes to 8 and the next field gets 9.
                    if (rows > 0) lControlIndex = layout_.controls[controlAt].number + 1;
                    line.rows = std::max(line.rows, rows);
                }
                break;
            case kPictureControl:
                add(PreviewKind::Picture, n, {left, top - 75, length * kPreviewColumnTwips, 270});
                break;
            default:  // a label-only field, or a kind the preview does not know
                break;
        }
        if (controlAt != SIZE_MAX && !inGrid) widenContent(right + kPreviewColumnTwips);
    }

    // The zoom button right behind the field; never in the grid.
    if (cell.aiFieldX[m] != -1 && field.nZoomField > 1 && !inGrid) {
        // Starts at the right edge of a text box of the same length, which is also its columns
        // plus 90 twips.
        const int32_t left = cell.aiFieldX[m] * kPreviewColumnTwips +
                             std::abs(int32_t(field.iFieldLength)) * kPreviewColumnTwips + 90;
        PreviewControl zoom =
            makeControl(PreviewKind::Zoom, n, container, {left, lRow * kPreviewRowTwips - 120, 60, 285});
        zoom.text = QStringLiteral("...");
        zoom.visible = true;
        layout_.place(zoom);
        widenContent(left + 60 + kPreviewColumnTwips);
    }

    // One grid column per field: the label above, the control below.
    if (inGrid && (labelAt != SIZE_MAX || controlAt != SIZE_MAX)) {
        // The column is as wide as the longer of label and field, counted in characters. A label
        // of 8 and a field of 12 placed at column 1 take 12 columns; the next field starts at 14,
        // after one empty column, and the grid becomes 15 columns wide.
        int32_t w = 0;
        if (labelAt != SIZE_MAX) w = int32_t(labelText.trimmed().size());
        if (controlAt != SIZE_MAX) w = std::max(w, std::abs(int32_t(field.iFieldLength)));
        const int32_t columnLeft = layout_.miGridColumn * kPreviewColumnTwips;
        if (labelAt != SIZE_MAX)
            layout_.controls[labelAt].rect = {columnLeft, kGridLabelTop, labelWidth(w), kLabelLineTwips};
        if (controlAt != SIZE_MAX) {
            PreviewRect& rect = layout_.controls[controlAt].rect;
            // Position and width come from the grid, while the height that suits the kind of
            // control is kept.
            rect = {columnLeft, kGridControlTop, w * kPreviewColumnTwips, rect.height};
        }
        layout_.miGridColumn += w + 1;
        layout_.grid.rect.width = (layout_.miGridColumn + 1) * kPreviewColumnTwips;
        widenContent(layout_.grid.rect.width);
    }
}

// Lists the filled constants of the domain. Empty ones are skipped, so the position in the list is
// not the constant's number, and itemData keeps that: with constants 1 and 3 filled, positions 0
// and 1 carry 1 and 3. Without a domain that gives values the list stays empty.
void PreviewBuilder::mFillEnumCombo(PreviewControl& combo, int32_t domainIndex) {
    combo.items.clear();
    combo.itemData.clear();
    const DomainDefinition* domain = domainGivingValuesAt(domainIndex);
    if (!domain) return;
    for (int32_t k = 1; k <= kLastConstant; ++k) {
        const QString& text = domain->asConstantDesc[std::size_t(k)];
        if (text.isEmpty()) continue;
        combo.items << text;
        combo.itemData << k;
    }
}
