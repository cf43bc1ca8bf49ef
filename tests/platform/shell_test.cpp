#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform_qt/QtShell.h"

// Opening a file that exists hands it to the desktop, which tests must not start; what they can
// check is that nothing else is ever handed over.
TEST(QtShell, OnlyExistingFilesAreOpened) {
    platform::QtShell shell;
    QTemporaryDir dir;
    const QString missing = dir.filePath("HELP/hlpcvr20.chm");
    EXPECT_FALSE(shell.showHelp(missing, 2, 1130));
    EXPECT_FALSE(shell.showHelp("", 0, 0));
    EXPECT_FALSE(shell.openFile(missing));
    EXPECT_FALSE(shell.openFile(dir.path()));  // a folder
    EXPECT_FALSE(shell.openFile("xdg-open /etc/passwd"));
    EXPECT_FALSE(shell.openFile(""));
}

TEST(QtClipboard, TextRoundTrip) {
    platform::QtClipboard clipboard;
    const QString xml = QString::fromUtf8("<?xml version=\"1.0\"?>\n<Calvoro>ü \t \"x\"</Calvoro>\n");
    clipboard.setText(xml);
    EXPECT_EQ(clipboard.text(), xml);
    clipboard.setText("");
    EXPECT_EQ(clipboard.text(), "");
}
