#pragma once
#include <QString>
#include <functional>

#include "platform/Hooks.h"

// Message service: maps a kind and number to a message code, fetches its text in the user's
// language, fills the placeholders and shows it in a box (or writes it to the status bar). The
// editor holds no message texts of its own, only the codes.
// kind: 0 question, 2 warning or information, 3 error, 4 status text.
// buttons: -1 for the status bar, else the box style (buttons + icon).
// Returns the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No); 0 for a status text or when the status
// bar could not be written. The buttons and default of a question are the caller's: a question whose
// text the server lacks, or could not send, is asked by its code and arguments with those same buttons.
// then, when given, is a sentence after the text of a box: what the user does next.
int gGLOB_ShowMessage(int kind, int code, int buttons, const QString& arg1 = {}, const QString& arg2 = {},
                      const QString& arg3 = {}, const QString& then = {});

// Fills the placeholders of a message text: "%n" and "++" become line breaks, then up to three
// "%s" (each search from the start), or the chain "%1$s", "%2$s", "%3$s", or else ":a1, a2, a3" is
// appended when a1 is not empty.
QString gGLOB_FormatMessage(const QString& text, const QString& arg1, const QString& arg2,
                            const QString& arg3);

// The table value of a warning (kind 2) or error (kind 3) number; empty for a number without one.
QString mGLOB_MessageCode(int kind, int number);

// A status text fetched once, ahead of a stretch in which nothing may call the server (the rows of a
// read whose next block is fetched meanwhile): shown there as often as needed, it never asks the
// server, whatever the text cache holds and whether the server knows the text or not.
class StatusLine {
  public:
    explicit StatusLine(int number);
    // The text in the status bar with a1 filled in, as gGLOB_ShowMessage(4, number, -1, a1) shows it.
    void show(const QString& a1 = {}) const;

  private:
    int number_;
    QString text_;
};

// Tests may take the place of the whole service: while a handler is installed, every message goes
// to it instead, and its answer is returned. An empty handler restores the service.
using MessageHandler = std::function<int(int kind, int code, int buttons, const QString& a1,
                                         const QString& a2, const QString& a3)>;
void gGLOB_SetMessageHandler(MessageHandler handler);

// The texts come from the server, in the user's language. The server layer binds this once at
// start-up (gZGLOB_BindMessageTexts); an empty answer stands for a text the server does not have, or
// could not send (the failed call has been told in its own box).
enum class MessageText {
    Label,     // a caption code (the title of a question)
    Question,  // a question code
    Status,    // "qx" + the code of a status text
    Message,   // "qx" + the code of a warning or error; the code itself when the server lacks it
};
using MessageTextSource = platform::Hook<QString(MessageText kind, const QString& code)>;
MessageTextSource& gGLOB_MessageTexts();

// Forgets the texts fetched in this run (tests: a new run).
void gGLOB_ResetMessageCache();
