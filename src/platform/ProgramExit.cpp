#include "platform/ProgramExit.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>
#include <exception>

#include "platform/Automation.h"
#include "platform/Services.h"

namespace platform {
namespace {

std::function<void()>& exitHook() {
    static std::function<void()> hook;
    return hook;
}

// The hook quits the server session, which itself may end the program: the exit under way wins.
void runExitHook() noexcept {
    const auto& hook = exitHook();
    if (!hook) return;
    try {
        hook();
    } catch (const ProgramExit&) {
    } catch (const AutomationError& e) {
        qWarning("calvoro: quitting the server failed: %d %s", e.number, qPrintable(e.description));
    } catch (const std::exception& e) {
        qWarning("calvoro: quitting the server failed: %s", e.what());
    } catch (...) {
        qWarning("calvoro: quitting the server failed");
    }
}

// Outside a running event loop QCoreApplication::exit() would be forgotten; queued, it ends the
// loop as soon as one runs.
void leaveEventLoop(int code) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(code);
        return;
    }
    // Called with no loop running, exit() would make every later loop return at once.
    QMetaObject::invokeMethod(
        app,
        [code] {
            if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
}

// The last line: a fault that no handler caught is shown and the editor goes on, so that the
// user can still save; the details go to stderr as well.
void reportInternalError(const QString& detail) noexcept {
    qCritical("calvoro: Internal Error: %s", qPrintable(detail));
    try {
        dialogs().messageBox(QStringLiteral("Internal Error") + QStringLiteral("\n\n") + detail,
                             BoxStyle::OkOnly + BoxStyle::Critical, QStringLiteral("Calvoro"));
    } catch (...) {
    }
}

}  // namespace

void setExitHook(std::function<void()> hook) {
    exitHook() = std::move(hook);
}

bool runGuarded(const std::function<void()>& slot) {
    try {
        slot();
        return true;
    } catch (const ProgramExit& e) {
        runExitHook();
        leaveEventLoop(e.code);
    } catch (const AutomationError& e) {
        reportInternalError(QStringLiteral("Automation error %1: %2").arg(e.number).arg(e.description));
    } catch (const std::exception& e) {
        reportInternalError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportInternalError(QStringLiteral("unknown exception"));
    }
    return false;
}

}  // namespace platform
