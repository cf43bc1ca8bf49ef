// The demo database is made beside its place and moved there whole, never over what stands there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/Store.h"

namespace {

// A link at the database's place, whether it leads to a file or nowhere, is refused: nothing is made
// where it leads, the link stays, and nothing is left beside it.
TEST(CreateDemo, ALinkAtThePlaceIsRefusedAndNothingIsMadeWhereItLeads) {
    QTemporaryDir dir;
    const QString seed = dir.filePath("seed");
    ASSERT_TRUE(QDir().mkpath(seed));
    QFile sql(seed + "/1.sql");
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("CREATE TABLE t(x);");
    sql.close();
    const QString other = dir.filePath("other.db");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another program's data");
    file.close();

    for (const QString& target : {other, dir.filePath("absent.db")}) {
        SCOPED_TRACE(target.toStdString());
        const QString place = dir.filePath("data/demo.db");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        ASSERT_TRUE(QFile::link(target, place));
        try {
            devserver::createDatabase(place, seed);
            ADD_FAILURE() << "created through a link";
        } catch (const devserver::StoreError& e) {
            EXPECT_TRUE(e.text.contains("is a symbolic link")) << e.what();
        }
        EXPECT_TRUE(QFileInfo(place).isSymLink());
        EXPECT_EQ(QDir(dir.filePath("data"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"demo.db"});
        QFile::remove(place);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "another program's data");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.db")));

    devserver::createDatabase(dir.filePath("data/demo.db"), seed);
    EXPECT_TRUE(devserver::Store(dir.filePath("data/demo.db")).hasTable("t"));
    EXPECT_EQ(QDir(dir.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"demo.db"});
}

}  // namespace
