#pragma once
// The message list: a modeless window docked under the main window that collects the findings of
// the checks before a save, one line each, every line tied to the design-tree node it concerns.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/DesignTree.h"

class QListWidget;

// ---- Docking geometry, in twips ------------------------------------------------------------------

// The twips of one pixel on the widget's screen (1440 to the logical inch); the main window, its
// placement and the message list all convert with it, so that the docking fits on any screen.
double twipsPerPixel(const QWidget& widget);
// Twips per pixel on a screen of 96 dots to the inch.
constexpr int kTwipsPerPixel = 15;
constexpr int kMainWindowMinHeight = 3000;  // the main window never docks shorter than this
constexpr int kErrorListMinHeight = 885;
constexpr int kErrorListMinWidth = 2000;

struct ErrorListDocking {
    int mainHeight = 0;  // the main window's new height; its top, left and width stay
    QRect list;          // where the list goes: the main window's width, right under its new bottom
};
// mainFrame is the main window's outer rectangle in its normal state, listHeight the list's outer height.
ErrorListDocking dockErrorList(const QRect& mainFrame, int listHeight);
// The list's outer size after the resize rule in the normal state.
QSize errorListSnapSize(const QSize& listFrame);

// Selects the node of a key the checks gave, drop-highlights it and scrolls it into view. A field
// key of a picture record becomes its picture key in the caller's variable; a key with no node
// changes nothing (false).
bool gSetFocusToNode(DesignTree& tree, QString& sKey);

// ---- The window ----------------------------------------------------------------------------------

class frm_ModelessErrors : public QWidget {
    Q_OBJECT
  public:
    // Fills a message's placeholders: the code without its package prefix and three arguments.
    using MessageTextSource =
        std::function<QString(const QString& code, const QString& a1, const QString& a2, const QString& a3)>;
    using LabelSource = std::function<QString(const QString& labelCode)>;
    // The server's message and label texts, which start-up installs. Without them a message shows
    // "qx" + its code with its arguments, and the caption its label code, as for unknown texts.
    static void setTextSources(MessageTextSource messages, LabelSource labels);

    // Loading the list docks it under mainWindow, which gives up part of its height; the main
    // window's state and height of this moment come back when the list unloads.
    frm_ModelessErrors(QWidget* mainWindow, DesignTree& tree);
    ~frm_ModelessErrors() override;

    // Adds the text of message "qx" + sMessageCode as the last line, tied to node sKey. The first
    // line after the list was emptied shows it and brings it back from minimised.
    void gbShowModelessMessage(const QString& sMessageCode, const QString& sMsgParam1,
                               const QString& sMsgParam2, const QString& sMsgParam3, const QString& sKey);
    // Adds a line of a text of the editor's own, for a finding that has no server message.
    void mAddLine(const QString& text, const QString& sKey);
    // Empties the lines; the node keys are overwritten as new lines arrive.
    void mClear();
    // The reaction to a click on a line: selects the line's node in the design tree.
    void mLineClicked(int row);

    int lineCount() const;
    QString lineText(int row) const;
    QString nodeKeyOfLine(int row) const;
    QListWidget* lstErrors() const { return lstErrors_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void dock();
    void undock();
    void applyResizeRule();

    QListWidget* lstErrors_ = nullptr;
    QPointer<QWidget> mainWindow_;
    DesignTree& tree_;
    QStringList masNodeKeys;
    Qt::WindowStates miMainWindowState;
    // Kept in 32 bits: a main window taller than 32767 twips (about 2200 pixels) is common today.
    int miMainWindowHeight = 0;
    bool docked_ = false;
    bool resizing_ = false;
};
