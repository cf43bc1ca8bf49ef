// What the built commands do when the user starts them on the real window: help, the inserts,
// the views, save and exit, on the demo form against the stand-in server in this process.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QXmlStreamReader>
#include <chrono>
#include <csignal>
#include <future>
#include <iterator>
#include <thread>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Help.h"
#include "core/mod_Registry.h"
#include "editor/demo_fixture.h"
#include "engine/Engine.h"
#include "platform_qt/CloseRequests.h"
#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtShell.h"
#include "window_fixture.h"

namespace {

// The no-help-file message names where the editor looked for the file.
QString noHelpFileAt(const QString& sought) {
    return "No help file was found (" +
           QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(sought).absoluteFilePath())) + ").";
}

QString soughtHelpFile() {
    return gsBaseDir + "/HELP/hlpcvr20.chm";
}

class CommandHandlersTest : public DemoWindowTest {
  protected:
    void clickButton(Command key) {
        QTest::mouseClick(window->Toolbar1()->widgetForAction(window->button(key)), Qt::LeftButton);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window->tvwGroups()->setFocus();
        QTest::keyClick(window->tvwGroups(), key, modifiers);
    }
    fake::Shell& shell() { return *platform_.shell; }
    QStringList serverCalls() const {
        QStringList calls;
        for (const devserver::JournalEntry& e : factory->last->engine()->state().journal.entries())
            calls << e.callText;
        return calls;
    }
};

TEST_F(CommandHandlersTest, HelpContentsF1AndTheHelpButtonOpenTheHelpFileOrSayThereIsNone) {
    startForEditing();
    ASSERT_TRUE(gsHelpFile.isEmpty()) << "the test folder has no help file";
    const std::function<void()> ways[] = {[&] { press(Qt::Key_F1); }, [&] { clickButton("mnuHContents"); },
                                          [&] { clickMenuItem("mnuHContents"); }};
    for (const auto& way : ways) {
        dialogs().expectBox(noHelpFileAt(soughtHelpFile()), 48, "Calvoro", platform::Ok);
        way();
        dialogs().verifyAllShown();
    }
    EXPECT_TRUE(shell().helpShown.isEmpty());

    QTemporaryDir dir;
    gsHelpFile = dir.filePath("hlpcvr20.chm");
    QFile file(gsHelpFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const auto& way : ways) way();
    ASSERT_EQ(shell().helpShown.size(), 3);
    for (const fake::Shell::Help& help : shell().helpShown) {
        EXPECT_EQ(help.file, gsHelpFile);
        EXPECT_EQ(help.command, 2);  // the topic of the window's context id
        EXPECT_EQ(help.contextId, gHELP_HelpContextId(window.get()));
    }
    EXPECT_NE(gHELP_HelpContextId(window.get()), 0);
}

TEST_F(CommandHandlersTest, SearchAndGlossaryOpenTheContentsAndTheIndex) {
    startForEditing();
    dialogs().expectBox(noHelpFileAt(soughtHelpFile()), 48, "Calvoro", platform::Ok);
    dialogs().expectBox(noHelpFileAt(soughtHelpFile()), 48, "Calvoro", platform::Ok);
    clickMenuItem("mnuHSearch");
    clickMenuItem("mnuHGlossary");
    dialogs().verifyAllShown();
    gsHelpFile = "/help/hlpcvr20.chm";
    clickMenuItem("mnuHSearch");
    clickMenuItem("mnuHGlossary");
    ASSERT_EQ(shell().helpShown.size(), 2);
    EXPECT_EQ(shell().helpShown[0].command, 0);
    EXPECT_EQ(shell().helpShown[1].command, 1);
}

TEST_F(CommandHandlersTest, TheStyleGuideItemFollowsTheDomainSettingAndOpensItsFile) {
    const QByteArray previous = qgetenv("USERDOMAIN");
    struct Case {
        const char* domain;
        const char* setting;  // nullptr: the default list
        bool shown;
    } cases[] = {{"ZARNQA", nullptr, true},
                 {"ELSEWHERE", nullptr, false},
                 {"", nullptr, false},
                 {"ZARNQA", "ELSEWHERE", false},
                 {"ELSEWHERE", "ZARNQA; ELSEWHERE", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        qputenv("USERDOMAIN", c.domain);
        if (c.setting)
            machine().setValue(gsProgramKey, "StyleGuideDomains",
                               platform::SettingValue::fromText(c.setting));
        else
            machine().deleteValue(gsProgramKey, "StyleGuideDomains");
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        startForEditing();
        EXPECT_EQ(window->item("mnuHStyle")->isVisible(), c.shown);
    }
    machine().setValue(gsProgramKey, "StyleGuideHelpFile",
                       platform::SettingValue::fromText("/net/style.chm"));
    clickMenuItem("mnuHStyle");
    ASSERT_EQ(shell().helpShown.size(), 1);
    EXPECT_EQ(shell().helpShown[0].file, "/net/style.chm");
    // A file the viewer cannot open is not passed over in silence.
    shell().succeed = false;
    dialogs().expectBox(noHelpFileAt("/net/style.chm"), 48, "Calvoro", platform::Ok);
    clickMenuItem("mnuHStyle");
    qputenv("USERDOMAIN", previous);
}

// The offscreen desktop has no viewer, as a system without one: F1 on a help file and Shift+6 on a
// node say so and where the file is. The debug file is written all the same, and a link planted at
// its place gives way without what it points to being written.
TEST_F(CommandHandlersTest, WithoutAViewerHelpAndTheDebugViewSayWhereTheFileIs) {
    platform::install(std::make_unique<platform::QtShell>());
    startForEditing();
    QTemporaryDir base;
    gsBaseDir = base.path();
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    ASSERT_TRUE(QDir(base.path()).mkpath("HELP"));
    gsHelpFile = base.filePath("HELP/hlpcvr20.chm");
    QFile help(gsHelpFile);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    dialogs().expectBoxContaining(
        "The help file is at " + native(gsHelpFile) + ", but no viewer is installed", platform::Ok);
    press(Qt::Key_F1);
    dialogs().verifyAllShown();

    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.xml");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    const QString tmp = base.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(QFile::link(victim, QDir(tmp).filePath("cvr1.xml")));
    QString field;
    for (const DesignNode n : window->tree().nodesInDisplayOrder())
        if (field.isEmpty() && gCALV_bIsFieldKey(window->tree().key(n))) field = window->tree().key(n);
    window->SetFocusToNode(field);
    dialogs().expectBoxContaining(
        "The debug file is at " + native(QDir(tmp).filePath("cvr1.xml")) + ", but no viewer is installed",
        platform::Ok);
    press(Qt::Key_6, Qt::ShiftModifier);
    dialogs().verifyAllShown();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
    const QFileInfo written(QDir(tmp).filePath("cvr1.xml"));
    EXPECT_TRUE(written.isFile() && !written.isSymLink());
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"cvr.xsl", "cvr1.xml"}));
}

TEST_F(CommandHandlersTest, InsertGroupAndFieldAddTheirNodesAtTheSelection) {
    startForEditing();
    DesignTree& tree = window->tree();
    const DesignNode root = tree.find("g_0");
    const int children = tree.childCount(root);
    press(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_EQ(tree.childCount(root), children + 1);
    const DesignNode group = tree.child(root, children);
    EXPECT_EQ(tree.selected(), group);
    EXPECT_EQ(tree.image(group), "group");
    EXPECT_TRUE(gbModified);

    clickButton("mnuEInsertField");  // under the new group
    ASSERT_EQ(tree.childCount(group), 1);
    const DesignNode field = tree.child(group, 0);
    EXPECT_EQ(tree.selected(), field);
    EXPECT_EQ(tree.image(field), "label");
    EXPECT_EQ(gaFields[size_t(gCALV_lIndexOfKey(tree.key(field)))].sFieldName, "label.only");

    clickMenuItem("mnuEInsertField");  // beside the selected field
    EXPECT_EQ(tree.childCount(group), 2);
    EXPECT_EQ(tree.selected(), tree.child(group, 1));
}

TEST_F(CommandHandlersTest, AViewItemRetextsTheTreeAndIsRemembered) {
    startForEditing();
    DesignTree& tree = window->tree();
    const QString fieldKey = gaFields[1].sNodeKey;
    const QString before = tree.text(tree.find(fieldKey));
    clickMenuItem("mnuVPosition");
    EXPECT_EQ(giShowProp, 3);
    EXPECT_EQ(gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, "SHOWPROP", "0"), 3);
    EXPECT_NE(tree.text(tree.find(fieldKey)), before);
    EXPECT_EQ(tree.text(tree.find(fieldKey)), window->msFieldProps(1, fieldKey));
    // The marked view again changes nothing and keeps its mark.
    clickMenuItem("mnuVPosition");
    EXPECT_EQ(giShowProp, 3);
    for (const CommandId id : {cmd::mnuVDefault, cmd::mnuVPosition})
        EXPECT_EQ(window->item(id)->isChecked(), id == cmd::mnuVPosition) << commandName(id);
}

TEST_F(CommandHandlersTest, SaveStoresAndHasTheFormDumpedSaveAndExitEnds) {
    startForEditing();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(serverCalls().filter("ext.dump.form(").size() == 1) << serverCalls().join("\n").toStdString();
    EXPECT_FALSE(gbModified);
    ASSERT_NE(goZarnObject, nullptr);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(goZarnObject, nullptr) << "the exit quit the server session";
}

TEST_F(CommandHandlersTest, TheExitItemAsksAboutChangesAndEndsTheSession) {
    startForEditing();
    gbModified = true;
    dialogs().expectBox("The form has been changed. Save the changes?", 51, "Calvoro", platform::No);
    clickMenuItem("mnuFExit");
    EXPECT_EQ(goZarnObject, nullptr);
}

// A status text stays in the first panel until the next one, whatever the menus show meanwhile.
TEST_F(CommandHandlersTest, StatusTextsStayWhileTheMenusAreHovered) {
    startForEditing();
    const QString ready = "Ready";
    platform::QtDialogs().setStatusText(1, ready);  // as the message service writes a status text
    EXPECT_EQ(window->statusText(), ready);
    QMenu* file = window->menu("mnuFile");
    window->item("mnuFSave")->setStatusTip("a tip");
    QMenuBar* bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->item("mnuFile")).center());
    ASSERT_EQ(QApplication::activePopupWidget(), file);
    QTest::mouseMove(file, file->actionGeometry(window->item("mnuFSave")).center());
    EXPECT_EQ(file->activeAction(), window->item("mnuFSave"));
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    EXPECT_TRUE(window->findChild<QLabel*>("SBarEditorPanel1")->isVisible());
    QTest::mouseMove(file, file->actionGeometry(window->item("mnuFExit")).center());
    file->close();
    QApplication::processEvents();
    EXPECT_EQ(window->statusText(), ready);
}

// Shift+6 on the tree (the caret of the keyboard) writes the selected node's record as numbered XML
// in the tmp folder, and opens it; a field's file holds that field alone, a group's file its group.
TEST_F(CommandHandlersTest, ShiftSixExportsTheSelectedNodeAndOpensTheExport) {
    startForEditing();
    QTemporaryDir base;
    gsBaseDir = base.path();
    const DesignTree& tree = window->tree();
    QString field;
    QString group;
    for (const DesignNode n : tree.nodesInDisplayOrder()) {
        const QString key = tree.key(n);
        if (field.isEmpty() && gCALV_bIsFieldKey(key)) field = key;
        if (group.isEmpty() && gCALV_bIsGroupKey(key) && key != "g_0") group = key;
    }
    ASSERT_FALSE(field.isEmpty());
    ASSERT_FALSE(group.isEmpty());

    QString key = field;
    window->SetFocusToNode(key);
    press(Qt::Key_AsciiCircum, Qt::ShiftModifier);
    key = group;
    window->SetFocusToNode(key);
    press(Qt::Key_6, Qt::ShiftModifier);

    const QString tmp = QDir(base.path()).filePath("tmp");
    ASSERT_EQ(shell().filesOpened,
              (QStringList{QDir(tmp).filePath("cvr1.xml"), QDir(tmp).filePath("cvr2.xml")}));
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString fieldXml = read(shell().filesOpened[0]);
    QXmlStreamReader xml(fieldXml);
    QString name;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sfieldname"))
            name = xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(name.trimmed().isEmpty());
    EXPECT_EQ(name.trimmed(), gaFields[size_t(gCALV_lIndexOfKey(field))].sFieldName.trimmed());
    EXPECT_EQ(fieldXml.count("<field>"), 1);
    EXPECT_EQ(fieldXml.count("<group>"), 0);

    const QString groupXml = read(shell().filesOpened[1]);
    const QRegularExpression grpi("<grpi>\\s*(\\d+)</grpi>");
    EXPECT_EQ(grpi.match(groupXml).captured(1).toInt(), gCALV_lIndexOfKey(group) + 1);
    EXPECT_EQ(groupXml.count("<group>"), 1);
    EXPECT_EQ(groupXml.count("<field>"), 0);
    EXPECT_FALSE(gbModified);
}

// The termination requests from outside: SIGTERM as a task manager sends it, SIGINT, SIGQUIT and SIGHUP
// as the terminal that started the editor sends them (Ctrl+C, Ctrl+\, the terminal closed).
const std::pair<const char*, int> kTerminationSignals[] = {
    {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}, {"SIGHUP", SIGHUP}};

// The line the tests below do not look for: every watch says a refusal.
QString refusedNote() {
    return QStringLiteral("calvoro: a request from outside was refused");
}

// How often a line says the note.
qsizetype linesSaying(const QString& text, const QString& note) {
    return text.split(QLatin1Char('\n')).count(note);
}

// A termination request from outside is refused without a box: the editor goes on with its window
// and its changes. The default action would end this test. The terminal, which shows only ^C, is told
// once for the requests in a row what was refused and how the editor ends instead.
TEST_F(CommandHandlersTest, ATerminationRequestIsRefusedWithoutABoxAndSaidOnce) {
    startForEditing();
    window->show();
    testing::internal::CaptureStderr();
    for (const auto& [name, signal] : kTerminationSignals) {
        SCOPED_TRACE(name);
        gbModified = true;
        ASSERT_EQ(::raise(signal), 0);
        QTest::qWait(50);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(gbModified);
    }
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(linesSaying(errors,
                          "calvoro: the request to end the editor from outside (Ctrl+C, kill, its "
                          "terminal closed) was refused; close the editor from its window, with "
                          "File > Exit"),
              1)
        << errors.toStdString();
    gbModified = false;
}

// The termination signal reaches the handler as its own request, in the event loop.
TEST(CloseRequests, TheTerminationSignalReachesTheHandlerInTheEventLoop) {
    QList<platform::CloseRequest> seen;
    platform::watchCloseRequests(
        [&](platform::CloseRequest request) {
            seen << request;
            return true;
        },
        refusedNote);
    for (const auto& [name, signal] : kTerminationSignals) {
        SCOPED_TRACE(name);
        seen.clear();
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(seen.isEmpty()) << "not in the signal handler itself";
        QTRY_COMPARE(seen, (QList<platform::CloseRequest>{platform::CloseRequest::Terminate}));
    }
    platform::stopWatchingCloseRequests();
}

// Requests that come faster than the event loop reads them are one request, said once on standard
// error; a burst more than fills the pair, which must drop bytes instead of holding the signal handler
// (and the thread it interrupted) until the event loop reads. A request after a quiet while is said
// again.
TEST(CloseRequests, ABurstOfRequestsIsOneRequestSaidOnceAndALaterOneIsSaidAgain) {
    const QString note = "calvoro: refused, said once";
    int asked = 0;
    platform::watchCloseRequests(
        [&](platform::CloseRequest) {
            ++asked;
            return true;
        },
        [&] { return note; });
    testing::internal::CaptureStderr();
    std::promise<void> sent;
    std::thread burst([&] {
        for (int i = 0; i < 5000; ++i)
            ::raise(kTerminationSignals[i % std::size(kTerminationSignals)].second);
        sent.set_value();
    });
    const bool burstSent = sent.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The event loop runs only now, also when the burst hangs, so that it can end.
    QTRY_COMPARE(asked, 1);
    burst.join();
    EXPECT_TRUE(burstSent) << "the signal handler waited for the event loop to read the pair";
    QTest::qWait(50);
    EXPECT_EQ(asked, 1);

    QTest::qWait(2100);
    ASSERT_EQ(::raise(SIGINT), 0);
    QTRY_COMPARE(asked, 2);
    platform::stopWatchingCloseRequests();
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(linesSaying(errors, note), 2) << errors.toStdString();
}

// A request the watch took but had not answered when it stopped (a run that never came back to the
// event loop meets its requests only then) is refused with the watch, and said so: it neither quits
// the event loop of a program that no longer asked to hear of requests, nor reaches the next watch.
TEST(CloseRequests, ARequestQueuedAsTheWatchStopsEndsNothing) {
    QList<platform::CloseRequest> seen;
    const auto refuse = [&](platform::CloseRequest request) {
        seen << request;
        return true;
    };
    const QString note = "calvoro: refused as the watch stops";
    platform::watchCloseRequests(refuse, [&] { return note; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    testing::internal::CaptureStderr();
    platform::stopWatchingCloseRequests();
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(linesSaying(errors, note), 1) << errors.toStdString();
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7) << "the queued request quit the event loop";
    platform::watchCloseRequests(refuse, refusedNote);
    QTest::qWait(100);
    platform::stopWatchingCloseRequests();
    EXPECT_TRUE(seen.isEmpty());
}

// The sockets a process holds open, as its /proc fd folder names them (socket:[inode]).
QSet<QByteArray> socketsIn(const QString& fdFolder) {
    QSet<QByteArray> sockets;
    const QDir fds(fdFolder);
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t size =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (size > 0 && QByteArray(target, size).startsWith("socket:")) sockets << QByteArray(target, size);
    }
    return sockets;
}

// A program started while the watch is on (the desktop's viewer of a help file, a server) holds none of
// its sockets: the pair is the program's own.
TEST(CloseRequests, AProgramStartedDuringTheWatchHoldsNoneOfItsSockets) {
    platform::watchCloseRequests([](platform::CloseRequest) { return true; }, refusedNote);
    const QSet<QByteArray> ours = socketsIn("/proc/self/fd");
    EXPECT_FALSE(ours.isEmpty()) << "the watch's pair";
    QProcess child;
    child.start("/bin/sh", {"-c", "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done"});
    ASSERT_TRUE(child.waitForFinished(10000)) << child.errorString().toStdString();
    const QList<QByteArray> held = child.readAllStandardOutput().split('\n');
    platform::stopWatchingCloseRequests();
    EXPECT_GT(held.size(), 3) << "what the child holds was not listed";
    for (const QByteArray& target : held) EXPECT_FALSE(ours.contains(target)) << target.toStdString();
}

// Once the watch stops, each signal does again what it did before the watch: one ignored by whoever
// started the program (as `nohup` ignores SIGHUP) stays ignored.
TEST(CloseRequests, AfterTheWatchEachSignalDoesWhatItDidBefore) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hangUpBefore = {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &hangUpBefore), 0);
    const auto handlerOf = [](int signal) {
        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    QList<void (*)(int)> before;
    for (const auto& [name, signal] : kTerminationSignals) before << handlerOf(signal);
    platform::watchCloseRequests([](platform::CloseRequest) { return true; }, refusedNote);
    for (const auto& [name, signal] : kTerminationSignals) {
        EXPECT_NE(handlerOf(signal), SIG_IGN) << name << " is watched";
        EXPECT_NE(handlerOf(signal), SIG_DFL) << name << " is watched";
    }
    platform::stopWatchingCloseRequests();
    QList<void (*)(int)> after;
    for (const auto& [name, signal] : kTerminationSignals) after << handlerOf(signal);
    EXPECT_EQ(after, before);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &hangUpBefore, nullptr);
}

// ---- On a tree of the test's own -------------------------------------------------------------

class InsertBesideTest : public WindowTest {};

// g_1 holds f_1 with follow-ups f_2 and f_3; f_3 has the follow-up f_4.
TEST_F(InsertBesideTest, AFieldMayFollowAFieldUnlessItIsTheFirstFollowUpOfALaterOne) {
    gaGroups[0].lChildGroup = 2;
    group(1, 1).lFirstField = 10;
    field(1, 2).lChildField = 20;
    field(2, 2, 30).lParentField = 10;
    field(3, 2).lParentField = 10;
    gaFields[3].lChildField = 40;
    field(4, 2).lParentField = 30;
    fillTree();
    ASSERT_EQ(shape(), "g_0(g_1(f_1(f_2,f_3(f_4))))");
    const std::pair<const char*, bool> rows[] = {
        {"g_1", true}, {"f_1", true}, {"f_2", true}, {"f_3", true}, {"f_4", false}};
    for (const auto& [key, ok] : rows) EXPECT_EQ(window->mbNodeChainOk(window->tree().find(key)), ok) << key;

    QStringList shown;
    gGLOB_SetMessageHandler(
        [&](int kind, int number, int buttons, const QString&, const QString&, const QString&) {
            shown << QString("%1/%2/%3").arg(kind).arg(number).arg(buttons);
            return int(platform::Ok);
        });
    QString key = "f_4";
    window->SetFocusToNode(key);
    window->mnuEInsertField_Click();
    EXPECT_EQ(shape(), "g_0(g_1(f_1(f_2,f_3(f_4))))");
    EXPECT_EQ(shown, QStringList{"2/17/48"});  // "qvms0116"
    gGLOB_SetMessageHandler({});
}

}  // namespace
