#include <gtest/gtest.h>

#include "core/TextList.h"

namespace {

TEST(TextList, InWordsJoinsTheLastTwoWithAnd) {
    EXPECT_EQ(textlist::inWords({}), "");
    EXPECT_EQ(textlist::inWords({"A"}), "A");
    EXPECT_EQ(textlist::inWords({"A", "B"}), "A and B");
    EXPECT_EQ(textlist::inWords({"A, x", "B", "C"}), "A, x, B and C");
}

// However the names are made, the files that an answer names come back as they went, as many as they
// were: blanks, " and ", quotes and a quoted " and " inside a name included.
TEST(TextList, FilesComeBackAsManyAsTheyWentWhateverTheirNames) {
    const QList<QStringList> lists = {
        {},
        {"/srv/demo.db"},
        {"/srv/a and b/demo.db"},
        {"/srv/a and /b/demo.db"},
        {"/srv/a and b/demo.db", "/srv/a and b/demo.db-wal"},
        {"/srv/\"q\" and \"r\"/demo.db-wal", "/srv/x\"/demo.db-shm", "/srv/ and /demo.db"},
        {"/srv/trailing \"", "/srv/\" and \"/x"},
    };
    for (const QStringList& files : lists) {
        const QString text = textlist::ofFiles(files);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(textlist::filesOf(text), files);
    }
    EXPECT_EQ(textlist::ofFiles({"/srv/my forms/demo.db"}), "/srv/my forms/demo.db") << "one file as it is";
    EXPECT_EQ(textlist::ofFiles({"/a/x.db-wal", "/a/x.db-shm"}), "\"/a/x.db-wal\" and \"/a/x.db-shm\"");
}

// A text that is not a whole list in quotes is one name, as an older server sends it.
TEST(TextList, ATextThatIsNoListInQuotesIsOneName) {
    for (const QString text : {"/srv/demo.db-wal and /srv/demo.db-shm", "\"/srv/one.db\"", "\"/srv/open",
                               "\"/a\" and \"/b", "\"/a\" or \"/b\"", "\"/a\" and /b", "\"/a\" and \"/b\" "})
        EXPECT_EQ(textlist::filesOf(text), QStringList{text}) << text.toStdString();
}

}  // namespace
