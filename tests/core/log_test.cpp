#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "support/FakePlatform.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gGLOB_ResetRunState();
        gGLOB_ResetLog();
        gsBaseDir = dir.path();
        QDir(dir.path()).mkdir("log");
        platform::setTickSource([this] { return tick; });
    }
    void TearDown() override {
        platform::setTickSource({});
        gGLOB_ResetLog();
    }
    QString read(const QString& name) {
        QFile f(dir.path() + "/log/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    }
    // One run: the first line rotates, the rest append.
    void run(const QString& tag) {
        gGLOB_ResetLog();
        gbLogging = true;
        gbNewLog = true;
        gGLOB_WriteLog(tag);
        gbNewLog = false;
    }
    QTemporaryDir dir;
    qint64 tick = 1000;
};

TEST_F(LogTest, LoggingOffTouchesNoFile) {
    EXPECT_TRUE(gGLOB_WriteLog("nothing"));
    EXPECT_TRUE(QDir(dir.path() + "/log").isEmpty());
}

TEST_F(LogTest, LineFormatAndInterval) {
    run("first");
    tick += 2500;
    EXPECT_TRUE(gGLOB_WriteLog("two\r\nlines"));
    const QString text = read("OmbrelEd.txt");
    static const QRegularExpression format(
        "^\\d\\d:\\d\\d:\\d\\d \\(0.000\\) - first\r\n\\d\\d:\\d\\d:\\d\\d \\(2.500\\) - two\r\nlines\r\n$");
    EXPECT_TRUE(format.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LogTest, RotationKeepsThreeGenerations) {
    for (int i = 1; i <= 5; ++i) run(QString("run%1").arg(i));
    EXPECT_TRUE(read("OmbrelEd.txt").contains("run5"));
    EXPECT_TRUE(read("Ombrel1.txt").contains("run4"));
    EXPECT_TRUE(read("Ombrel2.txt").contains("run3"));
    EXPECT_TRUE(read("Ombrel3.txt").contains("run2"));
    for (const char* n : {"OmbrelEd.txt", "Ombrel1.txt", "Ombrel2.txt", "Ombrel3.txt"})
        EXPECT_FALSE(read(n).contains("run1")) << n;
}

TEST_F(LogTest, SecondRunLeavesOlderGenerationsMissing) {
    run("run1");
    run("run2");
    EXPECT_TRUE(read("Ombrel1.txt").contains("run1"));
    EXPECT_EQ(read("Ombrel2.txt"), "<missing>");
}

// A link standing at a log file's place is never written through: the run's first line and the
// rotation replace it, and a line added later to a link put there meanwhile is refused.
TEST_F(LogTest, ALinkAtALogFileIsReplacedOrRefusedNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.txt");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    const QString log = dir.path() + "/log/";
    for (const char* name : {"OmbrelEd.txt", "Ombrel1.txt", "Ombrel3.txt"})
        ASSERT_TRUE(QFile::link(victim, log + name));

    run("run1");
    EXPECT_TRUE(read("OmbrelEd.txt").contains("run1"));
    EXPECT_FALSE(QFileInfo(log + "OmbrelEd.txt").isSymLink());
    QFile::remove(log + "OmbrelEd.txt");
    ASSERT_TRUE(QFile::link(victim, log + "OmbrelEd.txt"));
    EXPECT_FALSE(gGLOB_WriteLog("refused"));
    EXPECT_EQ(QFileInfo(victim).size(), 4);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

// A log folder that is a symbolic link is refused, never followed: no line and no rotation reaches
// where it leads, the user hears of it once with the folder named, and the run goes on.
class LogFolderTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetLog();
        gsBaseDir = base.path();
        platform::setTickSource([] { return qint64(1000); });
    }
    void TearDown() override {
        platform::setTickSource({});
        gGLOB_ResetLog();
        PlatformTest::TearDown();
    }
    QTemporaryDir base;
    QTemporaryDir elsewhere;
};

TEST_F(LogFolderTest, ALogFolderThatIsALinkIsRefusedOnceByName) {
    QFile earlier(elsewhere.filePath("OmbrelEd.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("another program's");
    earlier.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), base.filePath("log")));

    dialogs().expectBoxContaining(
        "The log folder " + QDir::toNativeSeparators(base.filePath("log")) + " is a symbolic link",
        platform::Ok);
    gbLogging = true;
    gbNewLog = true;
    gGLOB_WriteLog("first");
    gbNewLog = false;
    EXPECT_FALSE(gGLOB_WriteLog("second"));
    EXPECT_FALSE(gGLOB_WriteLog("third"));
    dialogs().verifyAllShown();
    EXPECT_EQ(dialogs().shown.size(), 1);

    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"OmbrelEd.txt"});
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "another program's");
    EXPECT_TRUE(QFileInfo(base.filePath("log")).isSymLink());
}

// The editor does not make a missing log folder: a log switched on without it is told once as the run
// starts, with the folder and what to do, and the run goes on without a log, whose later lines report
// that they were not written. The folder made, the next run logs.
TEST_F(LogFolderTest, AMissingFolderIsToldOnceByNameAndTheRunGoesOnWithoutALog) {
    const QString folder = QDir::toNativeSeparators(base.filePath("log"));
    dialogs().expectBox("The log is switched on (LOGGING in machine.ini) but is not written: its folder " +
                            folder + " does not exist. Make the folder (mkdir -p " + folder +
                            ") for the log to be kept, or switch it off with LOGGING=0.",
                        platform::BoxStyle::OkOnly | platform::BoxStyle::Exclamation, "Calvoro",
                        platform::Ok);
    gbLogging = true;
    gbNewLog = true;
    EXPECT_TRUE(gGLOB_WriteLog("lost"));
    gbNewLog = false;
    EXPECT_FALSE(gGLOB_WriteLog("reported"));
    gbNewLog = true;
    EXPECT_TRUE(gGLOB_WriteLog("the same run starts its log once more"));
    gbNewLog = false;
    dialogs().verifyAllShown();
    EXPECT_EQ(dialogs().shown.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(base.filePath("log")));

    gGLOB_ResetLog();
    ASSERT_TRUE(QDir(base.path()).mkdir("log"));
    gbNewLog = true;
    EXPECT_TRUE(gGLOB_WriteLog("next run"));
    gbNewLog = false;
    EXPECT_TRUE(gGLOB_WriteLog("logged"));
    EXPECT_EQ(dialogs().shown.size(), 1);
    QFile log(base.filePath("log/OmbrelEd.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" - logged"));
}

}  // namespace
