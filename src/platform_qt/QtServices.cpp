/*
 * Creates the services and hands each one to install, giving the two settings stores their file
 * paths in the configuration folder, and supplies the platform's general font.
 */
#include "platform_qt/QtServices.h"

#include <QDir>
#include <QFontDatabase>

#include "platform/IniSettings.h"
#include "platform/ProcessAutomation.h"
#include "platform/Services.h"
#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtShell.h"

namespace platform {

void installQtServices() {
    const QDir config(configDir());
    install(std::make_unique<IniMachineSettings>(config.filePath(QStringLiteral("machine.ini"))));
    install(std::make_unique<IniUserSettings>(config.filePath(QStringLiteral("user.ini"))));
    install(std::make_unique<QtDialogs>());
    install(std::make_unique<ProcessAutomationFactory>());
    install(std::make_unique<QtShell>());
    install(std::make_unique<QtClipboard>());
}

// Nothing is kept here: each call asks Qt again.
QFont defaultFont() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

}  // namespace platform
