// The debug view: one record as XML in the tmp folder, numbered per run, with its stylesheet
// written once; the stylesheet turns it into the tables of properties.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "clipboard/clipboard_fixture.h"

namespace {

using cliptest::valuesOf;
using fixture::F;
using fixture::G;

class DebugViewTest : public cliptest::ClipboardTest {
  protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        gsBaseDir = base.path();
        // Group 3 (number 4) holds the sub-groups 6 (number 7) and 8; group 6 holds fields whose
        // first has order number 40.
        fixture::build(tree, G(0, {G(3, {G(6, {F(1, 40), F(2, 50)}), G(8, {F(3, 60)})})}));
        FieldDefinition& field = f(1);
        field.sLabelDescSO = "Größe <ü>";
        field.sDomainPackage = "ab";
        field.sDomainCode = "cstnr";
        field.iElement = 3;
        field.bLinkDisplFormatToDomain = true;
        field.iFieldXPos = 12;
        field.iColumnId = 2;
    }
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The page a viewer shows: the file run through its stylesheet.
    QString transformed(const QString& path) {
        QProcess xsltproc;
        xsltproc.setWorkingDirectory(QFileInfo(path).absolutePath());
        xsltproc.start("xsltproc", {QDir(base.path()).filePath("tmp/cvr.xsl"), path});
        EXPECT_TRUE(xsltproc.waitForFinished(30000));
        EXPECT_EQ(xsltproc.exitCode(), 0) << xsltproc.readAllStandardError().toStdString();
        return QString::fromUtf8(xsltproc.readAllStandardOutput());
    }
    static QString cellAfter(const QString& html, const QString& label) {
        const QRegularExpression re("<b>" + QRegularExpression::escape(label) +
                                    "</b></td>\\s*<td[^>]*>([^<]*)</td>");
        return re.match(html).captured(1).trimmed();
    }
    QTemporaryDir base;
};

TEST_F(DebugViewTest, TwoViewsWriteTwoNumberedFilesAndTheStylesheetOnce) {
    const QString tmp = QDir(base.path()).filePath("tmp");
    ASSERT_FALSE(QDir(tmp).exists());
    ASSERT_TRUE(gCLIP_CopyStructure("f_1", false));
    EXPECT_EQ(giDebugFileNr, 1);
    EXPECT_TRUE(gbStylesheetWritten);
    ASSERT_TRUE(QFile::remove(QDir(tmp).filePath("cvr.xsl")));
    ASSERT_TRUE(gCLIP_CopyStructure("g_3", false));
    EXPECT_EQ(giDebugFileNr, 2);
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files), (QStringList{"cvr1.xml", "cvr2.xml"}));
    EXPECT_EQ(gCLIP_DebugFilePath(2), QDir(tmp).filePath("cvr2.xml"));

    const QString field = read(QDir(tmp).filePath("cvr1.xml"));
    EXPECT_TRUE(field.startsWith(
        "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"cvr.xsl\"?>\r\n"
        "<body>\r\n"));
    EXPECT_TRUE(field.endsWith("</body>\r\n"));
    EXPECT_EQ(valuesOf(field, "cvr_id"), QStringList{" 0"});
    // The record alone, with its own ids and the positions of the alignment.
    const QString props = field.section("<fieldprops>", 1).section("</fieldprops>", 0, 0);
    EXPECT_EQ(props.count("\r\n"), 68);
    EXPECT_EQ(valuesOf(field, "nomod"), QStringList{" 40"});
    EXPECT_EQ(valuesOf(field, "grpi"), QStringList{" 7"});
    EXPECT_EQ(valuesOf(field, "lnextfield"), QStringList{" 50"});
    EXPECT_EQ(valuesOf(field, "ifieldxpos"), QStringList{" 12"});
    EXPECT_EQ(field.count("<field>"), 1);

    // Well-formed XML that keeps a label outside ASCII.
    QXmlStreamReader xml(field);
    QString label;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("slabeldescso"))
            label = xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(label, "Größe <ü>");

    const QString group = read(QDir(tmp).filePath("cvr2.xml"));
    EXPECT_EQ(valuesOf(group, "grpi"), QStringList{" 4"});
    EXPECT_EQ(valuesOf(group, "lchildgroup"), QStringList{" 7"});
    EXPECT_EQ(group.count("<group>"), 1);
    EXPECT_EQ(group.count("<field>"), 0);
}

TEST_F(DebugViewTest, TheRootIsTheFormsGroupRecord) {
    ASSERT_TRUE(gCLIP_CopyStructure("g_0", false));
    const QString root = read(gCLIP_DebugFilePath(1));
    EXPECT_EQ(valuesOf(root, "grpi"), QStringList{" 1"});
    EXPECT_EQ(valuesOf(root, "lchildgroup"), QStringList{" 4"});
}

TEST_F(DebugViewTest, TheStylesheetShowsTheHeadingsAndRows) {
    if (QStandardPaths::findExecutable("xsltproc").isEmpty()) GTEST_SKIP() << "xsltproc is not installed";
    ASSERT_TRUE(gCLIP_CopyStructure("f_1", false));
    ASSERT_TRUE(gCLIP_CopyStructure("g_6", false));

    const QString field = transformed(gCLIP_DebugFilePath(1));
    EXPECT_TRUE(field.contains("<title>CVR Debug Info</title>"));
    EXPECT_TRUE(field.contains("<h2>Field Information</h2>"));
    EXPECT_TRUE(field.contains("<h3>Calculated properties</h3>"));
    EXPECT_TRUE(field.contains("<h3>Other properties</h3>"));
    EXPECT_EQ(field.count("<tr>"), 5 + 58);
    EXPECT_EQ(cellAfter(field, "Field X position"), "12");
    EXPECT_EQ(cellAfter(field, "Column Id"), "2");
    EXPECT_EQ(cellAfter(field, "Omod Number"), "40");
    EXPECT_EQ(cellAfter(field, "Element"), "3");
    EXPECT_EQ(cellAfter(field, "Domain (cpac cdom)"), "abcstnr");
    EXPECT_EQ(cellAfter(field, "Link Display Format to Domain"), "True");
    EXPECT_EQ(cellAfter(field, "Label desc. SO"), "Größe &lt;ü&gt;");
    EXPECT_EQ(cellAfter(field, "Display Format"), "");

    const QString group = transformed(gCLIP_DebugFilePath(2));
    EXPECT_TRUE(group.contains("<h2>Group Information</h2>"));
    EXPECT_EQ(group.count("<tr>"), 19);
    EXPECT_EQ(cellAfter(group, "Group number"), "7");
    EXPECT_EQ(cellAfter(group, "First field in group"), "40");
    EXPECT_EQ(cellAfter(group, "Repeating group"), "False");
}

TEST_F(DebugViewTest, AFileThatCannotBeWrittenIsReportedAndTheEditorGoesOn) {
    QFile blocker(QDir(base.path()).filePath("tmp"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the tmp folder belongs
    blocker.close();
    // The base folder as the editor names it, beside its program's folder; the box names it clean.
    ASSERT_TRUE(QDir(base.path()).mkdir("bin"));
    gsBaseDir = base.path() + "/bin/..";
    dialogs().expectBoxContaining(
        "The file " + QDir::toNativeSeparators(base.path() + "/tmp/cvr.xsl") + " could not be written",
        platform::Ok);
    EXPECT_FALSE(gCLIP_CopyStructure("f_1", false));
    EXPECT_EQ(giDebugFileNr, 0);
    EXPECT_FALSE(gbStylesheetWritten);
}

// A link planted where a debug file or the stylesheet goes is removed, never written through: the
// file it points to outside tmp keeps its text, and a regular file takes the link's place.
TEST_F(DebugViewTest, APlantedLinkInTmpIsNotFollowed) {
    const QString tmp = QDir(base.path()).filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    QTemporaryDir outside;
    for (const QString name : {"cvr.xsl", "cvr1.xml"}) {
        const QString victim = QDir(outside.path()).filePath(name);
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        ASSERT_TRUE(QFile::link(victim, QDir(tmp).filePath(name)));
    }
    ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath("absent"), QDir(tmp).filePath("cvr2.xml")));

    ASSERT_TRUE(gCLIP_CopyStructure("f_1", false));
    ASSERT_TRUE(gCLIP_CopyStructure("f_2", false));
    for (const QString name : {"cvr.xsl", "cvr1.xml"})
        EXPECT_EQ(read(QDir(outside.path()).filePath(name)), "keep") << name.toStdString();
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), (QStringList{"cvr.xsl", "cvr1.xml"}));
    for (const QString name : {"cvr.xsl", "cvr1.xml", "cvr2.xml"}) {
        const QFileInfo info(QDir(tmp).filePath(name));
        EXPECT_TRUE(info.isFile() && !info.isSymLink()) << name.toStdString();
    }
    EXPECT_TRUE(read(gCLIP_DebugFilePath(2)).contains("<nomod> 50</nomod>"));
}

// A tmp folder that is itself a link is refused with one box; nothing is written where it points.
TEST_F(DebugViewTest, ATmpFolderThatIsALinkIsRefused) {
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), QDir(base.path()).filePath("tmp")));
    dialogs().expectBoxContaining("is a symbolic link", platform::Ok);
    EXPECT_FALSE(gCLIP_CopyStructure("f_1", false));
    EXPECT_EQ(giDebugFileNr, 0);
    EXPECT_FALSE(gbStylesheetWritten);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

// The paths of the files are clean, whatever way the base folder was written.
TEST_F(DebugViewTest, ThePathsAreAbsoluteAndClean) {
    gsBaseDir = base.path() + "/sub/..";
    EXPECT_EQ(gCLIP_DebugFilePath(3), QDir(base.path()).filePath("tmp/cvr3.xml"));
}

}  // namespace
