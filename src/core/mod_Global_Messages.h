#pragma once
#include <QString>
#include <functional>

// Message service: maps a kind and number to a message code, fetches its text, fills the
// placeholders and shows it (or writes it to the status bar for kind 4). Returns the user's answer.
// kind: 0 question, 2 warning or information, 3 error, 4 status text.
int gGLOB_ShowMessage(int kind, int code, int buttons, const QString& arg1 = {}, const QString& arg2 = {},
                      const QString& arg3 = {});

// Until the message service with its texts is built, the shown messages go to a handler that
// start-up or tests install; without one, a message answers OK (1).
using MessageHandler = std::function<int(int kind, int code, int buttons, const QString& a1, const QString& a2,
                                         const QString& a3)>;
void gGLOB_SetMessageHandler(MessageHandler handler);
