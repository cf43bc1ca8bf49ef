/*
 * Shows check messages in a tool window docked under the main window and leads from a clicked line
 * to its design-tree node. Construction records the main window's state and height, shrinks it and
 * places the list below; closing or destroying the list gives both back once. Lines and their node
 * keys sit in two parallel lists joined by row number, and a click looks up the key and passes it
 * to the tree. Geometry is worked out in twips of outer frames and turned into client pixels only
 * when a window is resized.
 */
#include "editor/frm_ModelessErrors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "platform_qt/Fonts.h"
#include "properties/mod_Validation_Placement.h"

namespace {

constexpr int kPictureControl = 4;
// The list's client area as designed: 7875 x 540 twips; docking replaces the width.
constexpr int kDesignedWidth = 7875;
constexpr int kDesignedHeight = 540;

// The source is a static inside the function, so it exists from the first call on and every list
// window shares it.
frm_ModelessErrors::MessageTextSource& messageSource() {
    static frm_ModelessErrors::MessageTextSource source;
    return source;
}

frm_ModelessErrors::LabelSource& labelSource() {
    static frm_ModelessErrors::LabelSource source;
    return source;
}

// What the message service shows for a code the server does not know: the code and the arguments.
QString unknownMessageText(const QString& code, const QString& a1, const QString& a2, const QString& a3) {
    // For code 12 with arguments A, nothing and B the text is "qx12:A, , B". An empty first
    // argument drops the other two as well.
    QString text = QStringLiteral("qx") + code;
    if (!a1.isEmpty()) text += QLatin1Char(':') + a1 + QStringLiteral(", ") + a2 + QStringLiteral(", ") + a3;
    return text;
}

int toTwips(const QWidget& on, int pixels) {
    return int(std::lround(pixels * twipsPerPixel(on)));
}
// Rounds up, so that a minimum in twips is never undercut on the screen.
int toPixels(const QWidget& on, int twips) {
    // At 15 twips per pixel, 2000 twips are 133.33 pixels and become 134. The tiny amount taken
    // off keeps a quotient that is whole but for floating-point error from gaining a pixel.
    return int(std::ceil(twips / twipsPerPixel(on) - 1e-9));
}

QRect toTwips(const QWidget& on, const QRect& r) {
    return {toTwips(on, r.x()), toTwips(on, r.y()), toTwips(on, r.width()), toTwips(on, r.height())};
}

bool isNormalState(Qt::WindowStates state) {
    return !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Frame and client sizes differ by the title bar and borders; the rules speak of outer sizes.
QSize frameExtra(const QWidget& window) {
    return window.frameGeometry().size() - window.size();
}

void setOuterSize(QWidget& window, const QSize& outerTwips) {
    // QWidget::resize sets the size without the frame, so the frame's share is taken off the
    // wanted outer size.
    const QSize extra = frameExtra(window);
    window.resize(toPixels(window, outerTwips.width()) - extra.width(),
                  toPixels(window, outerTwips.height()) - extra.height());
}

}  // namespace

double twipsPerPixel(const QWidget& widget) {
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return 1440.0 / (screen ? screen->logicalDotsPerInch() : 96.0);
}

ErrorListDocking dockErrorList(const QRect& mainFrame, int listHeight) {
    // A main window 9000 high with a list of 885 shrinks to 8115. One of 3500 would fall to 2615,
    // so it stays at 3000 and the list ends 385 below the old bottom.
    const int shrunk = mainFrame.height() - listHeight;
    const int mainHeight = shrunk >= kMainWindowMinHeight ? shrunk : kMainWindowMinHeight;
    return {mainHeight, QRect(mainFrame.left(), mainFrame.top() + mainHeight, mainFrame.width(), listHeight)};
}

QSize errorListSnapSize(const QSize& listFrame) {
    return {std::max(listFrame.width(), kErrorListMinWidth),
            std::max(listFrame.height(), kErrorListMinHeight)};
}

bool gSetFocusToNode(DesignTree& tree, QString& sKey) {
    if (sKey.startsWith(QLatin1String("f_"))) {
        const int32_t index = gCALV_lIndexOfKey(sKey);
        const FieldDefinition* field = fieldAt(index);
        // Picture records are looked up under "p_" plus the record index. The rewritten key stays
        // with the caller even if no node is found for it.
        if (field && field->lControl == kPictureControl) sKey = QStringLiteral("p_") + QString::number(index);
    }
    const DesignNode node = tree.find(sKey);
    if (!node) return false;
    tree.setSelected(node);
    tree.setDropHighlight(node);
    tree.ensureVisible(node);
    return true;
}

void frm_ModelessErrors::setTextSources(MessageTextSource messages, LabelSource labels) {
    messageSource() = std::move(messages);
    labelSource() = std::move(labels);
}

frm_ModelessErrors::frm_ModelessErrors(QWidget* mainWindow, DesignTree& tree)
    : QWidget(nullptr, Qt::Tool), mainWindow_(mainWindow), tree_(tree) {
    // Closing therefore also destroys the window, so undock runs from closeEvent and again from
    // the destructor; docked_ makes the second call do nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lines arrive while the main window is at work: the list shows beside it and is activated only
    // when the user is to go through it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    lstErrors_ = new QListWidget(this);
    lstErrors_->setObjectName(QStringLiteral("lstErrors"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The resize rule alone decides how small the window may get.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    lstErrors_->setMinimumSize(0, 0);
    layout->addWidget(lstErrors_);
    // A click on the line that is already current changes no row, so the click is connected as
    // well as the row change, which covers the keyboard. A click on another line runs mLineClicked
    // twice with the same row.
    connect(lstErrors_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { mLineClicked(lstErrors_->row(item)); });
    connect(lstErrors_, &QListWidget::currentRowChanged, this, &frm_ModelessErrors::mLineClicked);
    resize(toPixels(*this, kDesignedWidth), toPixels(*this, kDesignedHeight));
    // Where the title bar adds less than the original's, the designed height is below the smallest
    // one; snapping first keeps the main window's new bottom on the list's top.
    applyResizeRule();
    dock();
}

frm_ModelessErrors::~frm_ModelessErrors() {
    undock();
}

void frm_ModelessErrors::dock() {
    if (mainWindow_) {
        QWidget& main = *mainWindow_;
        // State and height are read before the window is set to normal below, because undock needs
        // the values from before docking.
        miMainWindowState = main.windowState();
        miMainWindowHeight = toTwips(main, main.frameGeometry().height());
        main.setWindowState(main.windowState() &
                            ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        const ErrorListDocking docking =
            dockErrorList(toTwips(main, main.frameGeometry()), toTwips(*this, frameGeometry().height()));
        setOuterSize(main, {toTwips(main, main.frameGeometry().width()), docking.mainHeight});
        // For a window, move places the outer frame while resize sets the inner size; that is why
        // only the size goes through setOuterSize.
        move(toPixels(*this, docking.list.left()), toPixels(*this, docking.list.top()));
        setOuterSize(*this, docking.list.size());
        docked_ = true;
    }
    // The list has just taken the main window's width, which may be below the list's own minimum.
    applyResizeRule();
    if (goFonts) goFonts->SetDefaultFontOnControls(*this);
    const QString caption = QStringLiteral("qzfrm.Mess");
    setWindowTitle(labelSource() ? labelSource()(caption) : caption);
}

void frm_ModelessErrors::undock() {
    if (!docked_) return;
    docked_ = false;
    // A main window that is minimised, maximised or full screen by now keeps that state and gets
    // no height back.
    if (!mainWindow_ || !isNormalState(mainWindow_->windowState())) return;
    // The present width is kept, so a width changed while the list was docked survives; only the
    // height returns. The old state is set last, after the normal size.
    setOuterSize(*mainWindow_,
                 {toTwips(*mainWindow_, mainWindow_->frameGeometry().width()), miMainWindowHeight});
    mainWindow_->setWindowState(miMainWindowState);
}

void frm_ModelessErrors::applyResizeRule() {
    // setOuterSize can lead to resizeEvent, which calls this method again; resizing_ stops that
    // recursion.
    if (resizing_ || !isNormalState(windowState())) return;
    const QSize outer(toTwips(*this, frameGeometry().width()), toTwips(*this, frameGeometry().height()));
    const QSize snapped = errorListSnapSize(outer);
    if (snapped == outer) return;
    resizing_ = true;
    setOuterSize(*this, snapped);
    resizing_ = false;
}

void frm_ModelessErrors::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyResizeRule();
}

void frm_ModelessErrors::closeEvent(QCloseEvent* event) {
    undock();
    event->accept();
}

void frm_ModelessErrors::gbShowModelessMessage(const QString& sMessageCode, const QString& sMsgParam1,
                                               const QString& sMsgParam2, const QString& sMsgParam3,
                                               const QString& sKey) {
    const auto& source = messageSource();
    mAddLine(source ? source(sMessageCode, sMsgParam1, sMsgParam2, sMsgParam3)
                    : unknownMessageText(sMessageCode, sMsgParam1, sMsgParam2, sMsgParam3),
             sKey);
}

void frm_ModelessErrors::mAddLine(const QString& text, const QString& sKey) {
    if (lstErrors_->count() == 0) {
        lstErrors_->clear();
        // This also runs for the first line after mClear, which leaves the window's visibility
        // alone.
        showNormal();
    }
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    lstErrors_->addItem(item);
    const int row = lstErrors_->count() - 1;
    // mClear leaves the old keys in place, so the list is cut as well as grown here: after ten old
    // lines the first new one sets the size to 1. That keeps row numbers and keys in step.
    masNodeKeys.resize(row + 1);
    masNodeKeys[row] = sKey;
}

void frm_ModelessErrors::mClear() {
    lstErrors_->clear();
}

void frm_ModelessErrors::mLineClicked(int row) {
    // Qt reports row -1 when no line is current. The line count is tested too, because keys can
    // outlive their lines after mClear.
    if (row < 0 || row >= masNodeKeys.size() || row >= lstErrors_->count()) return;
    // A copy is passed because gSetFocusToNode may turn the key into a picture key; the stored one
    // stays as it was given.
    QString key = masNodeKeys[row];
    gSetFocusToNode(tree_, key);
}

int frm_ModelessErrors::lineCount() const {
    return lstErrors_->count();
}

QString frm_ModelessErrors::lineText(int row) const {
    const QListWidgetItem* item = lstErrors_->item(row);
    return item ? item->text() : QString();
}

QString frm_ModelessErrors::nodeKeyOfLine(int row) const {
    return row >= 0 && row < masNodeKeys.size() && row < lstErrors_->count() ? masNodeKeys[row] : QString();
}
