#include "platform/ReplyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>

#include "platform/Services.h"

namespace platform {

// While a long call is under way: the user's input is dropped, not kept for later. What a user
// typed or clicked while the editor waited was aimed at a window that could not take it; acting on
// it once the reply is in (a Del asking to delete a field out of nowhere) would be worse than
// losing it. A release whose press came before the call goes through, so that a key or a button
// held when the call began does not stay down for the widget that saw it go down.
class ReplyWait::InputDrop : public QObject {
  public:
    InputDrop() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // Taken here, a key is no shortcut either: the shortcut machinery is not asked.
                event->accept();
                return true;
            case QEvent::KeyPress:
                keyDropped_ = true;
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonDblClick:
            case QEvent::TabletPress:
                buttonDropped_ = true;
                return true;
            case QEvent::KeyRelease:
                return keyDropped_;
            case QEvent::MouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::TabletRelease:
                return buttonDropped_;
            case QEvent::Shortcut:
            case QEvent::MouseMove:
            case QEvent::TabletMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                // The window manager's close button; a window the program closes itself is let be.
                return event->spontaneous();
            default:
                return false;
        }
    }

  private:
    bool keyDropped_ = false;
    bool buttonDropped_ = false;
};

ReplyWait::ReplyWait() {
    clock_.start();
}

ReplyWait::~ReplyWait() {
    if (pointerShown_ && dialogsInstalled()) dialogs().setMousePointer(pointerBefore_);
}

int ReplyWait::nextReadMs() const {
    if (drop_) return kPaintIntervalMs;
    return int(std::max<qint64>(1, kLongWaitMs - clock_.elapsed()));
}

void ReplyWait::between() {
    if (!drop_ && clock_.elapsed() < kLongWaitMs) return;
    if (!drop_) becomeLong();
    QCoreApplication::processEvents();
}

void ReplyWait::finish() {
    if (drop_) QCoreApplication::processEvents();
}

void ReplyWait::becomeLong() {
    drop_ = std::make_unique<InputDrop>();
    if (!dialogsInstalled()) return;
    pointerBefore_ = dialogs().mousePointer();
    if (pointerBefore_ == PointerHourglass) return;
    dialogs().setMousePointer(PointerHourglass);
    pointerShown_ = true;
}

}  // namespace platform
