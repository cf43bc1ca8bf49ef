/*
 * Builds a throwaway database file in a temporary folder and gives tests short calls to change and
 * read it. The calls share only the path: each opens its own Store on the file for as long as it
 * runs, so one call sees what an earlier one wrote. A constructor must therefore have put the file
 * in place first.
 */
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "engine/Store.h"

TestDatabase::TestDatabase() : mPath(mDir.filePath(QStringLiteral("server.db"))) {
    if (!mDir.isValid()) throw std::runtime_error("no temporary folder");
    if (!QDir(QStringLiteral(":/seed")).isEmpty()) {
        devserver::createDatabase(mPath);
    } else {
        // SQLite reads a zero-byte file as an empty database, so the CREATE TABLE below can run on
        // it.
        QFile file(mPath);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the test database");
        file.close();
        exec(QStringLiteral("CREATE TABLE zz_server_settings(name TEXT PRIMARY KEY, value TEXT)"));
    }
    // Replaces whatever values the seed brought for these two names.
    setSetting(QStringLiteral("length_factor"), QStringLiteral("1"));
    setSetting(QStringLiteral("interface_version"), QStringLiteral("x100"));
}

// Settings stay as the seed has them; the defaults are not written here.
TestDatabase::TestDatabase(const QString& seed, const QString& root)
    : mDir(root + QStringLiteral("/calvoro-test-XXXXXX")), mPath(mDir.filePath(QStringLiteral("server.db"))) {
    if (!mDir.isValid()) throw std::runtime_error("no temporary folder");
    if (!QFile::copy(seed, mPath))
        throw std::runtime_error("cannot copy the test database " + seed.toStdString());
}

void TestDatabase::exec(const QString& sql) const {
    devserver::Store store(mPath);
    store.execScript(sql);
}

void TestDatabase::setSetting(const QString& name, const QString& value) const {
    devserver::Store store(mPath);
    // The name is the primary key, so a second value for it replaces the first.
    store.exec(QStringLiteral("INSERT OR REPLACE INTO zz_server_settings(name, value) VALUES (?1, ?2)"),
               {name, value});
}

QList<QStringList> TestDatabase::rows(const QString& sql) const {
    devserver::Store store(mPath);
    devserver::Statement statement(store, sql);
    QList<QStringList> result;
    while (statement.step()) {
        QStringList row;
        for (int column = 0; column < statement.columnCount(); ++column) row << statement.text(column);
        result << row;
    }
    return result;
}
