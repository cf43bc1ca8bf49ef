#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary database for the stand-in server: built from the embedded seed when the server carries
// one, otherwise an empty database with the server's settings table. Either way it starts with the
// server's default settings (factor 1, version "x100"), so tests do not depend on the demo data.
class TestDatabase {
  public:
    TestDatabase();
    // A copy of the database file at seed, which no connection holds open, in a new temporary folder
    // under root: many runs of one seed copy it rather than build it again.
    TestDatabase(const QString& seed, const QString& root);
    const QString& path() const { return mPath; }
    // Runs fixed SQL of the test on the database.
    void exec(const QString& sql) const;
    void setSetting(const QString& name, const QString& value) const;
    // The rows of a fixed query of the test, each row's columns as texts.
    QList<QStringList> rows(const QString& sql) const;

  private:
    QTemporaryDir mDir;
    QString mPath;
};
