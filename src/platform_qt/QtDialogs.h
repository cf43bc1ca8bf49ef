#pragma once
#include <QList>
#include <QMessageBox>

#include "platform/Dialogs.h"

namespace platform {

// What a message-box style number shows: the buttons and their answers in the order shown, the
// icon, the button that Enter presses, and what Esc or the close box answer (0: the box closes
// only through a button, as with Yes/No or Abort/Retry/Ignore). Unknown button sets show OK,
// unknown icons none, and a default button beyond the set falls back to the first.
struct BoxLayout {
    QList<int> answers;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultAnswer = Ok;
    int escapeAnswer = 0;
    bool operator==(const BoxLayout&) const = default;
};
BoxLayout boxLayout(int style);
QString buttonText(int answer);
// The title a box shows: the application's title when the caller gives none.
QString boxTitle(const QString& title);

// Qt's modal boxes, the status bar of the main window (QtServices.h) and the override cursor.
class QtDialogs : public Dialogs {
  public:
    ~QtDialogs() override;
    int messageBox(const QString& prompt, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void setStatusText(int panel, const QString& text) override;
    void setMousePointer(int pointer) override;
    int mousePointer() const override { return pointer_; }

  private:
    int pointer_ = PointerDefault;
    bool overriding_ = false;
};

}  // namespace platform
