#pragma once
// The calvoro and calvoro-devserver programs run as their own processes on a temporary database,
// with a private settings folder and no display.
#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

#include "engine/Store.h"
#include "platform/IniSettings.h"
#include "support/TestDatabase.h"

namespace e2e {

constexpr int kTimeoutMs = 60000;

inline QString binDir() {
    const QString dir = qEnvironmentVariable("CALVORO_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(CALVORO_BINARY_DIR "/bin") : dir;
}

inline QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Result {
    bool finished = false;
    int status = -1;  // -1 when the process crashed
    QString out;
    QString errors;
};

// The server's messages and labels of language 2 copied to another language, each text marked with
// mark, so that a text the editor shows or caches tells which language it came from.
inline void copyTextsToLanguage(const TestDatabase& db, const QString& language, const QString& mark) {
    db.exec(
        QStringLiteral("INSERT INTO qxlmd450 (clan, cpac, cmes, vers, rele, cust, expi, mess) SELECT '%1', "
                       "cpac, cmes, vers, rele, cust, expi, '%2' || mess FROM qxlmd450 WHERE clan = '2'")
            .arg(language, mark));
    db.exec(QStringLiteral("INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\", "
                           "expi, seak) SELECT '%1', cpac, clab, lhgt, leng, vers, rele, cust, '%2' || "
                           "\"desc\", expi, seak FROM qxlmd140 WHERE clan = '2'")
                .arg(language, mark));
}

// A display number that no X server holds: neither its socket nor its lock file exists.
inline QString unusedDisplay() {
    for (int number = 59;; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
}

// Runs a program in a process made ready by the caller (its environment, the user it runs as) to its
// end (killed after kTimeoutMs), with no standard input.
inline Result runToEnd(QProcess& process, const QString& path, const QStringList& arguments) {
    process.start(path, arguments);
    process.closeWriteChannel();
    Result result;
    result.finished = process.waitForFinished(kTimeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Runs a program to its end in the environment given.
inline Result runProcess(const QString& path, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    return runToEnd(process, path, arguments);
}

// The unattended save of the demo form (access mode a): the line of most end-to-end runs.
inline const QString kUnattendedDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1a,Demo items";

// Where the runs of a sweep keep their files: a file system in memory (/dev/shm) where the machine has
// one with room to spare, else the temporary folder. A run syncs its settings files and its database to
// the disk at each change, and on a disk a run of the plain build waits on those syncs for longer than
// its programs run; nothing a sweep looks at depends on the file system.
inline QString memoryFolderRoot() {
    static const QString root = [] {
        constexpr unsigned long long kRoom = 512ull << 20;
        struct statfs fs {};
        if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC &&
            static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize >= kRoom &&
            ::access("/dev/shm", W_OK) == 0)
            return QStringLiteral("/dev/shm");
        return QDir::tempPath();
    }();
    return root;
}

// What the runs of a sweep start from, made once for all of them: the demo database as the seed makes
// it and, for a sweep whose rule lies past the start-up, the machine settings that one run of the
// editor left (the texts it fetched from the server, cached), so that each run does not fetch and
// cache them again one by one. The seed itself is never run on: each run copies it.
class RunSeed {
  public:
    enum class Settings {
        None,         // each run starts as the editor's first: it fetches and caches its texts
        AfterOneRun,  // each run starts with the texts that the first run cached: it fetches none
    };
    explicit RunSeed(Settings settings = Settings::None);
    const TestDatabase& demo() const { return db_; }
    const QByteArray& machineSettings() const { return machine_; }

  private:
    TestDatabase db_;
    QByteArray machine_;
};

// One run of a program on a fresh copy of the demo database, with a private settings folder and
// an environment without a display.
class ProgramRun {
  public:
    ProgramRun() { prepare(); }
    // A run on a copy of seed's database, its files kept in memory (memoryFolderRoot), its settings
    // folder holding what the seed gives it: for a sweep's many runs.
    explicit ProgramRun(const RunSeed& seed)
        : db_(seed.demo().path(), memoryFolderRoot()), config_(memoryFolderRoot() + "/calvoro-run-XXXXXX") {
        prepare();
        if (!seed.machineSettings().isEmpty()) {
            QFile machine(config_.filePath("machine.ini"));
            if (!machine.open(QIODevice::WriteOnly) || machine.write(seed.machineSettings()) < 0)
                throw std::runtime_error("cannot write the run's machine settings");
        }
    }
    const TestDatabase& demo() const { return db_; }
    const QString& database() const { return database_; }
    QString scratch(const QString& name) const { return config_.filePath(name); }
    QProcessEnvironment& env() { return env_; }
    // Points the stand-in server at another database file.
    void useDatabase(const QString& path) {
        database_ = path;
        env_.insert("CALVORO_DEVSERVER_DB", path);
    }
    void setMachine(const QString& key, const QString& name, const platform::SettingValue& value) const {
        platform::IniMachineSettings(config_.filePath("machine.ini")).setValue(key, name, value);
    }

    Result run(const QString& program, const QStringList& arguments) const {
        return runProcess(binDir() + "/" + program, arguments, env_);
    }
    // The editor's arguments are the command line as one argument, as the server's environment
    // passes it.
    Result calvoro(const QString& commandLine) const {
        return run("calvoro", commandLine.isEmpty() ? QStringList{} : QStringList{commandLine});
    }

  private:
    void prepare() {
        if (!config_.isValid()) throw std::runtime_error("no temporary settings folder");
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CALVORO_DATA_DIR"})
            env_.remove(name);
        env_.insert("CALVORO_CONFIG_DIR", config_.path());
        useDatabase(db_.path());
    }

    TestDatabase db_;
    QTemporaryDir config_;
    QProcessEnvironment env_;
    QString database_;
};

inline RunSeed::RunSeed(Settings settings) {
    if (settings == Settings::None) return;
    // On a copy of its own, as every run: its save stores and dumps the form, which the seed keeps as the
    // seed made it.
    const ProgramRun first(*this);
    const Result result = first.calvoro(kUnattendedDemoLine);
    QFile machine(first.scratch("machine.ini"));
    if (!result.finished || result.status != 0 || !machine.open(QIODevice::ReadOnly))
        throw std::runtime_error("the seed's first run of the editor failed (status " +
                                 std::to_string(result.status) + "): " + result.errors.toStdString());
    machine_ = machine.readAll();
}

// The rows of a fixed query of the test on the database at path, each row's columns joined by '|' after
// its label, read on a connection of the test's own that never writes.
inline QStringList labelledRows(const QString& path, const QString& label, const QString& sql) {
    QStringList rows;
    devserver::Store store(path, devserver::Store::Access::Read);
    devserver::Statement select(store, sql);
    while (select.step()) {
        QStringList row;
        for (int column = 0; column < select.columnCount(); ++column) row << select.text(column);
        rows << label + row.join('|');
    }
    return rows;
}

// Everything of a form's design as stored (by default the demo form's): groups, fields with their
// layout, defaults and form commands, one text per row.
inline QStringList storedDesign(const QString& path, const QString& form = "1100m0001") {
    QStringList rows;
    for (const char* table : {"qxlmd315", "qxlmd301", "qxlmd308", "qxlmd302", "qxlmd316"})
        rows << labelledRows(path, QString(table) + ": ",
                             QString("SELECT * FROM %1 WHERE cpac = 'tc' AND cmod = 'dem' AND cfrm = '%2' "
                                     "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8")
                                 .arg(QString(table), form));
    return rows;
}
inline QStringList storedDesign(const TestDatabase& db, const QString& form = "1100m0001") {
    return storedDesign(db.path(), form);
}

}  // namespace e2e
