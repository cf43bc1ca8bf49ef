#pragma once
// The preview window: the form as its users will see it, in the single- or multi-occurrence view,
// built anew at every opening from the preview model (frm_Preview_Model.h). It scrolls by its bars
// and keys, switches pages, and a click on a previewed control selects its node in the design tree.
// Everything here is placed in twips and converted to pixels at the screen's resolution only where
// a widget is placed.
#include <QPointer>
#include <QWidget>
#include <unordered_map>
#include <vector>

#include "layout/frm_Preview_Model.h"

class QFrame;
class QScrollBar;
class QTabWidget;

class frm_Preview : public QWidget {
    Q_OBJECT
  public:
    // The host answers for the main and property windows until the preview has gone.
    explicit frm_Preview(PreviewHost& host, QWidget* parent = nullptr);
    ~frm_Preview() override;

    // Builds the whole window; it runs before the window is first shown.
    void Form_Load();
    // The window goes: the host gets its commands back. Runs once, from the close.
    void Form_Unload();

    // --- interaction -------------------------------------------------------------------------
    // The window sees every key before its controls; the shift state does not matter.
    void Form_KeyDown(int keyCode, int shift);
    void Form_Resize();
    void HScroll1_Change();
    void VScroll1_Change();
    void TabStrip1_Click(int selectedPage);  // 1-based
    void Text1_Click(int index);
    void Label1_Click(int index);
    void Combo1_DropDown(int index);
    void chk1_Click(int index);
    void opt1_Click(int index);
    void Pict1_Click(int index);
    void Frame1_Click(int index);

    // --- what tests and the opener look at -------------------------------------------------------
    const PreviewLayout& layout() const { return layout_; }
    QWidget* fraFrame1() const { return fraFrame1_; }
    QFrame* fraFrame2() const { return fraFrame2_; }
    QScrollBar* HScroll1() const { return hScroll_; }
    QScrollBar* VScroll1() const { return vScroll_; }
    QTabWidget* TabStrip1() const { return tabStrip_; }
    QWidget* Frame1(int index) const;  // the frame of a group
    QWidget* gridFrame() const { return gridFrame_; }
    QWidget* control(PreviewKind kind, int number) const;
    int32_t mlBorderWidth() const { return mlBorderWidth_; }
    int32_t mlBorderHeight() const { return mlBorderHeight_; }
    int32_t mlCurrentPage() const { return layout_.mlCurrentPage; }
    double twipsPerPixel() const { return twipsPerPixel_; }
    int toPixels(int32_t twips) const;
    // The window's outer size, borders included, in twips.
    int32_t outerWidth() const;
    int32_t outerHeight() const;
    void setOuterSize(int32_t width, int32_t height);

    static constexpr int32_t kBarThickness = 260;  // both scroll bars, in twips

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class KeyPreview;

    void createWidgets();
    QWidget* createFrame(const PreviewFrame& frame, int32_t index);
    QWidget* createControl(const PreviewControl& control);
    QWidget* containerOf(const PreviewContainer& container) const;
    void place(QWidget* widget, const PreviewRect& rect) const;
    void makeClickable(QWidget* widget, int kind, int32_t number);
    void layScrollBars();
    void applyBarGeometry();
    void selectNode(const QString& prefix, const QString& tag);
    QString tagOf(PreviewKind kind, int32_t number) const;
    void scrollBy(QScrollBar* bar, int amount);
    int32_t contentOffset(const QScrollBar* bar, int32_t range) const;
    void moveContent(const QPoint& to);

    PreviewHost& host_;
    PreviewLayout layout_;
    double twipsPerPixel_ = 15.0;
    int32_t mlBorderWidth_ = 0;
    int32_t mlBorderHeight_ = 0;
    QWidget* fraFrame1_ = nullptr;
    QFrame* fraFrame2_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QTabWidget* tabStrip_ = nullptr;
    QWidget* gridFrame_ = nullptr;
    std::vector<QWidget*> frames_;  // by group index
    std::unordered_map<int64_t, QWidget*> controls_;
    // The bars and the corner square as the resize layout placed them, in twips.
    PreviewRect hBar_;
    PreviewRect vBar_;
    PreviewRect corner_;
    bool inResize_ = false;
    bool unloaded_ = false;
    QObject* pressed_ = nullptr;  // the clickable widget a left button went down on
    KeyPreview* keyPreview_ = nullptr;
};
