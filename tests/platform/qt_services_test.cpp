/*
 * Installs the real Qt services against a temporary configuration folder, writes one machine and
 * one user setting, and checks that each lands in its own ini file and that the other services can
 * be fetched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Services.h"
#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtServices.h"
#include "support/PlatformTesting.h"

// The program's one call at start: every service is there, and the settings live in the
// configuration folder.
TEST(QtServices, InstallsEveryServiceOverTheConfigurationFolder) {
    QTemporaryDir config;
    // Set before the install so that the services find it. The test never makes the calvoro
    // subfolder itself.
    const platformtest::ScopedEnv env("CALVORO_CONFIG_DIR", (config.path() + "/calvoro").toUtf8());
    platform::installQtServices();
    EXPECT_TRUE(platform::machineSettings().setValue("Software\\Zarn\\Calvoro", "LOGGING",
                                                     platform::SettingValue::fromNumber(1)));
    EXPECT_TRUE(platform::userSettings().setValue("Calvoro\\Enums\\Language.2", "lmd.adju", "1", "left"));
    EXPECT_TRUE(QFile::exists(config.path() + "/calvoro/machine.ini"));
    EXPECT_TRUE(QFile::exists(config.path() + "/calvoro/user.ini"));
    EXPECT_NE(dynamic_cast<platform::QtDialogs*>(&platform::dialogs()), nullptr);
    EXPECT_NO_THROW(platform::automationFactory());
    EXPECT_NO_THROW(platform::shell());
    EXPECT_NO_THROW(platform::clipboard());
    // The services are shared by the whole process, so they are reset while the temporary folder
    // still exists.
    platform::resetServices();
}
