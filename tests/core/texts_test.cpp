/*
 * Checks how label, message and question texts reach the caller: from the cache of the current
 * language in the machine settings, or else from the in-process server, whose answer is then
 * cached. Each test starts on a fresh demo database with the in-memory state reset. Afterwards it
 * compares the returned text with the cache, the server's journal and the recorded boxes and
 * status texts. Boxes are announced before the call that raises them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/mod_Global_Log.h"
#include "texts_fixture.h"

namespace {

using TextServiceTest = ServerRunTest;

TEST_F(TextServiceTest, TheFirstRunInALanguageFetchesAndCachesTheNextFetchesNothing) {
    EXPECT_EQ(gZGLOB_GetLabel("qzmnu.File"), "&File");
    EXPECT_EQ(gZGLOB_GetLabel("qzfrm.DelGroup"), "Delete Group");
    EXPECT_EQ(dialogs().statusTexts, QStringList{"Fetching the texts of this language..."});
    EXPECT_EQ(cached("qzmnu.File"), "&File");
    EXPECT_EQ(cached("qzfrm.DelGroup"), "Delete Group");
    // The status text shown during the fetch is itself a server message, so it is cached along
    // with the labels.
    EXPECT_EQ(cached("qxqvms0403"), "Fetching the texts of this language...");
    const QStringList firstRun = serverCalls();
    // contains() compares whole entries, so the call must match to the last blank, including those
    // after the code and the 70 in the next argument.
    EXPECT_TRUE(firstRun.contains(R"(get.label("2","qx","qzmnu.File       ",")" + QString(70, ' ') +
                                  R"(",60,1,1,1,11))"))
        << firstRun.join('\n').toStdString();

    // This empties the in-memory caches and the journal but keeps the settings store, so the texts
    // below can come only from there. The recorded status texts are not part of that reset and are
    // cleared by hand.
    startRun();
    dialogs().statusTexts.clear();
    EXPECT_EQ(gZGLOB_GetLabel("qzmnu.File"), "&File");
    EXPECT_EQ(gZGLOB_GetLabel("qzfrm.DelGroup"), "Delete Group");
    EXPECT_TRUE(serverCalls().isEmpty());
    EXPECT_TRUE(dialogs().statusTexts.isEmpty());
}

TEST_F(TextServiceTest, EachLanguageHasACacheOfItsOwn) {
    // The text is planted under language 2, which startRun() selects, so it is found without a
    // fetch.
    machine().setValue(gZGLOB_TextCacheKey(), "qzfrm.DelField",
                       platform::SettingValue::fromText("  Veld weg  "));
    EXPECT_EQ(gZGLOB_GetLabel("qzfrm.DelField"), "Veld weg");  // cached texts come back trimmed
    gsUserLanguage = "1";
    EXPECT_EQ(gZGLOB_TextCacheKey(), "Software\\Zarn\\Calvoro\\Language.1");
    // The demo server has no Dutch texts at all: the error is shown by its code, with the label's.
    dialogs().expectBox("qxqvms0201:qzfrm.DelField, ,", 48, "Calvoro", platform::Ok);
    EXPECT_EQ(gZGLOB_GetLabel("qzfrm.DelField"), "qzfrm.DelField");
}

TEST_F(TextServiceTest, OnlyTheFirstMissingLabelOfARunIsReportedAndNoneIsCached) {
    dialogs().expectBox("Label qzno.Such does not exist.", 48, "Calvoro", platform::Ok);
    EXPECT_EQ(gZGLOB_GetLabel("qzno.Such"), "qzno.Such");
    EXPECT_EQ(gZGLOB_GetLabel("qzno.Other"), "qzno.Other");
    EXPECT_TRUE(gbLabelMissingShown);
    EXPECT_EQ(cached("qzno.Such"), "<none>");
    EXPECT_EQ(cached("qzno.Other"), "<none>");
}

// The box tells of the first only; the log names each missing caption once, however often it is asked.
TEST_F(TextServiceTest, EveryMissingLabelOfARunIsWrittenToTheLogOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("log"));
    gsBaseDir = dir.path();
    gbLogging = gbNewLog = true;
    gGLOB_WriteLog("start");
    gbNewLog = false;
    dialogs().expectBox("Label qzno.Such does not exist.", 48, "Calvoro", platform::Ok);
    // Five lookups leave three lines: qzno.Such is asked twice and qzfrm.DelGroup exists.
    for (const char* code : {"qzno.Such", "qzno.Other", "qzfrm.DelGroup", "qzno.Such", "qzno.Third"})
        EXPECT_FALSE(gZGLOB_GetLabel(code).isEmpty());
    gbLogging = false;
    gsBaseDir.clear();
    QFile file(dir.path() + "/log/OmbrelEd.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList missing;
    for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        // Takes everything after the first ") - ", which drops the prefix of the log line and
        // keeps the message whole.
        const QString text = line.section(") - ", 1);
        if (text.startsWith("Label ")) missing << text;
    }
    EXPECT_EQ(missing, (QStringList{"Label qzno.Such does not exist: its code is shown",
                                    "Label qzno.Other does not exist: its code is shown",
                                    "Label qzno.Third does not exist: its code is shown"}));
}

TEST_F(TextServiceTest, AnUnknownMessageGivesItsCodeUncached) {
    // An unknown message gives its own code, whereas an unknown question, in the next test, gives
    // an empty text.
    EXPECT_EQ(gZGLOB_GetText("qxqvms9999", textkind::Message), "qxqvms9999");
    EXPECT_EQ(cached("qxqvms9999"), "<none>");
    EXPECT_EQ(gZGLOB_GetText("qxqvms0401", textkind::Message), "Ready");
    EXPECT_EQ(cached("qxqvms0401"), "Ready");
}

TEST_F(TextServiceTest, QuestionsAreCachedWithoutThePackage) {
    EXPECT_EQ(gZGLOB_GetText("qvms0003", textkind::Question), "The form has been changed. Save the changes?");
    EXPECT_EQ(cached("qvms0003"), "The form has been changed. Save the changes?");
    EXPECT_EQ(gZGLOB_GetText("qvms9999", textkind::Question), "");
    EXPECT_EQ(cached("qvms9999"), "<none>");
}

TEST_F(TextServiceTest, RecordLengthsAndOtherKindsNeverTouchTheCacheOrTheServer) {
    EXPECT_EQ(gZGLOB_GetText("qxlmd301", textkind::RecordLength), "214");
    EXPECT_EQ(gZGLOB_GetText("domainset", textkind::RecordLength), "63");
    // qzmnu.File is a label the server does have, so the empty answers come from the kinds 1 and 6
    // and not from the code.
    EXPECT_EQ(gZGLOB_GetText("qzmnu.File", 1), "");
    EXPECT_EQ(gZGLOB_GetText("qzmnu.File", 6), "");
    EXPECT_TRUE(machine().valueNames(gZGLOB_TextCacheKey()).isEmpty());
    EXPECT_TRUE(serverCalls().isEmpty());
}

TEST_F(TextServiceTest, AnUnwritableCacheWarnsAndStillGivesTheText) {
    // The text is fetched as usual and only its storing fails, so the caller still gets it after
    // the warning.
    machine().failWrites = true;
    dialogs().expectBox("Could't set Registry Entry", 48, "Calvoro", platform::Ok);
    EXPECT_EQ(gZGLOB_GetText("qzfrm.DelGroup", textkind::Label), "Delete Group");
}

}  // namespace
