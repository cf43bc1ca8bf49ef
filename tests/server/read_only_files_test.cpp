// The files of the database that the server, run as a user who may not write them, names when it
// refuses a save, and the editor's box about them: as many files as there are, whatever the folder's
// name holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "core/mod_Global_State.h"
#include "engine/CreateDemo.h"
#include "engine/ServerProcessClient.h"
#include "platform/ProcessAutomation.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnInterface.h"
#include "support/DatabaseFiles.h"
#include "support/FakePlatform.h"
#include "support/PlatformTesting.h"
#include "support/RealConditions.h"

namespace {

const QString kCommandLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kServerClass = "Software\\Classes\\Zarn.Application";

class ReadOnlyFiles : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gZINT_ResetState();
        gHULM_ResetState();
        platform::install(std::make_unique<platform::ProcessAutomationFactory>());
    }
    void TearDown() override {
        gZINT_ResetState();  // ends the server
        gHULM_ResetState();
        PlatformTest::TearDown();
    }
    // Why the server cannot be started as nobody here, or empty once it can.
    QString serverForNobody() {
        if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty()) return why;
        setpriv_ = QStandardPaths::findExecutable("setpriv");
        env_ = QStandardPaths::findExecutable("env");
        if (setpriv_.isEmpty() || env_.isEmpty()) return "no setpriv and env to start the server as nobody";
        if (const QString why = nobodysTemporary_.emplace().failure(); !why.isEmpty()) return why;
        QString why;
        server_ = testsupport::programForNobody(devserver::ServerProcessClient::programPath(), room_, why);
        return why;
    }
    // The editor's session with a server run as nobody on the database at path, as the class table
    // starts it.
    void connectAsNobody(const QString& path) {
        const QStringList launch = {"TMPDIR=" + nobodysTemporary_->path(),
                                    setpriv_,
                                    "--reuid=65534",
                                    "--regid=65534",
                                    "--clear-groups",
                                    server_,
                                    "--db",
                                    path};
        machine().setValue(kServerClass, "Program", platform::SettingValue::fromText(env_));
        machine().setValue(kServerClass, "TestMode", platform::SettingValue::fromNumber(1));
        for (int i = 0; i < launch.size(); ++i)
            machine().setValue(kServerClass, QString("Argument%1").arg(i + 1),
                               platform::SettingValue::fromText(launch[i]));
        gZINT_SetCommandLine(kCommandLine);
        ASSERT_TRUE(gZINT_Connect());
    }

  private:
    QString setpriv_;
    QString env_;
    QString server_;
    QTemporaryDir room_;
    std::optional<testsupport::FolderForNobody> nobodysTemporary_;
};

// A save refused for the files nobody may not write, in a folder whose name holds " and ": the box
// says "file" for one file and "files" for two, and names each whole.
TEST_F(ReadOnlyFiles, TheBoxCountsTheFilesTheServerNamesWhateverTheFolderIsNamed) {
    struct Case {
        const char* what;
        const char* folder;  // below a folder of nobody's
        QStringList readOnly;
        const char* says;  // "%db" is the database
    };
    const QList<Case> cases = {
        {"one file, in a folder \"a and \" that holds a folder b",
         "a and /b",
         {""},
         "the server's database file is read-only: %db.\r\nNothing was stored, and your changes are still in "
         "this window. Make the file writable, then save again."},
        {"its log and its index, in a folder \"a and b\"",
         "a and b",
         {"-wal", "-shm"},
         "the server's database files are read-only: %db-wal and %db-shm.\r\nNothing was stored, and your "
         "changes are still in this window. Make them writable, then save again."},
    };
    if (const QString why = serverForNobody(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::FolderForNobody nobodys;
        if (!nobodys.failure().isEmpty()) GTEST_SKIP() << nobodys.failure().toStdString();
        const QString folder = nobodys.path() + "/" + c.folder;
        const QString path = folder + "/demo.db";
        ASSERT_TRUE(QDir().mkpath(folder));
        devserver::createDatabase(path);
        if (c.readOnly.contains("-wal")) {
            // A log that holds a write, with its index, as a killed server leaves them.
            ASSERT_EQ(testsupport::leaveWritesInTheLog(path, "UPDATE qxlmd140 SET \"desc\" = 'In the log'"),
                      QString());
        }
        ASSERT_TRUE(testsupport::giveToNobody(nobodys.path()));
        for (const QString& file : c.readOnly) testsupport::setMode(path + file, 0444);

        connectAsNobody(path);
        gHULM_InitBatch();
        dialogs().expectBoxContaining(QString(c.says).replace("%db", path), platform::Ok);
        EXPECT_EQ(gHULM_CommitBatch(), 1);
        dialogs().verifyAllShown();
        gZINT_ResetState();
        gHULM_ResetState();
    }
}

}  // namespace
