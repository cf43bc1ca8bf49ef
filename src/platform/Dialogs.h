#pragma once
#include <QString>

namespace platform {

// Message-box answers and styles, numbered as the server's developers know them.
enum BoxAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
namespace BoxStyle {
constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
}  // namespace BoxStyle

// Mouse pointers the editor sets application-wide.
constexpr int PointerDefault = 0;
constexpr int PointerHourglass = 11;

// Every modal question, input and status text goes through here, so that tests can script the
// answers and fail on any box they did not expect.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // style = buttons + icon + default button; an empty title shows the application's title.
    virtual int messageBox(const QString& prompt, int style, const QString& title) = 0;
    // Empty text when the user cancels.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setMousePointer(int pointer) = 0;
    virtual int mousePointer() const = 0;
};

}  // namespace platform
