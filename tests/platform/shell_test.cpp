#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include <QTemporaryDir>

#include "platform_qt/QtShell.h"

// Opening a file that exists hands it to the desktop, which tests must not start; what they can
// check is that nothing else is ever handed over, and that a file that is there is told apart from
// one that is not when nothing can show it (the offscreen desktop has no viewer).
TEST(QtShell, OnlyExistingFilesAreOpened) {
    using platform::OpenResult;
    platform::QtShell shell;
    QTemporaryDir dir;
    const QString missing = dir.filePath("HELP/hlpcvr20.chm");
    EXPECT_EQ(shell.showHelp(missing, 2, 1130), OpenResult::FileMissing);
    EXPECT_EQ(shell.showHelp("", 0, 0), OpenResult::FileMissing);
    EXPECT_EQ(shell.openFile(missing), OpenResult::FileMissing);
    EXPECT_EQ(shell.openFile(dir.path()), OpenResult::FileMissing);  // a folder
    EXPECT_EQ(shell.openFile("xdg-open /etc/passwd"), OpenResult::FileMissing);
    EXPECT_EQ(shell.openFile(""), OpenResult::FileMissing);
    const QString pipe = dir.filePath("pipe.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(shell.openFile(pipe), OpenResult::FileMissing);

    const QString present = dir.filePath("cvr1.xml");
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(shell.openFile(present), OpenResult::NoViewer);
}

TEST(QtClipboard, TextRoundTrip) {
    platform::QtClipboard clipboard;
    const QString xml = QString::fromUtf8("<?xml version=\"1.0\"?>\n<Calvoro>ü \t \"x\"</Calvoro>\n");
    clipboard.setText(xml);
    EXPECT_EQ(clipboard.text(), xml);
    clipboard.setText("");
    EXPECT_EQ(clipboard.text(), "");
}
