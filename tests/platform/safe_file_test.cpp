// The one way the programs write and read their files: regular files only, never through a link,
// replaced whole; and settings files that are something else are refused once, by name.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/IniSettings.h"
#include "platform/SafeFile.h"
#include "support/FakePlatform.h"
#include "support/RealConditions.h"

namespace {

using platform::FileOutcome;
using platform::SettingValue;

const QString kProgramKey = QStringLiteral("Software\\Zarn\\Calvoro");

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What stands at a path, to show that it was left as it was.
struct Entry {
    bool exists = false;
    mode_t mode = 0;
    off_t size = 0;
    ino_t inode = 0;
    bool operator==(const Entry&) const = default;
};
Entry entryAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {true, info.st_mode, info.st_size, info.st_ino};
}

// Filled up with empty lines, which a write does not keep (a comment it would keep, and the file
// could not be written again).
QByteArray settingsOfSize(qint64 size) {
    QByteArray bytes("[Software\\Zarn\\Calvoro]\nLOGGING=1\n");
    bytes += QByteArray(size - bytes.size(), '\n');
    return bytes;
}

class SettingsPaths : public PlatformTest {
  protected:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
};

// Each kind of thing that is not a settings file: how to make it at a path (returning the file that
// must stay as it was, if any) and the words that say what it is.
struct BadPath {
    const char* what;
    std::function<QString(const QString& at, const QTemporaryDir& dir)> make;
    const char* said;
};

const BadPath kBadPaths[] = {
    {"link to another program's file",
     [](const QString& at, const QTemporaryDir& dir) {
         const QString victim = dir.filePath(QFileInfo(at).fileName() + ".victim");
         writeFile(victim, "[other]\nprogram=\"its own\"\n");
         QFile::link(victim, at);
         return victim;
     },
     "is a symbolic link"},
    {"dangling link",
     [](const QString& at, const QTemporaryDir& dir) {
         const QString absent = dir.filePath(QFileInfo(at).fileName() + ".absent");
         QFile::link(absent, at);
         return absent;
     },
     "is a symbolic link"},
    {"named pipe",
     [](const QString& at, const QTemporaryDir&) {
         ::mkfifo(QFile::encodeName(at).constData(), 0600);
         return QString();
     },
     "is a named pipe (FIFO)"},
    {"link to a device",
     [](const QString& at, const QTemporaryDir&) {
         QFile::link("/dev/zero", at);
         return QStringLiteral("/dev/zero");
     },
     "is a symbolic link"},
    {"folder",
     [](const QString& at, const QTemporaryDir&) {
         QDir().mkpath(at + "/inside");
         return QString();
     },
     "is a folder"},
    {"file over 1 MB",
     [](const QString& at, const QTemporaryDir&) {
         writeFile(at, settingsOfSize(platform::ini::kMaxSettingsFileBytes + 1));
         return QString();
     },
     "is larger than 1048576 bytes"},
};

// Every kind is refused with one box per file naming it, the run goes on with the defaults, every
// write fails, and neither the path nor what a link there leads to is touched. A pipe with no writer
// would hang a read that opened it: the test would not end.
TEST_F(SettingsPaths, WhatIsNoRegularFileIsRefusedOnceByNameAndLeftAlone) {
    for (const BadPath& bad : kBadPaths) {
        SCOPED_TRACE(bad.what);
        QTemporaryDir dir;
        const QString machinePath = dir.filePath("machine.ini");
        const QString userPath = dir.filePath("user.ini");
        const QString machineTarget = bad.make(machinePath, dir);
        const QString userTarget = bad.make(userPath, dir);
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const Entry machineEntry = entryAt(machinePath);
        // What a link leads to, where it is a file of the test's own (absent: nothing).
        const auto targetText = [&] {
            return machineTarget.isEmpty() || machineTarget.startsWith("/dev/") ||
                           !QFileInfo::exists(machineTarget)
                       ? QByteArray()
                       : contentsOf(machineTarget);
        };
        const QByteArray targetBefore = targetText();

        platform::IniMachineSettings machine(machinePath);
        platform::IniUserSettings user(userPath);
        EXPECT_FALSE(machine.value(kProgramKey, "LOGGING").has_value());
        EXPECT_FALSE(machine.keyExists(kProgramKey));
        EXPECT_EQ(user.value("a", "s", "k", "default"), "default");
        EXPECT_FALSE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(5)));
        EXPECT_FALSE(machine.createKey(kProgramKey + "\\Window"));
        EXPECT_FALSE(user.setValue("a", "s", "k", "v"));
        EXPECT_FALSE(user.replaceSections("a", {{"s", {{"k", "v"}}}}));
        platform::ini::noteUserAction();
        EXPECT_FALSE(machine.value(kProgramKey, "LOGGING").has_value());

        // Held until the program can show boxes, then one box for each file.
        for (const QString& p : {machinePath, userPath})
            dialogs().expectBoxContaining("The settings file " + QDir::toNativeSeparators(p) + " " + bad.said,
                                          platform::Ok);
        platform::showHeldSettingsNotices();
        dialogs().verifyAllShown();
        EXPECT_FALSE(user.setValue("a", "s", "k", "again")) << "no second box";
        EXPECT_EQ(dialogs().shown.size(), 2);

        EXPECT_EQ(entryAt(machinePath), machineEntry);
        EXPECT_EQ(targetText(), targetBefore);
        EXPECT_EQ(QFileInfo::exists(userTarget), QFileInfo::exists(machineTarget)) << "made through a link";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before)
            << "nothing made beside them";
        platform::resetServices();
        platform_ = fake::installFakePlatform();
    }
}

// A device as the settings path itself is refused the same way, and never opened.
TEST_F(SettingsPaths, ADeviceIsRefused) {
    platform::IniUserSettings user("/dev/zero");
    EXPECT_EQ(user.value("a", "s", "k", "default"), "default");
    EXPECT_FALSE(user.setValue("a", "s", "k", "v"));
    dialogs().expectBoxContaining("The settings file /dev/zero is a device", platform::Ok);
    platform::showHeldSettingsNotices();
}

// The largest file that is read is read whole; a write that would make the file larger than that
// is refused before anything is written.
TEST_F(SettingsPaths, TheSizeLimitHoldsForReadsAndWrites) {
    const QString at = path("machine.ini");
    writeFile(at, settingsOfSize(platform::ini::kMaxSettingsFileBytes));
    platform::IniMachineSettings machine(at);
    EXPECT_EQ(machine.value(kProgramKey, "LOGGING"), SettingValue::fromNumber(1));
    const Entry before = entryAt(at);
    EXPECT_FALSE(machine.setValue(kProgramKey, "Big", SettingValue::fromText(QString(1024 * 1024, 'y'))));
    EXPECT_EQ(entryAt(at), before);
    EXPECT_TRUE(machine.setValue(kProgramKey, "LOGGING", SettingValue::fromNumber(0)));
    EXPECT_TRUE(dialogs().shown.isEmpty());
}

// A write makes a new file beside the old one and renames it over it: a second name of the old file
// still holds the old text, its mode is kept, and nothing is left beside it.
TEST_F(SettingsPaths, AWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    const QString at = path("user.ini");
    platform::IniUserSettings user(at);
    ASSERT_TRUE(user.setValue("a", "s", "k", "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0640), 0);
    ASSERT_EQ(::link(QFile::encodeName(at).constData(), QFile::encodeName(path("old.ini")).constData()), 0);
    ASSERT_TRUE(user.setValue("a", "s", "k", "new"));
    EXPECT_TRUE(contentsOf(path("old.ini")).contains("k=\"old\""));
    EXPECT_TRUE(contentsOf(at).contains("k=\"new\""));
    EXPECT_EQ(entryAt(at).mode & 07777, mode_t(0640));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"old.ini", "user.ini"}));
}

// The ways of writing, each at a path that holds what a file of ours must never be written through.
TEST(SafeFile, NoWayOfWritingGoesThroughALinkOrWaitsOnAPipe) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    writeFile(victim, "keep");
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char* what;
        std::function<FileOutcome()> write;
        const char* reason;
    } cases[] = {
        {"replace a link", [&] { return platform::writeFileWhole(link, "new"); }, "is a symbolic link"},
        {"replace a pipe", [&] { return platform::writeFileWhole(pipe, "new"); }, "is a named pipe (FIFO)"},
        {"replace a folder", [&] { return platform::writeFileWhole(folder, "new"); }, "is a folder"},
        {"append to a link", [&] { return platform::appendToFile(link, "new"); }, "is a symbolic link"},
        {"append to a pipe", [&] { return platform::appendToFile(pipe, "new"); }, "is a named pipe (FIFO)"},
        {"append to a device", [&] { return platform::appendToFile("/dev/null", "new"); }, "is a device"},
        {"create over a link",
         [&] { return platform::createFileNew(link, [](const QString&) { return QString(); }); },
         "is a symbolic link"},
        {"create over a file",
         [&] { return platform::createFileNew(victim, [](const QString&) { return QString(); }); },
         "already exists"},
        {"move a link into place", [&] { return platform::renameRegularFile(link, dir.filePath("moved")); },
         "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileOutcome outcome = c.write();
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.reason.contains(c.reason)) << outcome.reason.toStdString();
        EXPECT_EQ(contentsOf(victim), "keep");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(entryAt(pipe).mode & S_IFMT, mode_t(S_IFIFO));
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
            (QStringList{"folder", "link", "pipe", "victim"}));
    }

    // A file only the program makes takes a planted link's place; the link's target keeps its text.
    ASSERT_TRUE(platform::writeFileWhole(link, "mine", {.replaceLink = true}).ok);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(link), "mine");
    EXPECT_EQ(contentsOf(victim), "keep");
    ASSERT_TRUE(platform::appendToFile(link, " and more").ok);
    EXPECT_EQ(contentsOf(link), "mine and more");

    // A folder that is a link is refused where the caller asks for a real one.
    const QString linkedFolder = dir.filePath("linked");
    ASSERT_TRUE(QFile::link(folder, linkedFolder));
    EXPECT_FALSE(platform::writeFileWhole(linkedFolder + "/f", "x", {.folderNotLink = true}).ok);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// A file created new appears whole or not at all: what the maker leaves when it fails goes, and the
// place stays free.
TEST(SafeFile, ACreatedFileAppearsWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString at = dir.filePath("sub/made.db");
    QString building;
    FileOutcome failed = platform::createFileNew(at, [&](const QString& p) {
        building = p;
        writeFile(p, "half");
        return QStringLiteral("the seed broke");
    });
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.reason.contains("the seed broke"));
    EXPECT_EQ(QFileInfo(building).absolutePath(), QFileInfo(at).absolutePath()) << "built beside it";
    EXPECT_TRUE(QDir(dir.filePath("sub")).isEmpty());

    ASSERT_TRUE(platform::createFileNew(at, [](const QString& p) {
                    QFile f(p);
                    return f.open(QIODevice::WriteOnly) && f.write("whole") == 5 ? QString()
                                                                                 : f.errorString();
                }).ok);
    EXPECT_EQ(contentsOf(at), "whole");
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"made.db"});
}

// What each way of reading and writing says of a path, one line each (the writes only where asked).
QByteArray everyWayAt(const QString& path, bool writes) {
    int error = 0;
    const platform::PathKind kind = platform::pathKind(path, &error);
    QByteArray said = "kind " + QByteArray::number(int(kind)) + " error " + QByteArray::number(error) + "\n";
    FileOutcome read;
    platform::readRegularFile(path, 100, read);
    const auto line = [&](const char* way, const FileOutcome& outcome) {
        said += QByteArray(way) + (outcome.ok ? " ok" : " " + outcome.reason.toUtf8()) + "\n";
    };
    line("read", read);
    if (!writes) return said;
    line("write", platform::writeFileWhole(path, "new", {.makeFolder = false}));
    line("append", platform::appendToFile(path, "new"));
    line("create", platform::createFileNew(path, [](const QString&) { return QString(); }));
    line("rename", platform::renameRegularFile(path, path + "2"));
    return said;
}

// Only "no such file" and "not a folder" on the way mean missing. A folder that may not be searched
// (as the user it binds), a loop of links on the way and a name too long fail every way of reading
// and writing with the system's reason, made for real; nothing is made anywhere.
TEST(SafeFile, APathThatCannotBeLookedAtIsAFailureToldNotMissing) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    writeFile(locked + "/file", "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("loop2"), dir.filePath("loop1")));
    ASSERT_TRUE(QFile::link(dir.filePath("loop1"), dir.filePath("loop2")));
    writeFile(dir.filePath("plain"), "plain");
    const auto everything = [&] {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    };
    const QStringList before = everything();

    const struct {
        const char* what;
        QString path;
        bool asNobody;
        int error;  // 0: missing
    } cases[] = {
        {"a folder that may not be searched", locked + "/file", true, EACCES},
        {"a loop of links", dir.filePath("loop1/file"), false, ELOOP},
        {"a name too long", dir.filePath(QString(300, 'n')), false, ENAMETOOLONG},
        {"no such file", dir.filePath("absent"), false, 0},
        {"a file on the way", dir.filePath("plain/file"), false, 0},
    };
    // Where nobody cannot reach the test's folder at all, it would meet that folder, not the locked one.
    const QString nobodyOut = testsupport::nobodyCannotReach(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !nobodyOut.isEmpty()) {
            std::printf("skipped the case of %s: %s\n", c.what, qUtf8Printable(nobodyOut));
            continue;
        }
        const bool missing = c.error == 0;
        const QByteArray said =
            c.asNobody ? testsupport::answerInChild([&] { return everyWayAt(c.path, !missing); }, true)
                       : everyWayAt(c.path, !missing);
        const QList<QByteArray> lines = said.split('\n');
        ASSERT_GE(lines.size(), missing ? 2 : 6) << said.data();
        if (missing) {
            EXPECT_TRUE(
                lines[0].startsWith("kind " + QByteArray::number(int(platform::PathKind::Missing)) + " "))
                << lines[0].data();
            EXPECT_EQ(lines[1], "read ok") << "missing reads as nothing";
            continue;
        }
        EXPECT_EQ(lines[0], "kind " + QByteArray::number(int(platform::PathKind::Unreachable)) + " error " +
                                QByteArray::number(c.error));
        for (int i = 1; i <= 5; ++i) {
            EXPECT_TRUE(lines[i].contains(std::strerror(c.error))) << lines[i].data();
            EXPECT_FALSE(lines[i].contains("symbolic link") && c.error != ELOOP) << lines[i].data();
        }
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(contentsOf(locked + "/file"), "keep");
    EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"file"});
}

void setAge(const QString& path, int seconds) {
    const timeval ago[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ::lutimes(QFile::encodeName(path).constData(), ago);
}

// What a crash left beside a file (its new file, never renamed into place) goes at the next write of
// that file: only a regular file of the user's, named as a write of that file names it, that no
// writer holds; a link of that name is removed never, nor written through.
TEST(SafeFile, TheNextWriteRemovesTheNewFilesACrashLeft) {
    QTemporaryDir dir;
    const QString at = dir.filePath("user.ini");
    writeFile(at, "old");
    const QString victim = dir.filePath("victim");
    writeFile(victim, "keep");
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        bool removed;
    } cases[] = {
        {"user.ini.k3x9q1.new", [](const QString& p) { writeFile(p, "half"); }, true},
        {"user.ini.0.new", [](const QString& p) { writeFile(p, ""); }, true},
        {"user.ini.linked.new", [&](const QString& p) { QFile::link(victim, p); }, false},
        {"user.ini.fresh.new", [](const QString& p) { writeFile(p, "under way"); }, false},
        {"user.ini.theirs.new",
         [](const QString& p) {
             writeFile(p, "nobody's");
             ::chown(QFile::encodeName(p).constData(), testsupport::kNobodyUid, testsupport::kNobodyUid);
         },
         false},
        {"user.ini.folder.new", [](const QString& p) { QDir().mkdir(p); }, false},
        {"user.ini.NotOurs.new", [](const QString& p) { writeFile(p, "other"); }, false},
        {"user.ini.toolongname.new", [](const QString& p) { writeFile(p, "other"); }, false},
        {"user.ini.k3x9q1.new.bak", [](const QString& p) { writeFile(p, "other"); }, false},
        {"machine.ini.k3x9q1.new", [](const QString& p) { writeFile(p, "other"); }, false},
    };
    for (const auto& c : cases) {
        c.make(dir.filePath(c.name));
        if (QByteArray(c.name) != "user.ini.fresh.new") setAge(dir.filePath(c.name), 60);
    }
    // A write of another program still under way holds its file's lock.
    const QString held = dir.filePath("user.ini.held.new");
    writeFile(held, "under way");
    setAge(held, 60);
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    ASSERT_TRUE(platform::writeFileWhole(at, "new").ok);
    for (const auto& c : cases) {
        const QFileInfo left(dir.filePath(c.name));
        EXPECT_EQ(left.exists() || left.isSymLink(), !c.removed) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(held));
    ::close(holder);
    EXPECT_EQ(contentsOf(at), "new");
    EXPECT_EQ(contentsOf(victim), "keep");
}

// A link planted at the path after the write's look at it (here by a thread that plants one again
// and again) is replaced by the rename itself: what it leads to is never written.
TEST(SafeFile, ALinkPlantedDuringAWriteIsReplacedNeverWrittenThrough) {
    QTemporaryDir dir;
    const QString at = dir.filePath("cvr1.xml");
    const QString victim = dir.filePath("victim");
    writeFile(victim, "keep");
    std::atomic<bool> done = false;
    // By turns a link and a regular file, so that the write's look finds either.
    std::thread planter([&] {
        const QByteArray link = QFile::encodeName(dir.filePath("planted"));
        const QByteArray file = QFile::encodeName(dir.filePath("plain"));
        const QByteArray target = QFile::encodeName(at);
        const QByteArray leadsTo = QFile::encodeName(victim);
        for (bool plantLink = true; !done; plantLink = !plantLink) {
            if (plantLink) {
                ::symlink(leadsTo.constData(), link.constData());
                ::rename(link.constData(), target.constData());
            } else {
                ::close(::open(file.constData(), O_WRONLY | O_CREAT, 0600));
                ::rename(file.constData(), target.constData());
            }
        }
    });
    // At least 200 writes, and on until one found a regular file to replace: on a busy machine the
    // planter may win many turns in a row. The bound keeps a broken write from looping for ever.
    int written = 0, refused = 0, other = 0, tries = 0;
    for (; tries < 200 || (written == 0 && tries < 100000); ++tries) {
        const FileOutcome outcome = platform::writeFileWhole(at, "mine");
        if (outcome.ok)
            ++written;
        else if (outcome.reason == "is a symbolic link")
            ++refused;
        else
            ++other;
    }
    done = true;
    planter.join();
    EXPECT_EQ(other, 0);
    EXPECT_GT(written, 0);
    EXPECT_EQ(written + refused, tries);
    EXPECT_EQ(contentsOf(victim), "keep");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".new"),
              QStringList{});
}

// The check for a file that can be opened takes a regular file only, never a link to one.
TEST(SafeFile, AReadableRegularFileIsNoLinkToOne) {
    QTemporaryDir dir;
    const QString file = dir.filePath("help.html");
    writeFile(file, "help");
    ASSERT_TRUE(QFile::link(file, dir.filePath("linked.html")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    EXPECT_TRUE(platform::isReadableRegularFile(file));
    EXPECT_FALSE(platform::isReadableRegularFile(dir.filePath("linked.html")));
    EXPECT_FALSE(platform::isReadableRegularFile(dir.filePath("pipe")));
    EXPECT_FALSE(platform::isReadableRegularFile(dir.filePath("absent")));
    EXPECT_FALSE(platform::isReadableRegularFile(dir.path()));
}

}  // namespace
