#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

#include "engine/Store.h"
#include "engine/StoreDetail.h"

// Bringing a database of an older schema version up to the current one, step by step.
namespace devserver {

namespace detail {

QStringList seedFiles(const QString& seedDir) {
    QStringList names = QDir(seedDir).entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end());
    return names;
}

QString readSeedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StoreError(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// The stand-in's own table of form stamps (kFormStampTable of the batch engine).
const QString kStampTable = QStringLiteral("zzstm001");

// The tables that a step adds, which a database of an earlier version lacks.
const QStringList kTablesOfSteps = {kStampTable};

void reportUpgrade(const QString& path, const QStringList& done) {
    if (done.isEmpty()) return;
    std::fprintf(stderr, "calvoro-devserver: upgraded the database %s to schema version %d: %s\n",
                 qUtf8Printable(path), kSchemaVersion, qUtf8Printable(done.join(QStringLiteral("; "))));
}

}  // namespace detail

using namespace detail;

namespace {

// The statement of the seed's schema that creates one table or index, as the seed writes it.
QString seedCreate(const QString& seedDir, const QString& kind, const QString& name) {
    const QRegularExpression create(QStringLiteral("CREATE\\s+%1\\s+%2\\b[^;]*;").arg(kind, name));
    for (const QString& file : seedFiles(seedDir)) {
        const QRegularExpressionMatch match = create.match(readSeedFile(QDir(seedDir).filePath(file)));
        if (match.hasMatch()) return match.captured(0);
    }
    throw StoreError(QStringLiteral("the seed in %1 does not create %2").arg(seedDir, name));
}

// One step of the upgrade: from the version before it to its own, adding what the database lacks.
struct SchemaStep {
    int version;
    QString (*apply)(Store& store, const QString& seedDir);  // what it did, or nothing
};

// Version 1: the stamps of the stored forms, which guard a form against a second editor's store.
QString addFormStamps(Store& store, const QString& seedDir) {
    if (store.hasTable(kStampTable)) return {};
    store.execScript(seedCreate(seedDir, QStringLiteral("TABLE"), kStampTable));
    return QStringLiteral("added the table of form stamps (%1)").arg(kStampTable);
}

// Version 2: the index that lets the field query find each field's layout row by sequ first.
const QString kSequIndex = QStringLiteral("qxlmd308_sequ");

QString addSequIndex(Store& store, const QString& seedDir) {
    if (store.selectValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"),
                          {kSequIndex}))
        return {};
    store.execScript(seedCreate(seedDir, QStringLiteral("UNIQUE\\s+INDEX"), kSequIndex));
    return QStringLiteral("added the index %1 of the field join").arg(kSequIndex);
}

constexpr SchemaStep kSchemaSteps[] = {{1, addFormStamps}, {2, addSequIndex}};
static_assert(kSchemaSteps[std::size(kSchemaSteps) - 1].version == kSchemaVersion);

int schemaVersion(Store& store) {
    return int(store.selectValue(QStringLiteral("PRAGMA user_version")).value_or(0).toLongLong());
}

QStringList tablesOf(Store& store) {
    Statement tables(store, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    QStringList names;
    while (tables.step()) names << tables.text(0);
    return names;
}

// Whether the connection reads and writes through the write-ahead log (not what the file's header says).
bool journalIsWal(Store& store) {
    return store.selectValue(QStringLiteral("PRAGMA journal_mode")).value_or(QString()).toString() ==
           QLatin1String("wal");
}

}  // namespace

QStringList upgradeSchema(Store& store, const QString& seedDir) {
    const int found = schemaVersion(store);
    refuseVersion(store.path(), found);
    if (found < kSchemaVersion && !store.readOnlyCause().isEmpty())
        throw StoreError(
            QStringLiteral("the database %1 has schema version %2 and needs an upgrade to version %3, "
                           "which cannot be written: %4")
                .arg(store.path())
                .arg(found)
                .arg(kSchemaVersion)
                .arg(store.readOnlyCause()),
            SQLITE_READONLY_DIRECTORY);
    if (!store.readOnlyCause().isEmpty()) return {};
    // Checked where it is changed: on this one connection, under the write lock that the changes take,
    // so that a file put in this one's place since it was first looked at is refused before anything in
    // it changes, and a second server starting at the same time finds the version the first one left.
    const bool wal = journalIsWal(store);
    QStringList done;
    store.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const int current = schemaVersion(store);
        refuseVersion(store.path(), current);
        if (current < kSchemaVersion || !wal)
            refuseAnotherProgramsDatabase(store.path(), tablesOf(store), seedDir);
        for (const SchemaStep& step : kSchemaSteps) {
            if (step.version <= current) continue;
            const QString what = step.apply(store, seedDir);
            store.execScript(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
            done << (what.isEmpty() ? QStringLiteral("it had what version %1 adds").arg(step.version) : what);
        }
        store.execScript(QStringLiteral("COMMIT"));
    } catch (const StoreError&) {
        if (store.inTransaction()) sqlite3_exec(store.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Readers beside a writer: a query's read that stays open between calls holds no store back. The
    // switch cannot run inside a transaction; it runs on the connection that checked the file, so it
    // changes the file that was checked. A file that cannot switch (on a file system without shared
    // memory) keeps its rollback journal and works as before.
    if (!wal) sqlite3_exec(store.handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    return done;
}

void upgradeAndReport(Store& store) {
    reportUpgrade(store.path(), upgradeSchema(store));
    if (!store.readOnlyCause().isEmpty())
        std::fprintf(
            stderr,
            "calvoro-devserver: serving the database %s read-only, since %s: a save is refused until "
            "that is mended\n",
            qUtf8Printable(store.path()), qUtf8Printable(store.readOnlyCause()));
}

}  // namespace devserver
