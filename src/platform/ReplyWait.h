#pragma once
// The editor's side of a wait for a server's reply: what the user sees and what becomes of the user's
// input while the editor waits. The pipe itself is ProcessAutomation's.
#include <QElapsedTimer>
#include <QtGlobal>
#include <memory>

#include "platform/Dialogs.h"

namespace platform {

// A reply that takes longer than kLongWaitMs turns the wait into a long one: from then on the windows
// repaint and timers run, the mouse pointer is the hourglass (where the program has a dialogs service),
// and the user's input (keys, clicks, the wheel, shortcuts, drops, closing a window) is dropped until
// the reply is in, so that nothing typed meanwhile acts on the editor afterwards.
constexpr int kLongWaitMs = 150;

// One call's wait for its reply. Short waits only block; once the call has taken kLongWaitMs the
// wait shows itself and keeps the windows painted between reads.
class ReplyWait {
  public:
    ReplyWait();
    ~ReplyWait();
    ReplyWait(const ReplyWait&) = delete;
    ReplyWait& operator=(const ReplyWait&) = delete;

    // How long the next blocking read may take before the windows get their turn.
    int nextReadMs() const;
    // Between two reads: nothing while the wait is short; the windows' events once it is long.
    void between();
    // The reply is in: what arrived since the last round of events is dropped too, before the
    // caller goes on.
    void finish();

  private:
    class InputDrop;
    static constexpr int kPaintIntervalMs = 30;

    void becomeLong();

    QElapsedTimer clock_;
    std::unique_ptr<InputDrop> drop_;
    int pointerBefore_ = PointerDefault;
    bool pointerShown_ = false;
};

}  // namespace platform
