// A store that the server's database cannot take says what failed, stores nothing and keeps the edits,
// so that the user can mend the cause and save again; and the form's stamp holds 64 bits end to end.
#include <sqlite3.h>

#include <QFile>
#include <functional>
#include <stdexcept>

#include "core/mod_Calvoro_Records_Members.h"
#include "design_fixture.h"
#include "engine/ServerErrors.h"
#include "server/mod_DesignDefinitions_Pairs.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "support/DesignInMemory.h"
#include "support/ImmutableFlag.h"

namespace {

using testsupport::changedMembers;
using testsupport::designInMemory;
using testsupport::setImmutable;

class StoreFailures : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        server = &connectInProcess();
        load();
    }
    void TearDown() override {
        if (immutableFolder) setImmutable(db.dir.path(), false);
        DesignFixture::TearDown();
    }

  public:
    // SQL on the server's own connection, as a fault of the database under it.
    void onServer(const QString& sql) { server->state().store.execScript(sql); }
    // SQL of another program on the database.
    void elsewhere(const QString& sql) const { db.exec(sql); }
    qint64 serverValue(const QString& sql) { return server->state().store.selectValue(sql)->toLongLong(); }
    // The form opened again, with its edit: it takes the stamp the server holds now.
    void reload() {
        load();
        edit();
    }

  protected:
    // The stored design and stamps, read on a connection of the test's own.
    QStringList stored() const {
        QStringList rows;
        devserver::Store store(db.path);
        for (const char* table : {"qxlmd315", "qxlmd301", "qxlmd302", "qxlmd308", "qxlmd316", "zzstm001"}) {
            devserver::Statement select(store, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            while (select.step()) {
                QStringList row{QLatin1String(table)};
                for (int column = 0; column < select.columnCount(); ++column) row << select.text(column);
                rows << row.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // Field 6 moved, and count new fields like it in free slots, chained in after it: a store of some
    // size.
    void edit(int newFields = 0) {
        gaFields[6].iFieldXPos = 44;
        gaFields[6].bChanged = gaFields[6].bChanged301 = true;
        int previous = 6;
        for (int n = 0; n < newFields; ++n) {
            const int index = giNrOfFields + 1;
            if (size_t(index) >= gaFields.size()) gaFields.resize(size_t(index) + 1);
            FieldDefinition f = gaFields[6];
            f.lFieldId = int16_t(index);
            f.nOmod = int16_t(300 + n);
            f.lNextField = gaFields[size_t(previous)].lNextField;
            gaFields[size_t(previous)].lNextField = f.nOmod;
            gaFields[size_t(previous)].bChanged = gaFields[size_t(previous)].bChanged308 = true;
            previous = index;
            f.sFieldName = "tcdem001.copy";
            f.bInDatabase = f.bHas302Record = false;
            f.bTable302Loaded = true;
            f.sDefaultValue = "7";
            f.sNodeKey = gCALV_sFieldKey(index);
            f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = true;
            gaFields[size_t(index)] = f;
            giNrOfFields = int16_t(index);
        }
    }

    // A failed store as the save command makes it, under the save's undo: the store, the abort, and
    // then, as the save ends, the records set back to what they were before it.
    void storeFails() {
        gDD_UndoUnlessStored([] {
            EXPECT_FALSE(gDD_StoreDesignDefinitions());
            EXPECT_EQ(gHULM_AbortTransaction(), 0);
        });
    }

    devserver::Engine* server = nullptr;
    bool immutableFolder = false;

  public:
    std::unique_ptr<devserver::Store> locker;  // another program's connection
    void lock() {
        locker = std::make_unique<devserver::Store>(db.path);
        locker->beginWrite();
    }
};

struct Cause {
    const char* name;
    std::function<void(StoreFailures&)> fail;
    std::function<void(StoreFailures&)> mend;  // none: the case ends with the failure
    const char* box;
    int newFields = 0;
};
void PrintTo(const Cause& c, std::ostream* os) {
    *os << c.name;
}

class StoreFailureCause : public StoreFailures, public ::testing::WithParamInterface<Cause> {};

TEST_P(StoreFailureCause, NamesItsCauseStoresNothingKeepsTheEditsAndTheNextSaveStores) {
    const Cause& cause = GetParam();
    edit(cause.newFields);
    const std::string edited = snapshot();
    cause.fail(*this);
    const QStringList before = stored();
    dialogs().expectBoxContaining(cause.box, platform::Ok);
    storeFails();
    dialogs().verifyAllShown();
    ASSERT_FALSE(dialogs().shown.isEmpty());
    const QString box = dialogs().shown.last().prompt;
    EXPECT_TRUE(box.startsWith("Form tcdem1100m0001 was not saved: ")) << box.toStdString();
    EXPECT_TRUE(box.contains("Nothing was stored, and your changes are still in this window."))
        << box.toStdString();
    EXPECT_FALSE(box.contains("Another editor")) << box.toStdString();
    EXPECT_LT(box.size(), 320) << box.toStdString();
    EXPECT_EQ(snapshot(), edited) << "the edits are still there, to be saved again";
    EXPECT_TRUE(gaFields[6].bChanged301);
    if (!cause.mend) {
        EXPECT_EQ(stored(), before);
        return;
    }
    cause.mend(*this);
    EXPECT_EQ(stored(), before) << "nothing of the failed store is in the database";
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_NE(stored(), before);
    // The new fields' table field is no column of the dictionary: the load tells it. Their order numbers
    // (300 on) stand before the next field's 70: the load tells the numbers the next save gives the
    // fields after them.
    if (cause.newFields > 0) {
        dialogs().expectBoxContaining("tcdem001.copy", platform::Ok);
        dialogs().expectBoxContaining("qxlmd301 sequ 7 omod = 70 becomes 360", platform::Ok);
    }
    load();
    EXPECT_EQ(gaFields[6].iFieldXPos, 44);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StoreFailureCause,
    ::testing::Values(
        // A read-only database file: a handle that SQLite may only read, as it opens a file it cannot
        // write (root writes every file, so the test makes the connection read-only instead).
        Cause{"ReadOnlyFile", [](StoreFailures& t) { t.onServer("PRAGMA query_only = 1"); },
              [](StoreFailures& t) { t.onServer("PRAGMA query_only = 0"); },
              "the server's database file is read-only"},
        // A full disk: the database may grow by no page.
        Cause{"NoSpace",
              [](StoreFailures& t) {
                  t.onServer(
                      QStringLiteral("PRAGMA max_page_count = %1").arg(t.serverValue("PRAGMA page_count")));
              },
              [](StoreFailures& t) { t.onServer("PRAGMA max_page_count = 1073741823"); },
              "the disk of the server's database is full", 60},
        // Another program holds the write lock for longer than the server waits.
        Cause{"Locked", [](StoreFailures& t) { t.lock(); }, [](StoreFailures& t) { t.locker.reset(); },
              "another program held the server's database locked for longer than the server waits"},
        // A design table that lacks a column which the server's dictionary lists.
        Cause{"MissingColumn", [](StoreFailures& t) { t.elsewhere("ALTER TABLE qxlmd301 DROP COLUMN xpos"); },
              nullptr,
              "the server's database lacks the column xpos of the table qxlmd301, which the server uses"},
        // A check of a column refuses the value: the stamp's, which the store moves on from 99.
        Cause{"ValueRefused",
              [](StoreFailures& t) {
                  t.elsewhere(
                      "DROP TABLE zzstm001;"
                      "CREATE TABLE zzstm001 (cpac TEXT NOT NULL, cmod TEXT NOT NULL, cfrm TEXT NOT NULL,"
                      " clan TEXT NOT NULL, vers TEXT NOT NULL, rele TEXT NOT NULL, cust TEXT NOT NULL,"
                      " stmp INTEGER NOT NULL CHECK (stmp < 100),"
                      " PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, stmp),"
                      " UNIQUE (clan, cpac, vers, rele, cust, cmod, cfrm)) STRICT;"
                      "INSERT INTO zzstm001 VALUES ('tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', 99)");
                  t.reload();
              },
              nullptr, "a check of the server's database refused a value"}),
    [](const auto& info) { return std::string(info.param.name); });

// Root writes in a read-only folder: the folder is made immutable instead, where the file system can.
// It is so before the server starts, as a user meets it: the server cannot make the shared-memory
// index of its WAL database there and serves the database read-only; the load reads it all, and a
// store names the folder.
TEST_F(StoreFailures, AFolderItCannotWriteInIsNamed) {
    goZarnObject.reset();
    ASSERT_FALSE(QFile::exists(db.path + "-wal")) << "the server closed its database whole";
    if (!setImmutable(db.dir.path(), true)) GTEST_SKIP() << "the file system keeps no immutable flag";
    immutableFolder = true;
    server = &connectInProcess();
    EXPECT_FALSE(server->state().store.readOnlyCause().isEmpty());
    load();
    ASSERT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
    edit();
    const std::string edited = snapshot();
    const QStringList before = stored();
    ASSERT_FALSE(before.isEmpty());
    dialogs().expectBoxContaining("the server cannot write in the folder of its database file", platform::Ok);
    storeFails();
    dialogs().verifyAllShown();
    const QString box = dialogs().shown.last().prompt;
    EXPECT_TRUE(box.contains("Nothing was stored, and your changes are still in this window."))
        << box.toStdString();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(snapshot(), edited);
    EXPECT_FALSE(QFile::exists(db.path + "-shm"));
    // Mended, and the server started again: the edits store.
    ASSERT_TRUE(setImmutable(db.dir.path(), false));
    immutableFolder = false;
    server = &connectInProcess();
    reload();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_NE(stored(), before);
}

// A store refused at its commit, after a store that committed: the undo leaves every member of every
// record as the save found it (what the committed store settled too), and the save after the mend
// sends the very batches that the refused one sent.
TEST_F(StoreFailures, ARefusedStoreLeavesEveryMemberAsTheSaveFoundItAndTheNextSendsTheSame) {
    const size_t commands = gaSpecificCommands.size();
    ASSERT_GE(commands, 4u);
    edit(1);  // a new field with its default, inserted
    gaSpecificCommands[commands - 1].lLinkId = -1;
    gaSpecificCommands[commands - 1].bChanged = true;  // a form command deleted
    ASSERT_TRUE(gDD_StoreDesignDefinitions());

    // One change of each kind that a store writes.
    edit(1);  // field 6 moved, and a new field with its default
    gaFields[size_t(giNrOfFields)].nOmod = 301;
    FieldDefinition& described = gaFields[2];
    ASSERT_TRUE(described.bTable302Loaded && !described.bHas302Record);
    described.bDefault = true;
    described.sDefaultValue = "Ten";
    described.bChanged = described.bChanged301 = described.bChanged302 = true;  // its first default
    gaFields[14].lFieldId = -1;                                                 // a field deleted
    gaFields[13].lNextField = 0;
    gaFields[13].bChanged = gaFields[13].bChanged308 = true;
    GroupDefinition added = gaGroups[1];  // a new group
    added.Grpi = int16_t(gaGroups.size() + 1);
    added.bInDatabase = false;
    added.bChanged = true;
    gaGroups.push_back(added);
    gaGroups[3].Grpi = -1;  // a group deleted
    gaSpecificCommands[commands - 2].lLinkId = -1;
    gaSpecificCommands[commands - 2].bChanged = true;  // a form command deleted
    gaSpecificCommands[1].lLinkId = 20;
    gaSpecificCommands[1].bChanged = true;  // a form command moved
    const QStringList before = designInMemory();

    server->state().journal.reset();
    onServer("PRAGMA query_only = 1");
    dialogs().expectBoxContaining("the server's database file is read-only", platform::Ok);
    storeFails();
    dialogs().verifyAllShown();
    const QStringList after = designInMemory();
    EXPECT_TRUE(after == before) << changedMembers(after, before).toStdString();
    const QStringList refused = callsTo(*server, "execute.hulm.set");
    ASSERT_FALSE(refused.isEmpty());

    onServer("PRAGMA query_only = 0");
    server->state().journal.reset();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList sent = callsTo(*server, "execute.hulm.set");
    EXPECT_EQ(sent.mid(0, refused.size()), refused);
}

// Once the store has committed, the save keeps what it stored on every way out, also when something
// fails after the commit and before the save's own end. Set back, the records would say again that the
// new field is not on the server and that field 6 still has to be written: the next store would send
// the new field as new once more, which the server refuses.
TEST_F(StoreFailures, ACommittedStoreKeepsWhatItStoredWhenTheSaveFailsAfterTheCommit) {
    edit(1);
    const size_t added = size_t(giNrOfFields);
    const QStringList before = stored();
    EXPECT_THROW(gDD_UndoUnlessStored([] {
                     EXPECT_TRUE(gDD_StoreDesignDefinitions());
                     throw std::runtime_error("a failure after the commit");
                 }),
                 std::runtime_error);
    const QStringList committed = stored();
    ASSERT_NE(committed, before) << "the store committed";
    EXPECT_TRUE(gaFields[added].bInDatabase);
    EXPECT_FALSE(gaFields[added].bChanged);
    EXPECT_FALSE(gaFields[6].bChanged || gaFields[6].bChanged301);
    EXPECT_EQ(gaFields[6].iFieldXPos, 44);

    // The next save sends only what was edited since.
    gaFields[6].iFieldXPos = 45;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList after = stored();
    EXPECT_EQ(after.size(), committed.size()) << "no record written twice";
    EXPECT_FALSE(gaFields[6].bChanged);
}

// Only a stamp that no longer matches is another editor's store.
TEST_F(StoreFailures, AStampThatMovedIsAnotherEditorsStore) {
    db.exec("INSERT INTO zzstm001 VALUES ('tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', 5)");
    edit();
    dialogs().expectBoxContaining("Another editor has stored form tcdem1100m0001 since it was opened here.",
                                  platform::Ok);
    storeFails();
}

// A look-up that meets a lock says so, and a caption that could not be read is no missing label. The
// server's database keeps a write-ahead log, where another program's write transaction keeps no
// look-up from reading; and no program can take the lock that would (the database's exclusive lock, as
// a connection in exclusive locking mode takes it) while the server holds the database open, since
// every connection to a WAL database keeps its shared lock. So the look-up reads through another
// program's write, and the server's answer of a lock is given by a fault.
TEST_F(StoreFailures, ALookUpThatMeetsALockSaysSoAndNoLabelIsMissing) {
    gsUserLanguage = "2";
    failAt("get.label", devserver::FaultKind::Error, QString::number(platform::server_error::kStoreLocked));
    dialogs().expectBoxContaining(
        "The server could not carry out get.label: another program held the "
        "server's database locked",
        platform::Ok);
    messages.clear();
    EXPECT_EQ(gZGLOB_GetLabel("qzmnu.MUp"), "qzmnu.MUp");
    dialogs().verifyAllShown();
    EXPECT_TRUE(messages.isEmpty()) << "no missing label: " << messages.join(", ").toStdString();
    ASSERT_EQ(dialogs().shown.size(), 1);
    EXPECT_LT(dialogs().shown.first().prompt.size(), 320);

    devserver::Store locker(db.path);
    // As another program takes it, beside the store's own way.
    ASSERT_EQ(sqlite3_exec(locker.openedHandle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    locker.execScript("DELETE FROM zzstm001");
    EXPECT_NE(gZGLOB_GetLabel("qzmnu.MUp"), "qzmnu.MUp")
        << "another program's write keeps no look-up from reading";
    EXPECT_EQ(dialogs().shown.size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    sqlite3_exec(locker.openedHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- 64-bit stamps ----------------------------------------------------------------------------------

class FormStamps : public StoreFailures, public ::testing::WithParamInterface<qint64> {};

TEST_P(FormStamps, AStampBeyond32BitsLoadsAndStoresOn) {
    const qint64 stamp = GetParam();
    db.exec(
        QStringLiteral("INSERT INTO zzstm001 VALUES ('tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', %1)")
            .arg(stamp));
    load();
    ASSERT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
    EXPECT_EQ(glFormStamp, stamp);
    edit();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    EXPECT_EQ(glFormStamp, stamp + 1);
    EXPECT_EQ(server->state().store.selectValue("SELECT stmp FROM zzstm001")->toLongLong(), stamp + 1);
    load();
    EXPECT_EQ(glFormStamp, stamp + 1);
    gaFields[6].iFieldXPos = 45;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    EXPECT_TRUE(gDD_StoreDesignDefinitions()) << "and on again";
    EXPECT_EQ(server->state().store.selectValue("SELECT stmp FROM zzstm001")->toLongLong(), stamp + 2);
}

INSTANTIATE_TEST_SUITE_P(Stamps, FormStamps,
                         ::testing::Values(qint64(2147483647), qint64(2147483648), qint64(1) << 53));

// The editor and the server hold one limit. A stamp at it loads, and the save that would pass it is
// refused by the editor before anything is sent; the server refuses such a batch all the same; a stamp
// above it (put there by hand) is named at the load, which opens the form read-only.
TEST_F(StoreFailures, AStampAtTheLimitLoadsButIsNotMovedPastIt) {
    const QString setStamp =
        "INSERT INTO zzstm001 VALUES ('tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', %1)";
    db.exec(setStamp.arg(kMaxFormStamp));
    load();
    ASSERT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
    EXPECT_EQ(glFormStamp, kMaxFormStamp);
    edit();
    const QStringList before = stored();
    const qint64 callsBefore = qint64(gZINT_CallCount());
    dialogs().expectBoxContaining(QStringLiteral("Form tcdem1100m0001 was not saved: its stamp on the server "
                                                 "has reached %1, the highest a form can have")
                                      .arg(kMaxFormStamp),
                                  platform::Ok);
    const StoreResult result = gDD_StoreDesignDefinitions();
    dialogs().verifyAllShown();
    EXPECT_FALSE(result.done());
    EXPECT_TRUE(result.told());
    EXPECT_EQ(qint64(gZINT_CallCount()), callsBefore) << "nothing was sent";
    EXPECT_EQ(stored(), before);

    // A client that sends the stamp past the limit all the same.
    const qint32 set = gHULM_OpenObjectSet("zzstm001");
    gHULM_InitBatch();
    ASSERT_TRUE(gHULM_AddUpdate(set,
                                RecordPairs::continuing(gsKeyPrefix).number("stmp", kMaxFormStamp).result(),
                                RecordPairs().number("stmp", kMaxFormStamp + 1).result()));
    dialogs().expectBoxContaining("its stamp on the server has reached", platform::Ok);
    EXPECT_EQ(gHULM_CommitBatch(), 1);
    dialogs().verifyAllShown();
    gHULM_AbortTransaction();
    EXPECT_EQ(stored(), before);

    // Stored above the limit, and answered past what 64 bits hold.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        db.exec("DELETE FROM zzstm001");
        db.exec(setStamp.arg(kMaxFormStamp + 1));
        if (!stored)
            control(devserver::control::addFault("get.form.stamp", 1, devserver::FaultKind::ReturnValue,
                                                 "99999999999999999999"));
        dialogs().expectBoxContaining(
            QStringLiteral("the form's stamp on the server is above %1, the highest a "
                           "form can have, so no save set it")
                .arg(kMaxFormStamp),
            platform::Ok);
        load();
        dialogs().verifyAllShown();
        EXPECT_TRUE(gbDefinitionsIncomplete);
    }
}

}  // namespace

namespace {

// A design table that lacks a column the dictionary lists fails the load in a box of a few words that
// names the cause, never the call's whole text.
class LoadOfADamagedTable : public DesignFixture {};

TEST_F(LoadOfADamagedTable, ATableLackingAColumnIsToldInAFewWords) {
    connectInProcess();
    db.exec("ALTER TABLE qxlmd301 DROP COLUMN xpos");
    dialogs()
        .expectBoxContaining(
            "The server could not carry out am_query_fetch: the server's database lacks the column xpos of "
            "the "
            "table qxlmd301",
            platform::Ok)
        .expectBoxContaining(
            "am_query_fetch (server error 9010: qxlmd301.xpos while reading qxlmd301, qxlmd308)",
            platform::Ok);
    load();
    dialogs().verifyAllShown();
    EXPECT_TRUE(gbDefinitionsIncomplete);
    for (const fake::ShownBox& box : dialogs().shown)
        EXPECT_LT(box.prompt.size(), 320) << box.prompt.toStdString();
}

}  // namespace
