#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "engine/Store.h"
#include "support/ImmutableFlag.h"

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

qint64 schemaVersion(const QString& path) {
    return Store(path).selectValue("PRAGMA user_version")->toLongLong();
}

}  // namespace

// A demo database made before the server kept form stamps is brought up to date where it lies, with
// every row it holds; one of a newer server is refused.
TEST_F(StoreTest, AnOlderDatabaseIsUpgradedInPlaceKeepingEveryRow) {
    createDatabase(dbPath());
    EXPECT_EQ(schemaVersion(dbPath()), devserver::kSchemaVersion);
    Store(dbPath()).execScript("DROP TABLE zzstm001; PRAGMA user_version = 0");
    const QMap<QString, QStringList> before = everyRow(dbPath());
    ASSERT_FALSE(before.contains("zzstm001"));
    ASSERT_GT(before.value("qxlmd301").size(), 20);

    devserver::checkDatabase(dbPath());
    EXPECT_EQ(schemaVersion(dbPath()), devserver::kSchemaVersion);
    QMap<QString, QStringList> after = everyRow(dbPath());
    EXPECT_EQ(after.take("zzstm001"), QStringList{}) << "the table of stamps, empty";
    EXPECT_EQ(after, before);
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
        EXPECT_EQ(devserver::upgradeSchema(store), QStringList{"it had what version 1 adds"});
    }
    EXPECT_EQ(everyRow(dbPath()).value("zzstm001").size(), 1);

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
