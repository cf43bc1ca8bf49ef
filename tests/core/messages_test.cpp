#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/mod_Global_Log.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "texts_fixture.h"

namespace {

using platform::Cancel;
using platform::Ok;
using platform::Yes;

TEST(MessageFormat, PlaceholdersAreFilledAsTheServerTextsExpect) {
    struct Case {
        QString text, a1, a2, a3, expected;
    };
    const QList<Case> cases = {
        {"one%ntwo++three", "", "", "", "one\r\ntwo\r\nthree"},
        {"from %s to %s", "A", "B", "", "from A to B"},
        {"from %s to %s", "x%sy", "B", "C", "from xBy to C"},  // each search starts from the text's start
        {"%2$s before %1$s", "A", "B", "", "B before A"},
        {"%1$s and %3$s", "A", "B", "C", "A and %3$s"},  // no %2$s: the chain stops
        {"plain", "A", "", "", "plain:A, , "},
        {"plain", "", "B", "C", "plain"},
        {"%s%s%s%s", "1", "2", "3", "123%s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gGLOB_FormatMessage(c.text, c.a1, c.a2, c.a3), c.expected) << c.text.toStdString();
}

TEST(MessageCodes, WarningAndErrorNumbersMapToTheirTableValues) {
    EXPECT_EQ(mGLOB_MessageCode(2, 16), "qvms0115");
    EXPECT_EQ(mGLOB_MessageCode(2, 40), "qvms0148");
    EXPECT_EQ(mGLOB_MessageCode(3, 17), "lmdd0014");
    EXPECT_EQ(mGLOB_MessageCode(3, 3), "qvms0212");
    for (int missing : {1, 8, 12, 19}) EXPECT_TRUE(mGLOB_MessageCode(2, missing).isEmpty()) << missing;
    EXPECT_TRUE(mGLOB_MessageCode(3, 2).isEmpty());
    EXPECT_TRUE(mGLOB_MessageCode(4, 1).isEmpty());
}

class MessageServiceTest : public ServerRunTest {
  protected:
    // Logging into a base folder of its own; without the log folder every line after the first fails.
    void startLogging(bool withLogFolder) {
        ASSERT_TRUE(base.isValid());
        if (withLogFolder) QDir(base.path()).mkpath("log");
        gsBaseDir = base.path();
        gbLogging = true;
        gbNewLog = false;
        gGLOB_ResetLog();
    }
    QString log() const {
        QFile f(base.filePath("log/OmbrelEd.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    QTemporaryDir base;
};

TEST_F(MessageServiceTest, AWarningIsFetchedOncePerRunShownAndLogged) {
    startLogging(true);
    bool showingDuringBox = false;
    dialogs().onBox = [&](const fake::ShownBox&) { showingDuringBox = gbMessageShowing; };
    dialogs()
        .expectBox("No help file was found.", 48, "Calvoro", Ok)
        .expectBox("No help file was found.", 48, "Calvoro", Ok);

    EXPECT_EQ(gGLOB_ShowMessage(2, 16, 48), Ok);
    EXPECT_EQ(gGLOB_ShowMessage(2, 16, 48), Ok);

    EXPECT_TRUE(showingDuringBox);
    EXPECT_FALSE(gbMessageShowing);
    EXPECT_EQ(serverCalls().filter("get.message(").size(), 1);
    EXPECT_EQ(log().count("Message: No help file was found."), 2);
}

TEST_F(MessageServiceTest, TheLogLineKeepsTheLineBreaksOfTheFormattedText) {
    startLogging(true);
    dialogs().expectBox(
        "This form was stored by an older version of Calvoro. Convert it?\r\nNo opens the form read-only.",
        52, "Calvoro", platform::No);
    EXPECT_EQ(gGLOB_ShowMessage(0, 10, 52), platform::No);
    EXPECT_TRUE(log().contains(
        "Message: This form was stored by an older version of Calvoro. Convert it?\r\nNo opens"));
}

TEST_F(MessageServiceTest, TheAnswerStandsWhenTheLogCannotBeWritten) {
    startLogging(false);
    dialogs().expectBox("The form has been changed. Save the changes?", 51, "Calvoro", Yes);
    EXPECT_EQ(gGLOB_ShowMessage(0, 3, 51), Yes);
}

TEST_F(MessageServiceTest, AQuestionCarriesTheLabelOfItsTitle) {
    dialogs().expectBox("Delete group 7 with all its sub-groups and fields?", 52, "Delete Group", Yes);
    EXPECT_EQ(gGLOB_ShowMessage(0, 1, 52, " 7"), Yes);
}

// A question the server lacks, or could not send, is asked all the same: by its code with what it names
// behind it, under its title, with the caller's buttons and default; the user's answer is returned.
TEST_F(MessageServiceTest, AQuestionWithoutTextIsAskedByItsCodeWithTheCallersButtons) {
    struct Case {
        const char* name;
        const char* language;
        const char* deleted;  // the server's texts deleted first; nullptr for none
        const char* failed;   // a function whose call fails; nullptr for none
        int number;
        int buttons;
        QString a1;
        QString prompt;
        QString title;
        int answer;
    };
    const int yesNoCancelDefaultNo = platform::BoxStyle::YesNoCancel + platform::BoxStyle::Exclamation +
                                     platform::BoxStyle::DefaultButton2;
    const Case cases[] = {
        {"deleted", "2", "DELETE FROM qxlmd450 WHERE cmes = 'qvms0003'", nullptr, 3, yesNoCancelDefaultNo, "",
         "qxqvms0003", "Calvoro", platform::No},
        {"language without texts", "3", nullptr, nullptr, 1, 52, " 7 - Address", "qxqvms0001: 7 - Address, ,",
         "qzfrm.DelGroup", Yes},
        {"failed call", "2", nullptr, "get.question.vrc", 3, 51, "", "qxqvms0003", "Calvoro", Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRun();
        startLogging(true);
        gsUserLanguage = c.language;
        gbLabelMissingShown = true;  // told at the run's first caption
        if (c.deleted) db.exec(c.deleted);
        if (c.failed) {
            control(devserver::control::addFault(c.failed, 1, devserver::FaultKind::Error, "7"));
            dialogs().expectBoxContaining(QString("The server could not execute ") + c.failed + "(", Ok);
        }
        dialogs().expectBox(c.prompt, c.buttons, c.title, c.answer);
        EXPECT_EQ(gGLOB_ShowMessage(0, c.number, c.buttons, c.a1), c.answer);
        dialogs().verifyAllShown();
        EXPECT_TRUE(log().contains("Message: " + c.prompt)) << log().toStdString();
        EXPECT_EQ(cached(c.number == 1 ? "qvms0001" : "qvms0003"), "<none>") << "a later run asks again";
    }
}

TEST_F(MessageServiceTest, AStatusTextGoesToTheStatusBarUnlogged) {
    startLogging(true);
    EXPECT_EQ(gGLOB_ShowMessage(4, 5, -1, "95%"), 0);
    EXPECT_EQ(dialogs().statusTexts, QStringList{"Loading the form... 95%"});
    EXPECT_TRUE(dialogs().shown.isEmpty());
    EXPECT_FALSE(log().contains("Message:"));
    EXPECT_EQ(cached("qxqvms0405"), "Loading the form... %s");  // status texts live in the text cache
}

// The load shows a status after every block it reads: the text is looked up once a run, also when
// the settings' text cache loses it, and one that could not be fetched is asked for again.
TEST_F(MessageServiceTest, AStatusTextIsLookedUpOnceARunOnceItIsKnown) {
    control(devserver::control::addFault("get.message", 1, devserver::FaultKind::Error, "77"));
    dialogs().expectBoxContaining("error 77", Ok);
    gGLOB_ShowMessage(4, 5, -1, "30%");
    gGLOB_ShowMessage(4, 5, -1, "30%");
    ASSERT_TRUE(platform_.machine->deleteValue(gZGLOB_TextCacheKey(), "qxqvms0405"));
    gGLOB_ShowMessage(4, 5, -1, "30%");
    EXPECT_EQ(serverCalls().filter("qxqvms0405").size(), 2) << "failed once, then fetched once";
    EXPECT_EQ(dialogs().statusTexts.mid(1), QStringList(2, "Loading the form... 30%"));
}

// A status text the server does not have shows as its code, and is asked for once a run: the load and
// the store show it at every block and every percent.
TEST_F(MessageServiceTest, AStatusTextTheServerLacksShowsItsCodeAndIsAskedForOnceARun) {
    db.exec("DELETE FROM qxlmd450 WHERE cmes = 'qvms0405'");
    gGLOB_ShowMessage(4, 5, -1, "10%");
    gGLOB_ShowMessage(4, 5, -1, "20%");
    const StatusLine progress(5);
    progress.show("30%");
    EXPECT_EQ(dialogs().statusTexts,
              (QStringList{"qxqvms0405:10%, ,", "qxqvms0405:20%, ,", "qxqvms0405:30%, ,"}));
    EXPECT_EQ(serverCalls().filter("qxqvms0405").size(), 1);
    EXPECT_EQ(cached("qxqvms0405"), "<none>") << "a later run asks again";
}

// A status line has its text from the moment it is made: shown while the server may not be called, it
// calls nothing, in a language whose texts the server lacks as well as in one whose texts are cached.
TEST_F(MessageServiceTest, AStatusLineAsksTheServerOnlyWhenItIsMade) {
    for (const char* language : {"2", "3"}) {
        SCOPED_TRACE(language);
        startRun();
        gsUserLanguage = language;
        dialogs().statusTexts.clear();
        const StatusLine progress(5);
        const int callsWhenMade = int(serverCalls().size());
        EXPECT_EQ(callsWhenMade, 1) << "the text is fetched when the line is made";
        control(devserver::control::resetJournal());
        for (int block = 0; block < 3; ++block) progress.show("30%");
        EXPECT_TRUE(serverCalls().isEmpty()) << serverCalls().join('\n').toStdString();
        const QString shown = QString(language) == "2" ? "Loading the form... 30%" : "qxqvms0405:30%, ,";
        EXPECT_EQ(dialogs().statusTexts, QStringList(3, shown));
    }
}

// A warning or error the server does not have in the user's language is shown by its code, with what
// it names behind it, not by the server's answer for an unknown message.
TEST_F(MessageServiceTest, AnErrorTheServerLacksIsShownByItsCode) {
    gsUserLanguage = "3";
    dialogs().expectBox("qxqvms0201:qzno.Such, ,", 48, "Calvoro", Ok);
    EXPECT_EQ(gGLOB_ShowMessage(3, 1, 48, "qzno.Such"), Ok);
    db.exec("DELETE FROM qxlmd450 WHERE cmes = 'qvms0114'");
    gsUserLanguage = "2";
    gGLOB_ResetMessageCache();
    dialogs().expectBox("qxqvms0114", 48, "Calvoro", Ok);
    EXPECT_EQ(gGLOB_ShowMessage(2, 15, 48), Ok);
}

TEST_F(MessageServiceTest, AFailedFetchShowsAnEmptyTextAndKeepsItForTheRun) {
    control(devserver::control::addFault("get.message", 1, devserver::FaultKind::Error, "77"));
    dialogs().expectBoxContaining("error 77", Ok);  // the server error, reported with its own message
    dialogs().expectBox("", 16, "Calvoro", Ok).expectBox("", 16, "Calvoro", Ok);
    EXPECT_EQ(gGLOB_ShowMessage(3, 15, 16), Ok);
    EXPECT_EQ(gGLOB_ShowMessage(3, 15, 16), Ok);
    EXPECT_EQ(serverCalls().filter("qxqvms0217").size(), 1);
}

// The box of a failed call is filled with a text that another call fetches: it still names the call
// that failed. A failing fetch of that text itself ends with a box, not a loop.
TEST_F(MessageServiceTest, TheBoxOfAFailedCallNamesThatCall) {
    struct Case {
        const char* function;
        std::function<void()> call;
        QStringList boxes;  // in the order shown
    };
    const QList<Case> cases = {
        {"get.label",
         [] { gZGLOB_GetLabel("qzfrm.DelGroup"); },
         {R"(The server could not execute get.label("2","qx","qzfrm.DelGroup )"}},
        {"get.message",
         [] { gGLOB_ShowMessage(3, 15, 16); },
         {R"(:get.message("qxqvms0212","2",)", R"(:get.message("qxqvms0217","2",)", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        startRun();
        control(devserver::control::addFault(c.function, 1, devserver::FaultKind::Error, "42"));
        if (QString(c.function) == "get.message")  // the fetch of the failed call's own text fails too
            control(devserver::control::addFault(c.function, 2, devserver::FaultKind::Error, "42"));
        for (const QString& box : c.boxes) dialogs().expectBoxContaining(box, Ok);
        c.call();
        dialogs().verifyAllShown();
    }
}

}  // namespace
