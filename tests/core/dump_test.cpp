/*
 * Checks the text that gGLOB_DumpDefinitions puts in the log for groups, fields, domains and
 * commands. The fixture gives each test a fresh temporary base directory, a tick value it controls
 * and reset global arrays. A test then fills the global arrays and counters directly, calls the
 * dump or gGLOB_WriteLog, and reads the file back. Comparisons use either the raw bytes or a
 * normalised copy without time prefixes. Because the state is global, both ends of a test reset
 * it, and settings such as gsBaseDir and gbLogging have to be assigned after a reset.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

namespace {

class DumpTest : public ::testing::Test {
  protected:
    // The reset comes first so that leftovers of an earlier test are gone before this one's
    // settings are made. If the temporary directory is invalid, the fatal assertion leaves SetUp
    // and gtest skips the test body, so nothing is logged elsewhere.
    void SetUp() override {
        gGLOB_ResetCoreState();
        ASSERT_TRUE(dir.isValid());
        gsBaseDir = dir.path();
        QDir(dir.path()).mkdir("log");
        // The lambda reads the member through this, so a test moves time simply by changing tick.
        platform::setTickSource([this] { return tick; });
        gbLogging = true;
        gGLOB_InitGlobalArrays();
    }
    void TearDown() override {
        // The installed source holds a pointer to this fixture. It has to be dropped here, before
        // the object is destroyed, or a later log entry would read a dead member.
        platform::setTickSource({});
        gGLOB_ResetCoreState();
    }
    // Opened without text mode so that CR LF reaches the tests unchanged. A file that can't be
    // opened gives "<missing>", which keeps "no log was created" apart from "the log is empty".
    QString rawLog() const {
        QFile f(dir.path() + "/log/OmbrelEd.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    }
    // The log without the writer's time prefixes, with LF for CR LF so expectations stay readable.
    QString log() const {
        // The multiline option lets ^ match after each line feed, so the prefix of every entry
        // goes, not just the first. It takes a form such as "12:00:00 (0.000) - ", with a point or
        // a comma as decimal sign.
        static const QRegularExpression prefix(R"(^\d\d:\d\d:\d\d \(\d+[.,]\d{3}\) - )",
                                               QRegularExpression::MultilineOption);
        QString text = rawLog();
        text.remove(prefix);
        return text.replace("\r\n", "\n");
    }
    QTemporaryDir dir;
    qint64 tick = 1000;
};

TEST_F(DumpTest, WritesUsedRecordsInOrderAndSkipsFreeSlots) {
    // Root group and group 3 in use, group 2 a free slot.
    gGLOB_AddFreeGroupSlots(2);
    // Groups sit one below their number: Grpi 1 is in slot 0 and Grpi 3 in slot 2. The dump labels
    // records by slot, so Grpi 3 is expected under "Group  2". Fields differ, as field 1 is in
    // slot 1.
    GroupDefinition& root = gaGroups[0];
    root.Grpi = 1;
    root.lChildGroup = 3;
    root.bVirtualGroup = true;
    root.bGroupInSingleOcc = true;
    root.iGroupWidth = 1;
    GroupDefinition& sub = gaGroups[2];
    sub.Grpi = 3;
    sub.sLabelCode = "qzgrp.Main";
    sub.lGroupLevel = 1;
    sub.lParentGroup = 1;
    sub.lFirstField = 10;
    sub.lAlignmentGroupId = -2;
    sub.bShowGroupBox = true;
    sub.iGroupWidth = 40;

    // Field 1 in use, field 2 free, field 3 in use but beyond the fields counted.
    gGLOB_AddFreeFieldSlots(3);
    // Serves as the highest index to look at, free slots included: 1 is dumped, 2 is skipped as
    // free, 3 isn't reached although its lFieldId is set.
    giNrOfFields = 2;
    FieldDefinition& f = gaFields[1];
    f.lFieldId = 1;
    f.sFieldName = "qxlmd301.cfld";
    f.nOmod = 10;
    f.Grpi = 3;
    f.iElement = 1;
    f.sLabelCode = "qxlmd301.cfld";
    f.nLabelXPos = 2;
    f.iLabelLengthSO = 12;
    f.iFieldXPos = 16;
    f.iFieldYPos = 1;
    f.iFieldLength = 8;
    // Agrees with the position and length above: 16 + 8 - 1 = 23.
    f.nFieldEndPos = 23;
    f.sDomainPackage = "qx";
    f.sDomainCode = "fldn";
    // Points at gaDomains[1], whose name "qxfldn" is the package "qx" followed by the code "fldn".
    f.nDomainIndex = 1;
    f.lFieldType = 255;
    f.bLinkMaxInpLenToDomain = true;
    f.iMaxInpLen = 8;
    f.sLanguageUnitExpression = "a = \"b\"";
    f.bFieldInSingleOcc = true;
    f.lLabelPosition = 1;
    f.iLabelHeightSO = 1;
    f.nTableNrOfElements = -3;
    gaFields[3].lFieldId = 3;
    gaFields[3].sFieldName = "not counted";

    // Two domains, the second added but not loaded yet.
    gaDomains.resize(6);
    // Six elements give 5 as the last index, but giNrOfDomains = 2 bounds the dump, so slots 3 to
    // 5 stay out.
    giDomainsUBound = 5;
    giNrOfDomains = 2;
    gaDomains[1].sDomain = "qxfldn";
    gaDomains[1].lDataType = 6;
    gaDomains[1].sDataTypeDesc = "string";
    gaDomains[1].nLeng = 16;
    gaDomains[2].sDomain = "qxnone";

    // Command slot 0 is the sentinel, slot 2 is free.
    gaSpecificCommands.resize(3);
    gaSpecificCommands[1].nSpecificCommandId = 1;
    gaSpecificCommands[1].sSpecificCommand = "run.it";
    gaSpecificCommands[1].Grpi = 3;
    gaSpecificCommands[1].nSequenceNumber = 4;
    gaSpecificCommands[1].nCommandType = 2;
    gaSpecificCommands[1].lLinkId = 3;
    gaSpecificCommands[2].nSpecificCommandId = -1;

    gGLOB_DumpDefinitions();

    // Sections come in the order groups, fields, domains, commands, and each record ends with an
    // empty line. Empty strings leave the blank after "=", negative numbers and inner quotes
    // appear as stored, and booleans read True or False.
    const QString expected =
        "######################### Group  0\n"
        "\tgaGroups(0).sLabelCode = \n"
        "\tgaGroups(0).Grpi = 1\n"
        "\tgaGroups(0).lGroupLevel = 0\n"
        "\tgaGroups(0).lParentGroup = 0\n"
        "\tgaGroups(0).lPreviousGroup = 0\n"
        "\tgaGroups(0).lNextGroup = 0\n"
        "\tgaGroups(0).lChildGroup = 3\n"
        "\tgaGroups(0).lFirstField = 0\n"
        "\tgaGroups(0).iNrOfSubGroups = 0\n"
        "\tgaGroups(0).lAlignmentGroupId = 0\n"
        "\tgaGroups(0).bVirtualGroup = True\n"
        "\tgaGroups(0).bShowGroupBox = False\n"
        "\tgaGroups(0).bRepeatingGroup = False\n"
        "\tgaGroups(0).bGroupInSingleOcc = True\n"
        "\tgaGroups(0).bGroupInMultiOcc = False\n"
        "\tgaGroups(0).iGroupWidth = 1\n"
        "\n"
        "######################### Group  2\n"
        "\tgaGroups(2).sLabelCode = qzgrp.Main\n"
        "\tgaGroups(2).Grpi = 3\n"
        "\tgaGroups(2).lGroupLevel = 1\n"
        "\tgaGroups(2).lParentGroup = 1\n"
        "\tgaGroups(2).lPreviousGroup = 0\n"
        "\tgaGroups(2).lNextGroup = 0\n"
        "\tgaGroups(2).lChildGroup = 0\n"
        "\tgaGroups(2).lFirstField = 10\n"
        "\tgaGroups(2).iNrOfSubGroups = 0\n"
        "\tgaGroups(2).lAlignmentGroupId = -2\n"
        "\tgaGroups(2).bVirtualGroup = False\n"
        "\tgaGroups(2).bShowGroupBox = True\n"
        "\tgaGroups(2).bRepeatingGroup = False\n"
        "\tgaGroups(2).bGroupInSingleOcc = False\n"
        "\tgaGroups(2).bGroupInMultiOcc = False\n"
        "\tgaGroups(2).iGroupWidth = 40\n"
        "\n"
        "######################### Field  1\n"
        "\tgaFields(1).sFieldName = qxlmd301.cfld\n"
        "\tgaFields(1).lFieldId = 1\n"
        "\tgaFields(1).nOmod = 10\n"
        "\tgaFields(1).Grpi = 3\n"
        "\tgaFields(1).lParentField = 0\n"
        "\tgaFields(1).lNextField = 0\n"
        "\tgaFields(1).lChildField = 0\n"
        "\tgaFields(1).bFollowUp = False\n"
        "\tgaFields(1).bImmediateBehind = False\n"
        "\tgaFields(1).iElement = 1\n"
        "\tgaFields(1).sLabelCode = qxlmd301.cfld\n"
        "\tgaFields(1).nLabelXPos = 2\n"
        "\tgaFields(1).iLabelLengthSO = 12\n"
        "\tgaFields(1).iLabelLengthMO = 0\n"
        "\tgaFields(1).iFieldXPos = 16\n"
        "\tgaFields(1).iFieldYPos = 1\n"
        "\tgaFields(1).iFieldLength = 8\n"
        "\tgaFields(1).nFieldEndPos = 23\n"
        "\tgaFields(1).iColumnId = 0\n"
        "\tgaFields(1).sDomainPackage = qx\n"
        "\tgaFields(1).sDomainCode = fldn\n"
        "\tgaFields(1).nDomainIndex = 1\n"
        "\tgaFields(1).lFieldType = 255\n"
        "\tgaFields(1).sDisplayFormat = \n"
        "\tgaFields(1).bLinkDisplFormatToDomain = False\n"
        "\tgaFields(1).iMinInpLen = 0\n"
        "\tgaFields(1).iMaxDispLen = 0\n"
        "\tgaFields(1).bLinkMaxDisplLenToDomain = False\n"
        "\tgaFields(1).iMaxInpLen = 8\n"
        "\tgaFields(1).bLinkMaxInpLenToDomain = True\n"
        "\tgaFields(1).iStartPosOfString = 0\n"
        "\tgaFields(1).bDefault = False\n"
        "\tgaFields(1).sMessage = \n"
        "\tgaFields(1).bEchoField = False\n"
        "\tgaFields(1).bMandatoryInput = False\n"
        "\tgaFields(1).sLanguageUnitExpression = a = \"b\"\n"
        "\tgaFields(1).bMultiCurrency = False\n"
        "\tgaFields(1).bFieldInSingleOcc = True\n"
        "\tgaFields(1).bFieldInMultiOcc = False\n"
        "\tgaFields(1).bDependent = False\n"
        "\tgaFields(1).lLabelPosition = 1\n"
        "\tgaFields(1).iLabelHeightSO = 1\n"
        "\tgaFields(1).iLabelHeightMO = 0\n"
        "\tgaFields(1).bTableMandatory = False\n"
        "\tgaFields(1).sTableDefault = \n"
        "\tgaFields(1).nTableNrOfElements = -3\n"
        "\tgaFields(1).bTableRef = False\n"
        "\n"
        "######################### Domain  1\n"
        "\tgaDomains(1).sDomain = qxfldn\n"
        "\tgaDomains(1).lDataType = 6\n"
        "\tgaDomains(1).sDataTypeDesc = string\n"
        "\tgaDomains(1).bIsCheckBox = False\n"
        "\tgaDomains(1).sDisplayFormat = \n"
        "\tgaDomains(1).nDigb = 0\n"
        "\tgaDomains(1).nDiga = 0\n"
        "\tgaDomains(1).nLeng = 16\n"
        "\tgaDomains(1).iMaxDispLen = 0\n"
        "\tgaDomains(1).iMaxInpLen = 0\n"
        "\n"
        "######################### Domain  2\n"
        "\tgaDomains(2).sDomain = qxnone\n"
        "\tgaDomains(2).lDataType = 0\n"
        "\tgaDomains(2).sDataTypeDesc = \n"
        "\tgaDomains(2).bIsCheckBox = False\n"
        "\tgaDomains(2).sDisplayFormat = \n"
        "\tgaDomains(2).nDigb = 0\n"
        "\tgaDomains(2).nDiga = 0\n"
        "\tgaDomains(2).nLeng = 0\n"
        "\tgaDomains(2).iMaxDispLen = 0\n"
        "\tgaDomains(2).iMaxInpLen = 0\n"
        "\n"
        "######################### Form Command  1\n"
        "\tgaSpecificCommands(1).sSpecificCommand = run.it\n"
        "\tgaSpecificCommands(1).nSpecificCommandId = 1\n"
        "\tgaSpecificCommands(1).Grpi = 3\n"
        "\tgaSpecificCommands(1).lFieldId = 0\n"
        "\tgaSpecificCommands(1).nSequenceNumber = 4\n"
        "\tgaSpecificCommands(1).nCommandType = 2\n"
        "\tgaSpecificCommands(1).lLinkId = 3\n"
        "\n";
    EXPECT_EQ(log().toStdString(), expected.toStdString());
    // Each record is one log line: one time prefix per entry, CR LF throughout.
    EXPECT_EQ(rawLog().count(QRegularExpression(R"(\d\d:\d\d:\d\d \()")), 6);
    // Finds a line feed without a carriage return before it, which log() would let pass unnoticed.
    EXPECT_FALSE(rawLog().contains(QRegularExpression("[^\r]\n")));
}

// Both counters claim 50 elements while no slots were added, so the dump must be bounded by array
// size too. The root group is left out as well because its Grpi isn't set here.
TEST_F(DumpTest, CountersBeyondTheArraysStopAtTheirEnd) {
    giNrOfFields = 50;
    giNrOfDomains = 50;
    gGLOB_DumpDefinitions();  // element 0 of each is never dumped: nothing at all
    EXPECT_EQ(rawLog(), "<missing>");
}

TEST_F(DumpTest, LoggingOffWritesNothing) {
    gbLogging = false;
    // Gives the dump a record it would otherwise write, so the missing file can only come from
    // logging being off.
    gaGroups[0].Grpi = 1;
    gGLOB_DumpDefinitions();
    EXPECT_EQ(rawLog(), "<missing>");
}

TEST_F(DumpTest, ResetStartsTheIntervalsAfresh) {
    gGLOB_WriteLog("first");
    // Moves the tick from 1000 to 5000. If the first entry's tick outlived the reset, the next
    // interval would not be zero.
    tick += 4000;
    gGLOB_ResetCoreState();
    gsBaseDir = dir.path();
    gbLogging = true;
    gGLOB_WriteLog("after reset");
    // The message is part of the pattern, so the entry written before the reset can't satisfy it.
    EXPECT_TRUE(rawLog().contains(QRegularExpression(R"(\(0[.,]000\) - after reset)")))
        << rawLog().toStdString();
}

}  // namespace
