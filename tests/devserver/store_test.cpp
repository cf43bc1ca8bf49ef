#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

#include "engine/Batch.h"
#include "engine/CallText.h"
#include "engine/Engine.h"
#include "engine/Libraries.h"
#include "engine/ServerProcess.h"
#include "engine/ServerProcessClient.h"
#include "engine/Store.h"
#include "platform/AutomationWire.h"
#include "support/ImmutableFlag.h"
#include "support/RealConditions.h"

using devserver::createDatabase;
using devserver::Statement;
using devserver::Store;
using devserver::StoreError;

namespace {

class StoreTest : public ::testing::Test {
  protected:
    void writeFile(const QString& name, const QByteArray& text) const {
        QFile file(QDir(seedDir()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString seedDir() const { return dir.filePath("seed"); }
    QString dbPath() const { return dir.filePath("server.db"); }

    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath("seed")); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(StoreTest, CreatesTheDatabaseFromSeedFilesInNameOrder) {
    // "10_..." sorts before "a_..." and "b_...": the later files rely on the table it creates.
    writeFile("b_second.sql", "INSERT INTO steps(name) VALUES ('b');");
    writeFile("10_schema.sql", "CREATE TABLE steps(n INTEGER PRIMARY KEY, name TEXT);");
    writeFile("a_first.sql", "INSERT INTO steps(name) VALUES ('a'); INSERT INTO steps(name) VALUES ('a2');");
    writeFile("notes.txt", "not SQL");
    createDatabase(dbPath(), seedDir());

    Store store(dbPath());
    Statement rows(store, "SELECT name FROM steps ORDER BY n");
    QStringList names;
    while (rows.step()) names << rows.text(0);
    EXPECT_EQ(names, (QStringList{"a", "a2", "b"}));
}

TEST_F(StoreTest, FailedSeedLeavesNoFile) {
    writeFile("1.sql", "CREATE TABLE t(x);");
    writeFile("2.sql", "INSERT INTO no_such_table VALUES (1);");
    try {
        createDatabase(dbPath(), seedDir());
        ADD_FAILURE() << "created";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text.contains("2.sql")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(dbPath()));
    EXPECT_FALSE(QFile::exists(dbPath() + "-journal"));
    // Nor the file it was built in, nor its log, shared memory or journal.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
}

TEST_F(StoreTest, RefusesToOverwriteAndNeedsSeedFiles) {
    EXPECT_THROW(createDatabase(dbPath(), seedDir()), StoreError);  // no *.sql at all
    EXPECT_FALSE(QFile::exists(dbPath()));

    writeFile("1.sql", "CREATE TABLE t(x);");
    QFile existing(dbPath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    EXPECT_THROW(createDatabase(dbPath(), seedDir()), StoreError);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep me");
}

TEST_F(StoreTest, OpeningNeedsAnExistingDatabase) {
    EXPECT_THROW(Store{dbPath()}, StoreError);
    EXPECT_FALSE(QFile::exists(dbPath()));  // opening never creates
    EXPECT_THROW(Store{dir.path()}, StoreError);
    QFile text(dbPath());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    try {
        Store store(dbPath());
        ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text.contains(dbPath()));
    }
}

TEST_F(StoreTest, ValuesAreBoundNeverPastedIntoSql) {
    writeFile("1.sql", "CREATE TABLE t(k TEXT PRIMARY KEY, n INTEGER, r REAL, b BLOB, z);");
    createDatabase(dbPath(), seedDir());
    Store store(dbPath());
    const QString hostile = QString::fromUtf8("x'); DROP TABLE t; -- \"\xc3\xa9\x01");
    EXPECT_EQ(store.exec("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)",
                         {hostile, qint64(1) << 40, 2.5, QByteArray("\0\1", 2), QVariant()}),
              1);
    ASSERT_TRUE(store.hasTable("t"));
    Statement row(store, "SELECT k, n, r, b, z FROM t WHERE k = ?1");
    row.bind(1, hostile);
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), hostile);
    EXPECT_EQ(row.integer(1), qint64(1) << 40);
    EXPECT_EQ(row.value(2), QVariant(2.5));
    EXPECT_EQ(row.value(3), QVariant(QByteArray("\0\1", 2)));
    EXPECT_TRUE(row.isNull(4));
    EXPECT_FALSE(row.step());
    EXPECT_FALSE(store.selectValue("SELECT k FROM t WHERE k = ?1", {"x"}).has_value());
    EXPECT_THROW(store.exec("INSERT INTO t(k) VALUES (?1)", {hostile}), StoreError);  // duplicate key
    EXPECT_THROW(Statement(store, "SELECT nothing FROM nowhere"), StoreError);
}

// A text is bound as it is whatever its characters, an empty one as a text, each position keeping its
// own while others are bound after it and while the statement is rewound; reset lets them go. Read
// back into one text that keeps its room, every text comes whole, and a number or NULL as SQLite's
// text of it.
TEST_F(StoreTest, TextsAreBoundAndReadAsTheyAre) {
    writeFile("1.sql", "CREATE TABLE t(k, a, b);");
    createDatabase(dbPath(), seedDir());
    Store store(dbPath());
    const QStringList texts = {"a longer plain text", "", "Größe", "\U0001D11E\"x", "short"};
    Statement insert(store, "INSERT INTO t VALUES (?1, ?2, ?3)");
    insert.bindText(1, u"kept");
    for (const QString& text : texts) {
        insert.rewind();
        insert.bindText(3, text).bindText(2, text);
        EXPECT_FALSE(insert.step());
    }
    insert.reset();
    EXPECT_FALSE(insert.step());

    Statement select(store, "SELECT k, a, b, typeof(a) FROM t ORDER BY rowid");
    QString read;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(select.step());
        select.readText(0, read);
        EXPECT_EQ(read, "kept");
        select.readText(1, read);
        EXPECT_EQ(read, text);
        select.readText(2, read);
        EXPECT_EQ(read, text);
        EXPECT_EQ(select.text(3), "text");
    }
    ASSERT_TRUE(select.step());
    EXPECT_TRUE(select.isNull(0) && select.isNull(1) && select.isNull(2));

    Statement values(store, "SELECT -9007199254740993, 42, 2.5, NULL");
    ASSERT_TRUE(values.step());
    for (const auto& [column, text] : {std::pair{0, "-9007199254740993"}, {1, "42"}, {2, "2.5"}, {3, ""}}) {
        values.readText(column, read);
        EXPECT_EQ(read, QLatin1String(text)) << column;
    }
}

namespace {

// Every table of the database with its rows, each row's columns as one text.
QMap<QString, QStringList> everyRow(const QString& path) {
    QMap<QString, QStringList> rows;
    Store store(path);
    Statement tables(store, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
        const QString table = tables.text(0);
        Statement select(store, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        QStringList& kept = rows[table];
        while (select.step()) {
            QStringList row;
            for (int column = 0; column < select.columnCount(); ++column)
                row << select.value(column).toString();
            kept << row.join(QLatin1Char('|'));
        }
    }
    return rows;
}

bool hasIndex(const QString& path, const QString& name) {
    return Store(path)
        .selectValue("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", {name})
        .has_value();
}

qint64 schemaVersion(const QString& path) {
    return Store(path).selectValue("PRAGMA user_version")->toLongLong();
}

}  // namespace

// A demo database made before the server kept form stamps is brought up to date where it lies, with
// every row it holds; one of a newer server is refused.
TEST_F(StoreTest, AnOlderDatabaseIsUpgradedInPlaceKeepingEveryRow) {
    createDatabase(dbPath());
    EXPECT_EQ(schemaVersion(dbPath()), devserver::kSchemaVersion);
    Store(dbPath()).execScript("DROP TABLE zzstm001; DROP INDEX qxlmd308_sequ; PRAGMA user_version = 0");
    const QMap<QString, QStringList> before = everyRow(dbPath());
    ASSERT_FALSE(before.contains("zzstm001"));
    ASSERT_GT(before.value("qxlmd301").size(), 20);

    devserver::checkDatabase(dbPath());
    EXPECT_EQ(schemaVersion(dbPath()), devserver::kSchemaVersion);
    QMap<QString, QStringList> after = everyRow(dbPath());
    EXPECT_EQ(after.take("zzstm001"), QStringList{}) << "the table of stamps, empty";
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hasIndex(dbPath(), "qxlmd308_sequ"));
    {
        Store store(dbPath());
        EXPECT_EQ(devserver::upgradeSchema(store), QStringList{}) << "once up to date, nothing more";
        // The table as the seed makes it: the stamp is a 64-bit number.
        store.execScript("INSERT INTO zzstm001 VALUES ('tc','dem','f','2','7.0','b','dev',9007199254740992)");
    }

    // A database of the stamps' version that does not say so yet takes its version only.
    Store(dbPath()).execScript("PRAGMA user_version = 0");
    {
        Store store(dbPath());
        EXPECT_EQ(devserver::upgradeSchema(store),
                  (QStringList{"it had what version 1 adds", "it had what version 2 adds"}));
    }
    EXPECT_EQ(everyRow(dbPath()).value("zzstm001").size(), 1);

    // A database of the stamps' version gains the index of the field join, with every row.
    Store(dbPath()).execScript("DROP INDEX qxlmd308_sequ; PRAGMA user_version = 1");
    const QMap<QString, QStringList> stamped = everyRow(dbPath());
    testing::internal::CaptureStderr();
    devserver::checkDatabase(dbPath());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("added the index qxlmd308_sequ"), std::string::npos) << said;
    EXPECT_TRUE(hasIndex(dbPath(), "qxlmd308_sequ"));
    EXPECT_EQ(schemaVersion(dbPath()), devserver::kSchemaVersion);
    EXPECT_EQ(everyRow(dbPath()), stamped);

    Store(dbPath()).execScript("PRAGMA user_version = 99");
    try {
        devserver::checkDatabase(dbPath());
        ADD_FAILURE() << "a database of a newer server was taken";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text.contains("schema version 99")) << e.what();
    }
}

// A database in a folder the server cannot write in is served read-only, as a whole: with no log
// beside it, where SQLite cannot make its shared memory either, and with the log and shared memory
// another program left there, whose rows are read. Every write fails as the folder's, and the server
// says once why it serves the database read-only.
TEST_F(StoreTest, ADatabaseInAFolderItCannotWriteInIsServedReadOnly) {
    writeFile("1.sql", "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    createDatabase(dbPath(), seedDir());
    struct Mend {
        QString folder;
        ~Mend() { testsupport::setImmutable(folder, false); }
    } mend{dir.path()};
    const auto servedReadOnly = [&](int rows) {
        Store store(dbPath());
        EXPECT_TRUE(store.readOnlyCause().contains("cannot be written in"))
            << store.readOnlyCause().toStdString();
        EXPECT_EQ(store.selectValue("SELECT count(*) FROM t")->toInt(), rows);
        try {
            store.execScript("INSERT INTO t VALUES (3)");
            ADD_FAILURE() << "a write in a read-only folder was taken";
        } catch (const StoreError& e) {
            EXPECT_EQ(devserver::storeFailureOf(e), devserver::StoreFailure::ReadOnlyFolder) << e.what();
        }
        testing::internal::CaptureStderr();
        devserver::upgradeAndReport(store);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("read-only, since its folder"), std::string::npos) << said;
    };

    ASSERT_FALSE(QFile::exists(dbPath() + "-wal"));
    if (!testsupport::setImmutable(dir.path(), true))
        GTEST_SKIP() << "the file system keeps no immutable flag";
    servedReadOnly(1);
    EXPECT_FALSE(QFile::exists(dbPath() + "-shm"));

    ASSERT_TRUE(testsupport::setImmutable(dir.path(), false));
    Store writer(dbPath());
    writer.execScript("PRAGMA wal_autocheckpoint = 0; INSERT INTO t VALUES (2)");
    ASSERT_TRUE(QFile::exists(dbPath() + "-wal"));
    ASSERT_TRUE(testsupport::setImmutable(dir.path(), true));
    servedReadOnly(2);
}

namespace {

// Every file of a folder with its size and a hash of its bytes.
QMap<QString, QString> filesOf(const QString& folder) {
    QMap<QString, QString> files;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        files[name] =
            file.open(QIODevice::ReadOnly)
                ? QStringLiteral("%1 bytes, %2")
                      .arg(file.size())
                      .arg(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                : QStringLiteral("unreadable");
    }
    return files;
}

void makeEmptyFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

// A file that is not the server's own, or of a version it cannot serve, is refused with the reason and
// left as it was, to the byte: no switch to the log, no table of stamps, nothing made beside it.
TEST_F(StoreTest, AFileItRefusesIsLeftByteForByte) {
    struct Case {
        const char* what;
        QString sql;  // run on a new file, or on the demo database when it starts with "demo:"
        const char* reason;
    };
    const QList<Case> cases = {
        {"another program's database", "CREATE TABLE t(x); INSERT INTO t VALUES (1)", "lacks the table"},
        {"another program's database in WAL mode",
         "PRAGMA journal_mode=WAL; CREATE TABLE qxlmd315(x); INSERT INTO qxlmd315 VALUES (1)",
         "lacks the table"},
        {"a newer server's database", "demo:PRAGMA journal_mode=DELETE; PRAGMA user_version = 3",
         "schema version 3, which a newer server made"},
        {"a database of a negative version", "demo:PRAGMA journal_mode=DELETE; PRAGMA user_version = -1",
         "schema version -1, which no server of this kind makes"},
        {"an older version that is another program's", "PRAGMA user_version = 0; CREATE TABLE qxlmd301(x)",
         "lacks the table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("other.db");
        if (c.sql.startsWith("demo:")) {
            createDatabase(path);
            Store(path).execScript(c.sql.mid(5));
        } else {
            makeEmptyFile(path);
            Store(path).execScript(c.sql);
        }
        const QMap<QString, QString> before = filesOf(folder.path());
        ASSERT_EQ(before.keys(), QStringList{"other.db"});
        try {
            devserver::checkDatabase(path);
            ADD_FAILURE() << "taken";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.text.contains(c.reason)) << e.what();
        }
        EXPECT_EQ(filesOf(folder.path()), before);
    }
}

namespace {

// The call of an editor's save that stores one group of a test form, in the object set set.
QString storeGroupCall(int set, int grpi) {
    const QString key =
        "\"cpac\", \"tc\", \"cmod\", \"dem\", \"cfrm\", \"9999m0001\", \"clan\", \"2\", "
        "\"vers\", \"7.0 \", \"rele\", \"b \", \"cust\", \"dev \"";
    const QString group = QStringLiteral(", \"grpi\", %1, \"labl\", \"stored\"").arg(grpi);
    const auto number = [](qsizetype n) { return QStringLiteral("%1").arg(n, 3, 10, QChar('0')); };
    const QString batch =
        "f" + number(key.size()) + "000000" + key + "I" + number(group.size()) + "000" + number(set) + group;
    return "execute.hulm.set(" + devserver::quoteText(batch) + ",1,0)";
}

// The server as the editor meets it at the start and afterwards, driven by its own calls: the groups
// of a test form read by a query, a group stored by a batch.
class Server {
  public:
    explicit Server(const QString& path) : mPath(path) {
        devserver::checkDatabase(path);
        mEngine = std::make_unique<devserver::Engine>(path, devserver::ServerOptions{.headless = true});
        mSet = call(devserver::library::kSamMain, "am_open_object_set(\"qxlmd315\")").toInt();
    }
    QString call(const QString& library, const QString& text) {
        return mEngine->execute(library, text).returnValue;
    }
    // The number of groups a query reads, or a negative answer.
    int groups() {
        const QString query = call(
            devserver::library::kSamMain,
            QStringLiteral("am_define_full_query(%1,\"qxlmd315.grpi\",\"qxlmd315\",\"\",\"\")").arg(mSet));
        const int count =
            call(devserver::library::kSamMain, QStringLiteral("am_query_fetch(%1,%2,1,999,0,%3)")
                                                   .arg(mSet)
                                                   .arg(query)
                                                   .arg(devserver::quoteText(QString(999 * 8, ' '))))
                .toInt();
        call(devserver::library::kSamMain, QStringLiteral("am_query_close(%1,%2)").arg(mSet).arg(query));
        return count;
    }
    // Stores a group of a test form as an editor's save does; the batch's answer.
    QString storeGroup(int grpi) {
        const QString answer = call(devserver::library::kExtInt, storeGroupCall(mSet, grpi));
        if (answer != "0") call(devserver::library::kSamMain, "am_abort_transaction()");
        return answer;
    }

  private:
    QString mPath;
    std::unique_ptr<devserver::Engine> mEngine;
    int mSet = 0;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A database the server can read but not write is served read-only from the start, as the user who
// runs the server meets it: the form is read, a save is refused for its cause and changes nothing.
// Once the cause is mended during the run, the next save stores, and the reads see it.
TEST(ReadOnlyDatabase, IsReadRefusesASaveForItsCauseAndStoresOnceMended) {
    struct Case {
        const char* what;
        bool fullDisk;
        mode_t folderMode, fileMode;
        int refused;        // the batch's answer before the mend
        const char* cause;  // what the server says at its start
        std::function<void(const QString& folder, const QString& path)> mend;
    };
    const auto makeWritable = [](const QString& folder, const QString& path) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(path).constData(), 0644);
    };
    const QList<Case> cases = {
        {"a folder that cannot be written in", false, 0555, 0644, devserver::kBatchReadOnlyFolder,
         "since its folder", makeWritable},
        {"a folder and file that cannot be written", false, 0555, 0444, devserver::kBatchReadOnlyFolder,
         "since its folder", makeWritable},
        {"a file that cannot be written", false, 0755, 0444, devserver::kBatchReadOnlyFile,
         "cannot be written: a save", makeWritable},
        {"a full disk", true, 0777, 0644, devserver::kBatchNoSpace, "is full", {}},
    };
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temporary;
        std::optional<testsupport::SmallFileSystem> disk;
        if (c.fullDisk) {
            disk.emplace(8 << 20);
            if (!disk->skipped().isEmpty()) {
                std::printf("skipped the case of %s: %s\n", c.what, qUtf8Printable(disk->skipped()));
                continue;
            }
        }
        const QString folder = disk ? disk->path() + "/data" : temporary.filePath("data");
        const QString path = folder + "/demo.db";
        ASSERT_TRUE(QDir().mkpath(folder));
        createDatabase(path);
        ASSERT_TRUE(testsupport::giveToNobody(folder));
        ::chmod(QFile::encodeName(temporary.path()).constData(), 0755);
        ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        ::chmod(QFile::encodeName(path).constData(), c.fileMode);
        if (disk) {
            ASSERT_TRUE(disk->fill());
        }
        const QByteArray before = bytesOf(path);

        const testsupport::AsNobody ran = testsupport::runAsNobody(folder, [&]() -> QString {
            QStringList failed;
            testing::internal::CaptureStderr();
            Server server(path);
            const std::string said = testing::internal::GetCapturedStderr();
            if (said.find(c.cause) == std::string::npos || said.find("read-only") == std::string::npos)
                failed << "the start said: " + QString::fromStdString(said);
            const int groups = server.groups();
            if (groups < 1) failed << QStringLiteral("the form was not read: %1").arg(groups);
            // The answer names what the editor's box names: the file, or the folder.
            const QFileInfo file(path);
            const QString refused = QStringLiteral("%1 %2").arg(c.refused).arg(
                c.refused == devserver::kBatchReadOnlyFile ? file.absoluteFilePath() : file.absolutePath());
            if (const QString answer = server.storeGroup(90); answer != refused)
                failed << QStringLiteral("the save was answered %1, not %2").arg(answer, refused);
            if (bytesOf(path) != before) failed << "the refused save changed the database";
            if (c.mend)
                c.mend(folder, path);
            else
                disk->makeRoom();
            if (const QString answer = server.storeGroup(91); answer != "0")
                failed << QStringLiteral("the save once mended was answered %1").arg(answer);
            if (server.groups() != groups + 1) failed << "the stored group is not read";
            return failed.join("; ");
        });
        if (!ran.skipped.isEmpty()) GTEST_SKIP() << ran.skipped.toStdString();
        EXPECT_EQ(ran.failure, QString());
        const QStringList rows = Store(path)
                                     .selectValue(
                                         "SELECT group_concat(grpi) FROM qxlmd315 WHERE cfrm = "
                                         "'9999m0001'")
                                     ->toString()
                                     .split(',');
        EXPECT_EQ(rows, QStringList{"91"}) << "the refused save stored nothing, the mended one its group";
    }
}

// On a full disk a database whose log holds saves cannot be read from its file alone, and SQLite
// cannot make the shared memory that reads the log: the refusal says that the disk is full.
TEST(FullDisk, ADatabaseThatCannotBeOpenedIsRefusedSayingTheDiskIsFull) {
    testsupport::SmallFileSystem disk(8 << 20);
    if (!disk.skipped().isEmpty()) GTEST_SKIP() << disk.skipped().toStdString();
    const QString path = disk.filePath("demo.db");
    createDatabase(path);
    ASSERT_EQ(testsupport::runAndBeKilled([&] {
                  auto* store = new Store(path);  // open when the kill comes, its log unfolded
                  store->execScript("PRAGMA wal_autocheckpoint = 0; DELETE FROM qxlmd140");
              }),
              QString());
    ASSERT_GT(QFileInfo(path + "-wal").size(), 32);
    ASSERT_TRUE(QFile::remove(path + "-shm"));
    ASSERT_TRUE(disk.fill());
    try {
        Store store(path);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text.contains("the disk that holds its folder " + disk.path() + " is full"))
            << e.what();
        EXPECT_EQ(devserver::storeFailureOf(e), devserver::StoreFailure::NoSpace);
    }
    disk.makeRoom();
    EXPECT_EQ(Store(path).selectValue("SELECT count(*) FROM qxlmd140")->toInt(), 0)
        << "the log's save is read";
}

// The server process itself, run by an ordinary user on a database in a folder that user cannot
// write in: it starts and says it serves the database read-only, a save is refused as the folder's,
// and once the folder is made writable while it runs, the next save stores.
TEST(ReadOnlyDatabase, TheServerRunByAnOrdinaryUserStoresOnceTheFolderIsMadeWritable) {
    if (const QString why = testsupport::cannotBecomeNobody(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir room;
    QString why;
    const QString program =
        testsupport::programForNobody(devserver::ServerProcessClient::programPath(), room, why);
    if (program.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir temporary;
    const QString folder = temporary.filePath("data");
    const QString path = folder + "/demo.db";
    ASSERT_TRUE(QDir().mkpath(folder));
    createDatabase(path);
    ASSERT_TRUE(testsupport::giveToNobody(folder));
    ::chmod(QFile::encodeName(temporary.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const QByteArray before = bytesOf(path);

    devserver::ServerProcessClient server;
    if (const QString why = testsupport::startAsNobody(server.process(), folder); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start({"--db", path, "--headless"}, program));
    const auto set = server.execute(devserver::library::kSamMain, "am_open_object_set(\"qxlmd315\")");
    ASSERT_TRUE(set) << server.process().readAllStandardError().toStdString();
    const auto refused =
        server.execute(devserver::library::kExtInt, storeGroupCall(set->returnValue.toInt(), 90));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->returnValue, QStringLiteral("%1 %2")
                                        .arg(devserver::kBatchReadOnlyFolder)
                                        .arg(QFileInfo(folder).absoluteFilePath()));
    server.execute(devserver::library::kSamMain, "am_abort_transaction()");
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.db"});

    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const auto stored =
        server.execute(devserver::library::kExtInt, storeGroupCall(set->returnValue.toInt(), 91));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->returnValue, "0");
    EXPECT_EQ(server.request(wire::Request::quit()), wire::Reply::accepted());
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process().exitCode(), devserver::kExitOk);
    const QByteArray said = server.process().readAllStandardError();
    EXPECT_TRUE(said.contains("read-only, since its folder")) << said.toStdString();
    EXPECT_EQ(Store(path)
                  .selectValue("SELECT group_concat(grpi) FROM qxlmd315 WHERE cfrm = '9999m0001'")
                  ->toString(),
              "91");
}
