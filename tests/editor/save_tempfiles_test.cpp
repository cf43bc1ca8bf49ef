/*
 * Checks the removal of icon files and debug files from the tmp folder under gsBaseDir. Each test
 * plants real files, links and folders in two temporary directories, one used as the base and one
 * standing for everything outside it, and then looks at which of them survive. The removers read
 * the globals gaIconFiles and gbStylesheetWritten, so the fixture resets both around each test.
 * Removal on the server is a callback that only records names, which keeps local deletions and
 * server requests apart.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/mod_TempFiles.h"

namespace {

// A base folder with its tmp folder, and a folder beside it that nothing may touch.
class TempFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(outside.isValid());
        gsBaseDir = base.path();
        ASSERT_TRUE(QDir(base.path()).mkdir("tmp"));
        // Entry 0 is a blank filler and the tests' icons follow it; the expected server names show
        // that no request goes out for it.
        gaIconFiles.assign(1, IconFile{});
        gbStylesheetWritten = false;
    }
    void TearDown() override {
        gaIconFiles.clear();
        gbStylesheetWritten = false;
        gsBaseDir.clear();
    }
    QString tmp(const QString& name) const { return QDir(tempFolder()).filePath(name); }
    QString beside(const QString& name) const { return QDir(outside.path()).filePath(name); }
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // QFileInfo::exists follows a link, so a link whose target is gone would look missing without
    // the isSymLink part.
    static bool exists(const QString& path) {
        return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    }
    void icon(const QString& folder, const QString& name) {
        gaIconFiles.push_back(IconFile{"icon", folder, name});
    }

    QTemporaryDir base;
    QTemporaryDir outside;
    QStringList sentToServer;
    // Each request must come with an empty path; the name alone picks the server's copy.
    RemoveFromServer server = [this](const QString& path, const QString& name) {
        EXPECT_TRUE(path.isEmpty());
        sentToServer << name;
    };
};

TEST_F(TempFilesTest, BareNames) {
    // "..x" starts with two dots and is still a plain name, so a mere test for a leading ".."
    // would be too strict.
    for (const char* name : {"a.gif", "cvr1.xml", "..x", "a b.bmp"})
        EXPECT_TRUE(isBareFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../a.gif", "sub/a.gif", "/etc/passwd", "..\\a.gif", "C:\\a.gif"})
        EXPECT_FALSE(isBareFileName(name)) << name;
}

TEST_F(TempFilesTest, IconFilesAreRemovedOnlyInsideTmpUnderBareNames) {
    touch(tmp("save.gif"));
    touch(beside("outside.gif"));
    touch(beside("absolute.gif"));
    touch(beside("target.gif"));
    ASSERT_TRUE(QFile::link(beside("target.gif"), tmp("link.gif")));
    ASSERT_TRUE(QDir(tempFolder()).mkdir("folder.gif"));
    touch(beside("elsewhere.gif"));
    // This name really leads from tmp to outside.gif, so joining it to the folder unchecked would
    // delete that file.
    const QString escape = QDir(tempFolder()).relativeFilePath(beside("outside.gif"));
    ASSERT_TRUE(escape.startsWith("../"));

    icon(tempFolder(), "save.gif");
    icon(tempFolder() + "/", "gone.gif");  // already missing: skipped quietly
    icon(tempFolder(), escape);
    icon(tempFolder(), beside("absolute.gif"));
    icon(tempFolder(), "link.gif");
    icon(tempFolder(), "folder.gif");
    icon(outside.path(), "elsewhere.gif");  // a folder other than tmp: the local file stays
    // Seven icons go in and five names reach the server: link, folder and elsewhere are sent
    // although their local entries stay.
    removeIconFiles(server);

    EXPECT_FALSE(exists(tmp("save.gif")));
    EXPECT_TRUE(exists(beside("outside.gif")));
    EXPECT_TRUE(exists(beside("absolute.gif")));
    EXPECT_TRUE(exists(tmp("link.gif")));
    EXPECT_TRUE(exists(beside("target.gif")));
    EXPECT_TRUE(QFileInfo(tmp("folder.gif")).isDir());
    EXPECT_TRUE(exists(beside("elsewhere.gif")));
    // The server's copies go by the name less its extension; names with a folder part never go out.
    EXPECT_EQ(sentToServer, QStringList({"save", "gone", "link", "folder", "elsewhere"}));
}

TEST_F(TempFilesTest, DebugFilesGoOnlyAfterTheStylesheetWasWritten) {
    const QStringList written{"cvr.xsl", "cvr1.xml", "cvr23.xml"};
    const QStringList kept{"cvrx.xml", "cvr1.xml.bak", "other.xml", "cvr.xml"};
    for (const QString& name : written + kept) touch(tmp(name));
    touch(beside("target.xml"));
    // The names cvr5.xml and cvr7.xml fit the pattern of the debug files, so only their being a
    // link and a folder keeps them.
    ASSERT_TRUE(QFile::link(beside("target.xml"), tmp("cvr5.xml")));
    ASSERT_TRUE(QDir(tempFolder()).mkdir("cvr7.xml"));

    removeDebugFiles();
    for (const QString& name : written) EXPECT_TRUE(exists(tmp(name))) << name.toStdString();

    gbStylesheetWritten = true;
    removeDebugFiles();
    EXPECT_FALSE(gbStylesheetWritten);
    for (const QString& name : written) EXPECT_FALSE(exists(tmp(name))) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(exists(tmp(name))) << name.toStdString();
    EXPECT_TRUE(exists(tmp("cvr5.xml")));
    EXPECT_TRUE(exists(beside("target.xml")));
    EXPECT_TRUE(QFileInfo(tmp("cvr7.xml")).isDir());
}

TEST_F(TempFilesTest, NothingToRemoveAndNoTmpFolderAreFine) {
    // Without the folder the server request still goes out and the stylesheet flag is still
    // cleared.
    ASSERT_TRUE(QDir(tempFolder()).removeRecursively());
    icon(tempFolder(), "gone.gif");
    gbStylesheetWritten = true;
    removeIconFiles(server);
    removeDebugFiles();
    EXPECT_EQ(sentToServer, QStringList({"gone"}));
    EXPECT_FALSE(gbStylesheetWritten);
}

}  // namespace
