#pragma once
// The preview as a model: every frame, tab, label, underline and control that the preview window
// shows, with its place and size in twips, its kind, text, tag and visibility, built from the design
// tree, the records and the last alignment without a single widget. frm_Preview turns it into
// widgets; converting twips to pixels happens only there.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/DesignTree.h"

struct AlignmentCell;

// One character column of the layout grid, one row, and the margin above every group frame.
constexpr int32_t kPreviewColumnTwips = 120;
constexpr int32_t kPreviewRowTwips = 390;
constexpr int32_t kPreviewTopMargin = 200;

// Set by the preview commands just before the window opens: the view it shows, single occurrence
// (true) or multi occurrence.
extern bool gbPreviewSingleOcc;

// What the preview needs of the windows above it: the main window's design tree, its test whether a
// field is shown in a view, the selection of a node, the switching back of its commands, and the
// property window's view-field test. The editor hands one in when it opens the preview; every member
// is answered by it, none has a default.
class PreviewHost {
  public:
    virtual ~PreviewHost() = default;
    virtual const DesignTree& designTree() const = 0;
    virtual bool gbFieldIsPresent(int32_t lIndex, DesignNode nField, bool bSingleOcc) const = 0;
    // Whether the field is a view field, by its own record (not by an open property dialog).
    virtual bool gbIsViewField(int32_t lIndex, DesignNode nField) const = 0;
    // Selects the node with the key in the design tree; a picture's "f_" key becomes "p_".
    virtual void SetFocusToNode(QString& sKey) = 0;
    // The preview has gone: the main window's commands come back, its open flag is cleared and
    // the design tree gets the focus.
    virtual void previewClosed() = 0;
};

struct PreviewRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t right() const { return left + width; }
    int32_t bottom() const { return top + height; }
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

// Where a frame or control lies: the window itself, the content area that the scroll bars move
// (fraFrame1), the grid frame of the multi-occurrence view, or the frame of a group.
struct PreviewContainer {
    enum Kind { Window, Content, Grid, Frame };
    Kind kind = Content;
    int32_t frame = 0;  // the group index, for Frame
    friend bool operator==(const PreviewContainer&, const PreviewContainer&) = default;
};

// The frame of one group (or the grid frame). Positions are relative to the container.
struct PreviewFrame {
    bool created = false;
    PreviewContainer container;
    PreviewRect rect;
    bool bordered = false;
    bool visible = false;
    bool page = false;
    QString caption;    // shown only with a border
    QString tag;        // the group index as text; empty for the root's frame and the grid frame
    int32_t order = 0;  // creation order: later frames lie above earlier ones
};

enum class PreviewKind { Label, Line, Text, Combo, Check, Option, Picture, Zoom };

struct PreviewControl {
    PreviewKind kind = PreviewKind::Label;
    int32_t number = 0;  // the running control number it was made with
    PreviewContainer container;
    // A line runs from (left, top) to (left + width, top); its width may be negative.
    // A drop-down list has height 0: it keeps its own height.
    PreviewRect rect;
    QString text;       // caption of a label or an option button
    QStringList items;  // items of a drop-down list, which shows the first
    QList<int32_t> itemData;
    bool bold = false;
    bool windowBackColour = false;  // a display field's box takes the window's back colour
    bool visible = false;
    QString tag;  // the field index as text; empty for lines and zoom buttons
};

// The figures of the screen the preview is built for.
struct PreviewMetrics {
    double twipsPerPixel = 15.0;
    int32_t charWidth = 0;    // widest character of the default font, pixels (giDefaultCharWidth)
    int32_t screenWidth = 0;  // the available screen, twips
    int32_t screenHeight = 0;
};

struct PreviewLayout {
    bool singleOcc = true;
    PreviewRect content{0, 0, 2595, 1545};  // fraFrame1: never smaller than designed
    std::vector<PreviewFrame> frames;       // by group index; frame 0 is the root's, never shown
    PreviewFrame grid;                      // the grid frame of the multi-occurrence view
    std::vector<PreviewControl> controls;   // in creation order
    bool mbPageMode = false;
    int32_t mlPageCount = 0;
    int32_t mlCurrentPage = 0;
    std::vector<int32_t> malPageGroup;  // page number -> group index
    QStringList tabCaptions;            // the caption of page n at n - 1
    bool tabStripVisible = false;
    PreviewRect tabStrip;  // inside the content area
    PreviewRect window;    // outer size, and place on the available screen
    int32_t miGridColumn = 1;
    QStringList skipped;  // what the walk could not show, one line per skipped record, as logged

    const PreviewFrame* frame(int32_t index) const;
    const PreviewControl* control(PreviewKind kind, int32_t number) const;
    PreviewControl* control(PreviewKind kind, int32_t number);
    // Adds a control, or replaces the one of the same kind and number (a copy exists once).
    PreviewControl& place(const PreviewControl& control);

  private:
    std::unordered_map<int64_t, std::size_t> byNumber_;
};

// Builds the preview of one view from the design tree, the records and gaAlignment, which the
// preview command has just brought up to date.
class PreviewBuilder {
  public:
    PreviewBuilder(const PreviewHost& host, bool singleOcc, const PreviewMetrics& metrics);
    PreviewLayout mBuildPreview();

    // Every non-empty constant text of the domain, constants 1 to 127 in order, with the constant
    // as item data.
    static void mFillEnumCombo(PreviewControl& combo, int32_t domainIndex);

  private:
    struct LineState {
        int32_t rows = 1;       // rows of the current line
        int32_t labelRows = 0;  // rows its labels above their fields take
        bool outside = false;   // a present member lies outside the grid
    };

    void mShowGroup(DesignNode node, int32_t lFrameIndex, int32_t& lControlIndex, int32_t& lRow);
    void mShowGroupFields(int32_t g, int32_t lBlock, int32_t lFrameIndex, int32_t& lControlIndex,
                          int32_t& lRow, int32_t& lMaxEndColumn);
    void showMember(const AlignmentCell& cell, std::size_t m, int32_t lFrameIndex, int32_t& lControlIndex,
                    int32_t lRow, LineState& line);
    bool showSubGroup(DesignNode child, int32_t lFrameIndex, int32_t& lControlIndex, int32_t& lRow,
                      int32_t& frameRow);
    void closeFrame(int32_t own, int32_t lFrameIndex, int32_t lRow, int32_t maxEndColumn);
    void growEnclosingFrames(int32_t own);
    void equalizeWidthsPerLevel();
    void placeWindow();
    void placeTabStrip();
    int32_t labelWidth(qsizetype characters) const;
    void widenContent(int32_t right);
    void skip(const QString& what);

    const PreviewHost& host_;
    const DesignTree& tree_;
    const bool singleOcc_;
    const PreviewMetrics metrics_;
    PreviewLayout layout_;
    int32_t order_ = 0;
};
