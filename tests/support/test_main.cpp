// The main() of every test program: a QApplication on the offscreen platform, a private configuration
// folder, so test programs can run in parallel without sharing settings files, and a private base
// folder: the folder above the test programs' is the demo's, with its log, tmp and help folders. The
// lower layers' hooks that the editor's start-up binds to the server are bound here as well, and a
// call of a hook that nothing bound fails the test that made it. An in-process server shows the
// session windows linked into the program, where the server executable loads them as a module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "editor/frm_Calvoro.h"
#include "engine/WindowApplication.h"
#include "platform/Hooks.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "support/TestWatch.h"
#include "windows/SessionDialogs.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configDir;
    qputenv("CALVORO_CONFIG_DIR", configDir.path().toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir baseDir;
    gCVR_SetProgramBaseDir(baseDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::watchEveryTest();
    platform::setUnboundHookHandler(
        [](const char* name) { ADD_FAILURE() << "unbound hook called: " << name; });
    gZGLOB_BindMessageTexts();
    devserver::bindSessionWindows([] { return &devserver::windows::linkedWindows(); });
    return RUN_ALL_TESTS();
}
