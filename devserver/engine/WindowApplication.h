#pragma once
#include <functional>

// The server answers calls on a plain QCoreApplication: a widget application costs its start-up
// (the display connection, fonts, styles) and only a session window needs one. The first window
// asks for it through this hook, which the server's start-up binds to swap its application object;
// an engine that runs inside a widget application already (the editor's tests) needs no swap.
namespace devserver {

void bindWindowApplication(std::function<void()> makeWidgetApplication);
// Makes sure a widget application runs before a window is built; an unbound hook is an error.
void ensureWindowApplication();

}  // namespace devserver
