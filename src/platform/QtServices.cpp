/*
 * Installs the concrete services that other code reaches through calls such as dialogs(), with
 * both settings files kept in the one folder configDir() gives.
 */
#include "platform/QtServices.h"

#include <QDir>

#include "platform/IniSettings.h"
#include "platform/ProcessAutomation.h"
#include "platform/QtDialogs.h"
#include "platform/QtShell.h"
#include "platform/Services.h"

namespace platform {

void installQtServices() {
    const QDir config(configDir());
    install(std::make_unique<IniMachineSettings>(config.filePath(QStringLiteral("machine.ini"))));
    install(std::make_unique<IniUserSettings>(config.filePath(QStringLiteral("user.ini"))));
    install(std::make_unique<QtDialogs>());
    // Starts no server yet: that waits for startEarly() or create().
    install(std::make_unique<ProcessAutomationFactory>());
    install(std::make_unique<QtShell>());
    install(std::make_unique<QtClipboard>());
}

}  // namespace platform
