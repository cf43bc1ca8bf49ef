#include "platform/Services.h"

#include <QProcessEnvironment>
#include <QDir>
#include <stdexcept>

namespace platform {
namespace {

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

MachineSettings& machineSettings() { return get<MachineSettings>("machine settings"); }
UserSettings& userSettings() { return get<UserSettings>("user settings"); }
Dialogs& dialogs() { return get<Dialogs>("dialogs"); }
AutomationFactory& automationFactory() { return get<AutomationFactory>("automation"); }
Shell& shell() { return get<Shell>("shell"); }
Clipboard& clipboard() { return get<Clipboard>("clipboard"); }

void install(std::unique_ptr<MachineSettings> s) { slot<MachineSettings>() = std::move(s); }
void install(std::unique_ptr<UserSettings> s) { slot<UserSettings>() = std::move(s); }
void install(std::unique_ptr<Dialogs> d) { slot<Dialogs>() = std::move(d); }
void install(std::unique_ptr<AutomationFactory> f) { slot<AutomationFactory>() = std::move(f); }
void install(std::unique_ptr<Shell> s) { slot<Shell>() = std::move(s); }
void install(std::unique_ptr<Clipboard> c) { slot<Clipboard>() = std::move(c); }

void resetServices() {
    slot<MachineSettings>().reset();
    slot<UserSettings>().reset();
    slot<Dialogs>().reset();
    slot<AutomationFactory>().reset();
    slot<Shell>().reset();
    slot<Clipboard>().reset();
}

QString configDir() {
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString explicitDir = env.value(QStringLiteral("CALVORO_CONFIG_DIR"));
    if (!explicitDir.isEmpty()) return explicitDir;
    QString base = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/calvoro");
}

}  // namespace platform
