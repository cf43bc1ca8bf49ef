#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/Batch.h"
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

void reportUpgrade(const QString& path, const QStringList& done) {
    if (done.isEmpty()) return;
    std::fprintf(stderr, "calvoro-devserver: upgraded the database %s to schema version %d: %s\n",
                 qUtf8Printable(path), kSchemaVersion, qUtf8Printable(done.join(QStringLiteral("; "))));
}

namespace {

// The files this run found it could not switch to the write-ahead log. A start looks at its database
// twice (the check and the engine): it is said once, and the second look does not wait for the lock
// again only to be refused the same.
QSet<QString>& leftInRollbackJournal() {
    static QSet<QString> files;
    return files;
}
std::mutex gLeftInRollbackJournalLock;

// Why a change waited in vain, in words.
QString heldALock(const StoreError& e) {
    return QStringLiteral("another program held a lock on it for longer than the wait of %1 s (%2)")
        .arg(kBusyTimeoutMs / 1000)
        .arg(e.text);
}

bool toldLeftInRollbackJournal(const QString& path) {
    const std::lock_guard<std::mutex> hold(gLeftInRollbackJournalLock);
    return leftInRollbackJournal().contains(path);
}

void tellLeftInRollbackJournal(const QString& path, const QString& why) {
    {
        const std::lock_guard<std::mutex> hold(gLeftInRollbackJournalLock);
        if (leftInRollbackJournal().contains(path)) return;
        leftInRollbackJournal().insert(path);
    }
    std::fprintf(stderr,
                 "calvoro-devserver: the database %s keeps its rollback journal in this run, since %s. "
                 "While it does, an editor's open query and another editor's save wait for each other; "
                 "a later start that finds no other program using the file switches it to the "
                 "write-ahead log\n",
                 qUtf8Printable(path), qUtf8Printable(why));
}

}  // namespace

bool useWriteAheadLog(Store& store) {
    QString why;
    try {
        // Its answer is the mode the file has after it: SQLite keeps the old one where it cannot switch.
        Statement mode(store, QStringLiteral("PRAGMA journal_mode=WAL"));
        const QString now = mode.step() ? mode.text(0) : QString();
        if (now.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) return true;
        why = QStringLiteral("SQLite kept it in journal mode \"%1\"").arg(now);
    } catch (const StoreError& e) {
        why = storeFailureOf(e) == StoreFailure::Locked
                  ? heldALock(e)
                  : QStringLiteral("the switch to the write-ahead log failed: %1").arg(e.text);
    }
    tellLeftInRollbackJournal(store.path(), why);
    return false;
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
    // The table it adds, or null: a database of an earlier version lacks it and is the server's own
    // all the same, which the check of a database learns from here.
    const QString* addsTable;
    QString (*apply)(Store& store, const QString& seedDir);  // what it did, or nothing
};

// Version 1: the stamps of the stored forms, which guard a form against a second editor's store.
QString addFormStamps(Store& store, const QString& seedDir) {
    if (store.hasTable(kFormStampTable)) return {};
    store.execScript(seedCreate(seedDir, QStringLiteral("TABLE"), kFormStampTable));
    return QStringLiteral("added the table of form stamps (%1)").arg(kFormStampTable);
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

constexpr SchemaStep kSchemaSteps[] = {{1, &kFormStampTable, addFormStamps}, {2, nullptr, addSequIndex}};

// The upgrade runs the steps in their order, from the version it finds, and a database of any version
// up to kSchemaVersion is brought to it: the steps count up one by one from 1, to kSchemaVersion.
constexpr bool stepsCountUpToTheSchemaVersion() {
    for (std::size_t i = 0; i < std::size(kSchemaSteps); ++i)
        if (kSchemaSteps[i].version != int(i) + 1) return false;
    return std::size(kSchemaSteps) == std::size_t(kSchemaVersion);
}
static_assert(stepsCountUpToTheSchemaVersion());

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

std::optional<int> detail::versionThatAddsTable(const QString& table) {
    for (const SchemaStep& step : kSchemaSteps)
        if (step.addsTable && *step.addsTable == table) return step.version;
    return std::nullopt;
}

int detail::refuseWhatCannotBeServed(Store& store, const QString& seedDir, bool keepsStamps) {
    const int version = schemaVersion(store);
    refuseVersion(store.path(), version);
    refuseAnotherProgramsDatabase(store.path(), tablesOf(store), version, seedDir, keepsStamps);
    return version;
}

QStringList upgradeSchema(Store& store, const QString& seedDir, bool keepsStamps) {
    // A start reads: what it finds up to date, in WAL mode, it leaves with no lock that only a change
    // needs, so that another program's write, or a second editor's long store, keeps no editor from
    // starting. In WAL mode the read waits for no writer.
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
    const bool wal = journalIsWal(store);
    if (found == kSchemaVersion && (wal || toldLeftInRollbackJournal(store.path()))) return {};

    // Checked again where it is changed: on this one connection, under the write lock that the changes
    // take, so that a file put in this one's place since it was first looked at is refused before
    // anything in it changes, and a second server starting at the same time finds the version the
    // first one left.
    const auto keptByALock = [&](const StoreError& e) {
        return StoreError(
            QStringLiteral("the database %1 has schema version %2 and needs an upgrade to version "
                           "%3, but %4: let that program end its write or its read, or close "
                           "it, and start again")
                .arg(store.path())
                .arg(found)
                .arg(kSchemaVersion)
                .arg(heldALock(e)),
            e.code);
    };
    try {
        store.beginWrite();
    } catch (const StoreError& e) {
        if (storeFailureOf(e) != StoreFailure::Locked) throw;
        if (found < kSchemaVersion) throw keptByALock(e);
        // Only the switch was to be made: the file is served as it is, in its rollback journal.
        tellLeftInRollbackJournal(store.path(), heldALock(e));
        return {};
    }
    QStringList done;
    bool walNow = false;
    try {
        const int current = refuseWhatCannotBeServed(store, seedDir, keepsStamps);
        for (const SchemaStep& step : kSchemaSteps) {
            if (step.version <= current) continue;
            const QString what = step.apply(store, seedDir);
            store.execScript(QStringLiteral("PRAGMA user_version = %1").arg(step.version));
            done << (what.isEmpty() ? QStringLiteral("it had what version %1 adds").arg(step.version) : what);
        }
        walNow = journalIsWal(store);  // a second server may have switched it meanwhile
        // In a rollback journal a commit waits for every reader elsewhere, even one that changed
        // nothing: what changed nothing is ended by a rollback.
        if (done.isEmpty())
            store.rollbackWrite();
        else
            store.commitWrite();
    } catch (const StoreError& e) {
        try {
            store.rollbackWrite();
        } catch (const StoreError&) {
            // the refusal is the one to tell
        }
        if (storeFailureOf(e) != StoreFailure::Locked) throw;
        if (found < kSchemaVersion) throw keptByALock(e);
        tellLeftInRollbackJournal(store.path(), heldALock(e));
        return {};
    }
    // Readers beside a writer: a query's read that stays open between calls holds no store back. The
    // switch cannot run inside a transaction; it runs on the connection that checked the file, so it
    // changes the file that was checked.
    if (!walNow) useWriteAheadLog(store);
    return done;
}

void upgradeAndReport(Store& store, bool keepsStamps) {
    reportUpgrade(store.path(), upgradeSchema(store, QStringLiteral(":/seed"), keepsStamps));
    if (!store.readOnlyCause().isEmpty())
        std::fprintf(
            stderr,
            "calvoro-devserver: serving the database %s read-only, since %s: a save is refused until "
            "that is mended\n",
            qUtf8Printable(store.path()), qUtf8Printable(store.readOnlyCause()));
}

}  // namespace devserver
