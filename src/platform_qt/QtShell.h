#pragma once
#include "platform/Services.h"

namespace platform {

// Opens files in the desktop's viewer for their kind. The desktop viewer cannot be sent to a
// topic: the help file opens at its start, whatever the command and context id.
class QtShell : public Shell {
  public:
    OpenResult showHelp(const QString& helpFile, int command, int contextId) override;
    // A path of an existing regular file; it is handed over as a file URL, never run as a command.
    OpenResult openFile(const QString& path) override;
};

class QtClipboard : public Clipboard {
  public:
    QString text() const override;
    void setText(const QString& text) override;
};

}  // namespace platform
