#include <QApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "editor/frm_About.h"
#include "editor/frm_Calvoro.h"
#include "platform/Dialogs.h"
#include "platform/Display.h"
#include "platform/ExitCodes.h"
#include "platform/HugePages.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "platform/RuntimeFolder.h"
#include "platform/Services.h"
#include "platform/SettingsFile.h"
#include "platform_qt/PlatformProbe.h"
#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtServices.h"
#include "server/mod_ZarnInterface.h"

namespace {

void report(const QString& line) {
    QTextStream(stderr) << line << Qt::endl;
}

// A run that nobody can answer (no display, or an end-to-end test) must not wait on a box: every
// box gets its default button, every input box is cancelled, and each is written to standard error
// for the record.
class UnattendedDialogs : public platform::QtDialogs {
  public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        const int answer = defaultAnswer(style);
        report(QStringLiteral("box %1 (%2): %3").arg(answer).arg(style).arg(prompt));
        Q_UNUSED(title);
        return answer;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        Q_UNUSED(title);
        Q_UNUSED(defaultText);
        report(QStringLiteral("input cancelled: ") + prompt);
        return QString();
    }

  private:
    static int defaultAnswer(int style) {
        using namespace platform;
        static const QList<QList<int>> answers = {
            {Ok}, {Ok, Cancel}, {Abort, Retry, Ignore}, {Yes, No, Cancel}, {Yes, No}, {Retry, Cancel}};
        const QList<int>& buttons = answers.value(style & 7, answers.front());
        const int chosen = (style & BoxStyle::DefaultButton3)   ? 2
                           : (style & BoxStyle::DefaultButton2) ? 1
                                                                : 0;
        return buttons.value(chosen, buttons.front());
    }
};

// A machine setting lets a run with a display answer its boxes the same way (tests under a display).
bool answersBoxesUnattended() {
    return gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey + QStringLiteral("\\Testing"),
                         QStringLiteral("AnswerBoxes"), QStringLiteral("0")) != 0;
}

// The fixed-column command line is the arguments joined by single blanks.
QString commandLineOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments.join(QLatin1Char(' '));
}

// The displays that the environment names though none of them could be opened, as the user set them
// ("DISPLAY=:59"); empty when none is named.
QString unopenedDisplays() {
    if (!platform::displayNamed()) return QString();
    QStringList named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty()) named << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    }
    return named.join(QStringLiteral(" and "));
}

// A platform that needs no display server, which only Qt can try (a frame buffer, or a name Qt has no
// platform of): when Qt cannot start it, in a sentence that names it and what Qt said, and the
// display is none. Empty when the platform started, or was no such platform.
QString unstartedPlatform(std::unique_ptr<platform::DisplayConnection>& display) {
    if (!display || !display->untried()) return QString();
    const std::optional<QString> why = platform::platformStartFailure();
    if (!why) return QString();
    display.reset();
    return QStringLiteral("Qt could not start the platform that QT_QPA_PLATFORM=%1 names (%2)")
        .arg(qEnvironmentVariable("QT_QPA_PLATFORM").trimmed(), *why);
}

// Without a display only the unattended modes can run, on the offscreen platform; any other start
// says on standard error what it would have shown. A display that is named but cannot be opened
// (no server answers there, or it refuses this program) is none, and so is a platform that Qt could
// not start (unstarted, which an unattended run tells too): Qt would abort on either. Returns the
// exit code when the run ends here.
std::optional<int> refuseWithoutDisplay(const QString& commandLine, const QString& movedRefusal,
                                        const QString& unstarted) {
    if (!movedRefusal.isEmpty()) {
        report(QStringLiteral("calvoro: ") + movedRefusal);
        return kExitCommandLine;
    }
    const QString refusal = gZINT_CommandLineRefusal(commandLine, gREG_DeveloperSwitch());
    if (!refusal.isEmpty()) {
        report(QStringLiteral("calvoro: ") + refusal);
        return kExitCommandLine;
    }
    if (!gGLOB_IsUnattendedMode(gZINT_AccessModeOf(commandLine))) {
        QString refusal = QStringLiteral(
                              "calvoro: there is no display to show the editor's window on; without one only "
                              "the unattended access modes a and i run (column %1 of the command line)")
                              .arg(gZINT_AccessModeColumn(commandLine));
        if (!unstarted.isEmpty())
            refusal += QStringLiteral(". ") + unstarted;
        else if (const QString named = unopenedDisplays(); !named.isEmpty())
            refusal += QStringLiteral(
                           ". %1 names a display that could not be opened: no server answers "
                           "there, or it refused this program (for an X server, XAUTHORITY "
                           "names the file that holds its key)")
                           .arg(named);
        report(refusal);
        return kExitNoDisplay;
    }
    if (!unstarted.isEmpty())
        report(QStringLiteral("calvoro: ") + unstarted +
               QStringLiteral("; the run goes on without a display, on Qt's offscreen platform"));
    platform::chooseOffscreen();
    return std::nullopt;
}

// Qt's offscreen platform, on which a run without a display draws its windows, warns on every
// window that sets its size limits that it cannot pass them on to a window manager. There is none
// to pass them to, so the warning tells nobody anything; every other message goes on as before.
QtMessageHandler gPreviousMessageHandler = nullptr;

void dropOffscreenSizeHintWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    gPreviousMessageHandler(type, context, message);
}

bool isUserAction(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Exceptions must not cross Qt's event loop: every event handler runs under the same guard as the
// window's slots, which ends the program on ProgramExit and reports anything else.
class GuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (isUserAction(event->type())) platform::ini::noteUserAction();
        bool handled = false;
        platform::runGuarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

void quitServer() {
    // The quit ends the program by throwing; here the program is ending already.
    try {
        gZINT_Quit();
    } catch (const platform::ProgramExit&) {
    }
}

QString describe(const std::exception_ptr& fault);

// The editor's run on its application object: the start-up, then the window's events. Whatever ends
// it, the server session is quit while the application still exists.
int runEditor() {
    try {
        frm_Calvoro window;
        window.Form_Load();
        platform::releaseHeapStep();
        // Nobody can use the window: a fault of the editor's, told as one.
        if (platform::headless()) return gCVR_EndRunThatNobodySees();
        const int code = QApplication::exec();
        // A failure that the window did not mend (an unattended save not done) decides the status.
        return code != 0 ? code : platform::pendingExitStatus();
    } catch (const platform::ProgramExit& e) {
        quitServer();
        // An end as asked after a failure that did not stop the run (a dump that failed) keeps its status.
        return e.code != 0 ? e.code : platform::pendingExitStatus();
    } catch (...) {
        report(QStringLiteral("calvoro: ended by an unexpected fault: ") +
               describe(std::current_exception()));
        quitServer();
        return kExitInternalError;
    }
}

int run(int argc, char** argv) {
    const QString commandLine = commandLineOf(argc, argv);
    // The settings are files: they can be read before the application object exists.
    platform::installQtServices();
    // A line whose columns have moved (a blank lost or added, or the shell's split at its blanks) is
    // refused before anything is written or started: read as they stand, its columns would name
    // another form or none, or another access mode. Only the developer switch is read first.
    const QString movedRefusal = gZINT_MovedColumnsRefusal(commandLine, argc - 1, gREG_DeveloperSwitch());
    std::unique_ptr<platform::DisplayConnection> display = platform::openDisplay();
    const QString unstarted = unstartedPlatform(display);
    if (!display)
        if (const std::optional<int> refused = refuseWithoutDisplay(commandLine, movedRefusal, unstarted))
            return *refused;

    platform::ensurePrivateRuntimeFolder();
    gPreviousMessageHandler = qInstallMessageHandler(dropOffscreenSizeHintWarning);
    GuardedApplication app(argc, argv);
    // Qt holds its own connection to the display now.
    display.reset();
    QApplication::setApplicationName(QStringLiteral("Calvoro"));
    QApplication::setApplicationVersion(gCVR_ProgramVersion());
    platform::setHeadless(platform::isInvisiblePlatform(QGuiApplication::platformName()));
    if (platform::headless() || answersBoxesUnattended())
        platform::install(std::make_unique<UnattendedDialogs>());
    // Shown as the window shows a line that names no form, but before the window or its server exist.
    if (!movedRefusal.isEmpty()) {
        platform::dialogs().messageBox(movedRefusal, 0, QString());
        return kExitCommandLine;
    }
    // A settings file refused while the settings were read before the application existed.
    platform::showHeldSettingsNotices();
    gZINT_SetCommandLine(commandLine);
    platform::setExitHook(quitServer);
    // The server starts while the window is built; the editor waits for it only at its first call.
    auto servers = std::make_unique<platform::ProcessAutomationFactory>();
    platform::ProcessAutomationFactory& early = *servers;
    if (gZINT_CommandLineRefusal(commandLine, gREG_DeveloperSwitch()).isEmpty())
        early.startEarly(gsAutomationClass);
    platform::install(std::move(servers));
    const int code = runEditor();
    early.dropEarly();
    return code;
}

QString describe(const std::exception_ptr& fault) {
    try {
        if (fault) std::rethrow_exception(fault);
    } catch (const platform::AutomationError& e) {
        return QStringLiteral("automation error %1 (%2): %3").arg(e.number).arg(e.source, e.description);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("an unexpected fault");
}

[[noreturn]] void terminated() {
    report(QStringLiteral("calvoro: ended by an unexpected fault: ") + describe(std::current_exception()));
    std::_Exit(kExitInternalError);
}

}  // namespace

int main(int argc, char** argv) {
    // The start-up fills the form's records, their texts and the tree, tens of megabytes at once.
    platform::holdHeapOnHugePages();
    std::set_terminate(terminated);
    try {
        return run(argc, argv);
    } catch (...) {
        report(QStringLiteral("calvoro: ended by an unexpected fault: ") +
               describe(std::current_exception()));
        return kExitInternalError;
    }
}
