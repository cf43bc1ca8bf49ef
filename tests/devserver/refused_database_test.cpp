// A database that the server refuses at its start, by the real calvoro-devserver process: every
// reason to refuse it is found before anything in it changes, so that it is left byte for byte, with
// nothing made beside it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/CreateDemo.h"
#include "engine/Libraries.h"
#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "support/DatabaseFiles.h"

using namespace devserver;

namespace {

// Files that the server could change before it finds what it refuses: an older version that an upgrade
// step would bring up, a file in its rollback journal that it would switch to the log. A server that
// keeps no stamps needs no table of stamps, and serves such a file.
TEST(RefusedDatabase, EveryRefusalComesBeforeTheUpgradeAndTheSwitchToTheLog) {
    struct Case {
        const char* what;
        QString sql;  // run on the demo database
        QStringList options;
        const char* refusal;  // empty: served
    };
    const char* const kLacksStamps = "lacks the table zzstm001, which every database of schema version 1";
    const QString toVersion1 = "DROP TABLE zzstm001; DROP INDEX qxlmd308_sequ; PRAGMA user_version = 1";
    const QString inRollbackJournal = "PRAGMA journal_mode=DELETE; ";
    const QList<Case> cases = {
        {"version 1 in its rollback journal, without the table of stamps",
         inRollbackJournal + toVersion1,
         {},
         kLacksStamps},
        {"version 1 in WAL mode, without the table of stamps", toVersion1, {}, kLacksStamps},
        {"up to date in its rollback journal, without the table of stamps",
         inRollbackJournal + "DROP TABLE zzstm001",
         {},
         kLacksStamps},
        {"version 1 in its rollback journal, without the table of stamps, for a server that keeps none",
         inRollbackJournal + toVersion1,
         {"--no-stamps"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("demo.db");
        createDatabase(path);
        Store(path).execScript(c.sql);
        const QMap<QString, QString> before = testsupport::filesOf(folder.path());
        ASSERT_EQ(before.keys(), QStringList{"demo.db"});

        ServerProcessClient server;
        ASSERT_TRUE(server.start(QStringList{"--db", path, "--headless"} + c.options));
        if (QString(c.refusal).isEmpty()) {
            EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
            ASSERT_TRUE(server.waitForEnd());
            EXPECT_EQ(server.process().exitCode(), kExitOk) << server.process().readAllStandardError().data();
            Store served(path, Store::Access::Read);
            EXPECT_EQ(served.selectValue("PRAGMA user_version")->toInt(), kSchemaVersion);
            EXPECT_FALSE(served.hasTable("zzstm001"));
            continue;
        }
        ASSERT_TRUE(server.waitForEnd());
        const QString said = QString::fromUtf8(server.process().readAllStandardError());
        EXPECT_EQ(server.process().exitCode(), kExitStartFailed) << said.toStdString();
        EXPECT_TRUE(said.contains(path + " " + c.refusal)) << said.toStdString();
        EXPECT_TRUE(said.contains("nothing in it was changed")) << said.toStdString();
        EXPECT_FALSE(said.contains("upgraded")) << said.toStdString();
        EXPECT_EQ(testsupport::filesOf(folder.path()), before);
    }
}

}  // namespace
