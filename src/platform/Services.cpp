/*
 * Keeps the process-wide state behind the platform services: one owned instance per service type,
 * the queue of settings notices and the source of ticks. Start-up code installs the services, and
 * the accessors then hand out references to them. Settings notices told early wait until
 * showHeldSettingsNotices, which needs the dialogs installed first. Nothing here takes a lock
 * around this state.
 */
#include "platform/Services.h"

#include <utility>

#include "platform/Display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>
#include <stdexcept>

namespace platform {
namespace {

// Each T gets its own static pointer, made at first use, so it exists whichever function touches
// it first.
template <typename T>
std::unique_ptr<T>& slot() {
    static std::unique_ptr<T> s;
    return s;
}

template <typename T>
T& get(const char* what) {
    auto& s = slot<T>();
    if (!s) throw std::logic_error(std::string("platform service not installed: ") + what);
    return *s;
}

}  // namespace

MachineSettings& machineSettings() {
    return get<MachineSettings>("machine settings");
}
UserSettings& userSettings() {
    return get<UserSettings>("user settings");
}
Dialogs& dialogs() {
    return get<Dialogs>("dialogs");
}
// Asks without the exception that dialogs() throws when none is installed.
bool dialogsInstalled() {
    return slot<Dialogs>() != nullptr;
}
AutomationFactory& automationFactory() {
    return get<AutomationFactory>("automation");
}
Shell& shell() {
    return get<Shell>("shell");
}
Clipboard& clipboard() {
    return get<Clipboard>("clipboard");
}

// Installing destroys the instance held before, so a reference taken earlier from the accessor
// dangles. A null pointer makes the service count as not installed again.
void install(std::unique_ptr<MachineSettings> s) {
    slot<MachineSettings>() = std::move(s);
}
void install(std::unique_ptr<UserSettings> s) {
    slot<UserSettings>() = std::move(s);
}
void install(std::unique_ptr<Dialogs> d) {
    slot<Dialogs>() = std::move(d);
}
void install(std::unique_ptr<AutomationFactory> f) {
    slot<AutomationFactory>() = std::move(f);
}
void install(std::unique_ptr<Shell> s) {
    slot<Shell>() = std::move(s);
}
void install(std::unique_ptr<Clipboard> c) {
    slot<Clipboard>() = std::move(c);
}

namespace {
bool gSettingsWriteFailed = false;

// told keeps each text until resetServices, so a repeated message is dropped whether it was shown
// or is still held.
struct SettingsNotices {
    bool canShow = false;
    QStringList held;
    QStringList told;
};

SettingsNotices& settingsNotices() {
    static SettingsNotices notices;
    return notices;
}

void showSettingsNotice(const QString& message) {
    dialogs().messageBox(message, BoxStyle::OkOnly | BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}
}  // namespace

// True for one call only, and for none once tellRefusedSettingsFile has set the flag, until
// resetServices clears it.
bool firstFailedSettingsWrite() {
    return !std::exchange(gSettingsWriteFailed, true);
}

namespace {
void tellSettingsNotice(const QString& message) {
    SettingsNotices& notices = settingsNotices();
    if (notices.told.contains(message)) return;
    // Recorded before the box opens, so the same message told while it is up does not open a
    // second one.
    notices.told << message;
    if (notices.canShow)
        showSettingsNotice(message);
    else
        notices.held << message;
}
}  // namespace

void tellRefusedSettingsFile(const QString& message) {
    gSettingsWriteFailed = true;
    tellSettingsNotice(message);
}

void tellUnreadSettingsLines(const QString& message) {
    tellSettingsNotice(message);
}

void showHeldSettingsNotices() {
    SettingsNotices& notices = settingsNotices();
    // Set before the loop, and the list is emptied before it is walked: a notice told while a box
    // is open is shown at once and cannot change the list being walked.
    notices.canShow = true;
    for (const QString& message : std::exchange(notices.held, {})) showSettingsNotice(message);
}

void resetServices() {
    gSettingsWriteFailed = false;
    // This also turns canShow off, so later notices are held again.
    settingsNotices() = {};
    setHeadless(false);
    setPendingExitStatus(0);
    slot<MachineSettings>().reset();
    slot<UserSettings>().reset();
    slot<Dialogs>().reset();
    slot<AutomationFactory>().reset();
    slot<Shell>().reset();
    slot<Clipboard>().reset();
}

QString openFailureText(OpenResult result, const QString& what, const QString& path) {
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    switch (result) {
        case OpenResult::FileMissing:
            // Both values go in with one arg call, so a "%2" inside what is not taken for a
            // placeholder.
            return QStringLiteral("%1 %2 does not exist.").arg(what, shown);
        case OpenResult::NoViewer:
            return QStringLiteral(
                       "%1 is at %2, but no viewer is installed to show it. Install one (the "
                       "desktop's xdg-open), or open the file with a program of your choice.")
                .arg(what, shown);
        case OpenResult::Opened:
            break;
    }
    return {};
}

namespace {
std::function<qint64()>& tickSource() {
    static std::function<qint64()> s;
    return s;
}
}  // namespace

qint64 tickCount() {
    if (tickSource()) return tickSource()();
    // Starts at the first call that finds no source set, so ticks are milliseconds since then,
    // plus one.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0: callers use 0 as "no tick taken yet".
    return clock.elapsed() + 1;
}

// An empty function brings the built-in clock back.
void setTickSource(std::function<qint64()> source) {
    tickSource() = std::move(source);
}

namespace {
// The calvoro folder of an XDG base directory, unless a variable of our own names another.
QString calvoroFolder(const QString& ownVariable, const QString& xdgVariable, const QString& homeDefault) {
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString explicitDir = ownVariable.isEmpty() ? QString() : env.value(ownVariable);
    // Our own variable is used as it stands, while an XDG base gets "/calvoro" added:
    // XDG_CONFIG_HOME=/tmp/c gives /tmp/c/calvoro. A variable set to an empty text counts as
    // unset.
    if (!explicitDir.isEmpty()) return explicitDir;
    QString base = env.value(xdgVariable);
    if (base.isEmpty()) base = QDir::homePath() + homeDefault;
    return base + QStringLiteral("/calvoro");
}
}  // namespace

QString configDir() {
    return calvoroFolder(QStringLiteral("CALVORO_CONFIG_DIR"), QStringLiteral("XDG_CONFIG_HOME"),
                         QStringLiteral("/.config"));
}

QString dataDir() {
    return calvoroFolder(QStringLiteral("CALVORO_DATA_DIR"), QStringLiteral("XDG_DATA_HOME"),
                         QStringLiteral("/.local/share"));
}

}  // namespace platform
