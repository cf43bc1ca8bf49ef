// The main window's start-up against the stand-in server in this process, on the demo database,
// with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <map>
#include <memory>
#include <optional>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Registry.h"
#include "editor/demo_fixture.h"
#include "editor/frm_Calvoro.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "platform/Display.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

const QString kMustStartFromZarn = "This application must be started from within the Zarn Application";
const QString kWrongVersion = "Wrong version of Calvoro.";

class StartUp : public DemoWindowTest {
  protected:
    // A design that did not load whole: the start went on to a read-only window whose title gives the
    // reason, and nothing can be saved.
    void expectOpenedReadOnly(const QString& reason) {
        dialogs().verifyAllShown();
        EXPECT_TRUE(gbDefinitionsIncomplete);
        EXPECT_EQ(gsAccessMode, "r");
        EXPECT_TRUE(window->windowTitle().contains(reason)) << window->windowTitle().toStdString();
        EXPECT_FALSE(enabled("mnuFSave"));
    }
};

// One row of the stored design as the tree should show it: the node key and the key of its parent
// node (empty for the top node), with the stored order among siblings of the same kind.
struct StoredNode {
    QString key;
    QString parentKey;
    int order = 0;
};

// The groups and fields of the demo form as rows of its design tables. A virtual group has no node:
// its fields and sub-groups stand under its parent.
std::vector<StoredNode> storedDemoNodes(const TestDatabase& db) {
    const QString form = " cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001' AND clan = '2' ";
    std::map<int, int> parentOfGroup, nextGroup, childGroup;  // by grpi
    std::map<int, bool> virtualGroup;
    for (const QStringList& r : db.rows("SELECT grpi, pare, virt, next, chld FROM qxlmd315 WHERE" + form)) {
        const int grpi = r[0].toInt();
        parentOfGroup[grpi] = r[1].toInt();
        virtualGroup[grpi] = r[2].toInt() == 1;
        nextGroup[grpi] = r[3].toInt();
        childGroup[grpi] = r[4].toInt();
    }
    const auto shownGroup = [&](int grpi) {
        while (virtualGroup[grpi] && grpi > 1) grpi = parentOfGroup[grpi];
        return grpi;
    };
    const auto groupKey = [](int grpi) { return "g_" + QString::number(grpi - 1); };
    std::vector<StoredNode> nodes{{groupKey(1), QString(), 0}};
    int order = 1;
    // Sub-groups in the order of their stored chain below the parent.
    const std::function<void(int)> walk = [&](int grpi) {
        for (int g = childGroup[grpi]; g > 0; g = nextGroup[g]) {
            if (!virtualGroup[g])
                nodes.push_back({groupKey(g), groupKey(shownGroup(parentOfGroup[g])), order++});
            walk(g);
        }
    };
    walk(1);
    const QList<QStringList> fields = db.rows(
        "SELECT f.sequ, f.omod, l.ctrl, l.grpi, l.pare FROM qxlmd301 f JOIN qxlmd308 l USING (cpac, cmod, "
        "cfrm, clan, vers, rele, cust, sequ) WHERE f." +
        form + "ORDER BY f.omod");
    std::map<int, QString> keyOfOmod;
    for (const QStringList& r : fields) keyOfOmod[r[1].toInt()] = (r[2] == "4" ? "p_" : "f_") + r[0];
    for (const QStringList& r : fields) {
        const int parentField = r[4].toInt();
        const QString parent = parentField ? keyOfOmod[parentField] : groupKey(shownGroup(r[3].toInt()));
        nodes.push_back({keyOfOmod[r[1].toInt()], parent, r[1].toInt()});
    }
    return nodes;
}

TEST_F(StartUp, ACommandLineNotFromTheServerEndsBeforeAnyConnection) {
    for (const QString& line : {QString(), QString("tc dem"), QString("-mopvalx")}) {
        dialogs().expectBox(kMustStartFromZarn, platform::BoxStyle::OkOnly, QString(), platform::Ok);
        EXPECT_EQ(start(line), kExitCommandLine) << line.toStdString();
    }
    EXPECT_TRUE(factory->created.isEmpty());
    EXPECT_EQ(goZarnObject, nullptr);
}

// A line that cannot name a form opens none: refused with its reason before the log, the settings
// or the server are touched.
TEST_F(StartUp, ALineThatNamesNoFormIsRefusedBeforeAnythingIsWritten) {
    setMachine("LOGGING", platform::SettingValue::fromNumber(1));
    dialogs().expectBoxContaining("columns 24-27 (version) hold \"7,0 \"", platform::Ok);
    EXPECT_EQ(start(kDemoLine.left(23) + "7,0 " + kDemoLine.mid(27)), kExitCommandLine);
    EXPECT_TRUE(factory->created.isEmpty());
    EXPECT_FALSE(gbLogging);
    EXPECT_TRUE(gsBaseDir.isEmpty());
}

TEST_F(StartUp, TheDeveloperSwitchAsksForTheClassAndUsesTheFixedBaseFolder) {
    // An unknown class fails the connection, which ends the start-up with its own message.
    dialogs().expectInput("No.Such.Class");
    dialogs().expectBoxContaining("Unable to create OLE-object!", platform::Ok);
    EXPECT_TRUE(start(gREG_DeveloperSwitch()).has_value());
    EXPECT_EQ(factory->created, QStringList{"No.Such.Class"});
    EXPECT_EQ(gsBaseDir, "/opt/Zarn");
    EXPECT_EQ(dialogs().inputPrompts, QStringList{"Automation Class"});
}

TEST_F(StartUp, TheDemoFormOpensForEditing) {
    // The folder above the program's, which the test programs otherwise keep out of: this start writes
    // nothing below it (no log, no tmp file).
    const QString testBaseDir = gCVR_ProgramBaseDir();
    gCVR_SetProgramBaseDir(QString());
    const auto restore = qScopeGuard([&] { gCVR_SetProgramBaseDir(testBaseDir); });
    setMachine("SHOWPROP", platform::SettingValue::fromNumber(2));
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    EXPECT_EQ(factory->created, QStringList{"Zarn.Application"});
    EXPECT_FALSE(gbLogging);
    EXPECT_EQ(giShowProp, 2);
    EXPECT_TRUE(gbServerVersionX);
    EXPECT_NE(glQueryObjectSet, 0);
    EXPECT_EQ(gsMainTablePackage + gsMainTableModule + gsMainTableNumber, "tcdem001");
    EXPECT_EQ(gsAccessMode, "n");
    EXPECT_EQ(gsBaseDir, QFileInfo(QApplication::applicationDirPath()).absolutePath());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->tvwGroups()->isEnabled());
    EXPECT_TRUE(enabled("mnuFile"));
    EXPECT_FALSE(enabled("mnuInsertPicture"));
    EXPECT_TRUE(window->windowTitle().endsWith(" - Demo items")) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->windowTitle().startsWith("qzfrm.")) << "the caption comes from the server's label";
    EXPECT_FALSE(window->tree().isEmpty());
    EXPECT_EQ(&gDesignTree(), &window->tree());
    // For a person to look at: the window as the start-up left it.
    const QString shots = QStringLiteral(CALVORO_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->grab().save(shots + "/startup_demo_form.png"));
}

// The start-up is the one place that binds the hooks: before it the window's services are unbound,
// after it none is, and the window takes its bindings with it when it goes.
TEST_F(StartUp, TheStartUpBindsEveryHookAndTheWindowUnbindsThemWhenItGoes) {
    // Every hook of every unit is listed by itself, the picker's and the property window's too.
    for (const char* hook : {"CalvoroWindowServices::getLabel", "CalvoroBindings::closeTableFields",
                             "LookupBindings::setZoomSessionTable", "LookupBindings::tableFieldTree",
                             "PointerBindings::designTree", "SaveServices::store"})
        EXPECT_TRUE(gCVR_UnboundHooks().contains(hook)) << hook;
    ASSERT_EQ(start(kDemoLine), std::nullopt);
    EXPECT_EQ(gCVR_UnboundHooks(), QStringList{});
    window.reset();
    EXPECT_EQ(gCVR_Services().unboundHooks().size(), 15);
    EXPECT_FALSE(gCALV_Bindings().disableMenuItem);
    EXPECT_EQ(gPTR_Bindings().designTree, nullptr);
}

TEST_F(StartUp, LoggingWritesTheOpeningLinesUnderTheBaseFolder) {
    // The test program's own base folder, never the demo's above the program.
    const QString logDir = gCVR_ProgramBaseDir() + "/log";
    ASSERT_NE(QDir(gCVR_ProgramBaseDir()), QDir(QApplication::applicationDirPath() + "/.."));
    QDir().mkpath(logDir);
    setMachine("LOGGING", platform::SettingValue::fromNumber(1));
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    EXPECT_TRUE(gbLogging);
    EXPECT_FALSE(gbNewLog);
    QFile log(logDir + "/OmbrelEd.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(" - Calvoro, Version: Z")) << text.toStdString();
    EXPECT_TRUE(text.contains(" - Command Line arguments: " + kDemoLine));
    EXPECT_TRUE(text.contains(" - Object set opened"));
    EXPECT_TRUE(text.contains(" - Load Time: "));
}

TEST_F(StartUp, OnlyInterfaceVersionsBeginningWithXPass) {
    struct Case {
        const char* version;
        bool accepted;
        int number;
    };
    const Case cases[] = {{"x100", true, 100},
                          {"x003", true, 3},
                          {"w100", false, 100},
                          {"g003", false, 3},
                          {"X100", false, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        db.setSetting("interface_version", c.version);
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        if (!c.accepted)
            dialogs().expectBox(kWrongVersion, platform::BoxStyle::OkOnly, QString(), platform::Ok);
        const std::optional<int> exit = start(kDemoLine);
        EXPECT_EQ(exit.has_value(), !c.accepted);
        EXPECT_EQ(giServerVersionNr, c.number);
        if (!c.accepted) {
            EXPECT_EQ(goZarnObject, nullptr) << "the server is told to quit";
        }
        dialogs().verifyAllShown();
    }
}

TEST_F(StartUp, TheDemoFormsTreeIsItsStoredDesign) {
    ASSERT_EQ(start(kDemoLine), std::nullopt);
    const DesignTree& tree = window->tree();
    const std::vector<StoredNode> stored = storedDemoNodes(db);
    ASSERT_GE(stored.size(), size_t(20));
    EXPECT_EQ(tree.count(), int(stored.size()));
    std::map<QString, int> storedOrder;
    for (const StoredNode& node : stored) {
        SCOPED_TRACE(node.key.toStdString());
        const DesignNode shown = tree.find(node.key);
        ASSERT_TRUE(shown);
        EXPECT_EQ(tree.key(tree.parent(shown)), node.parentKey);
        storedOrder[node.key] = node.order;
    }
    // Siblings of one kind stand in their stored order.
    for (const StoredNode& node : stored) {
        const DesignNode shown = tree.find(node.key);
        const DesignNode parent = tree.parent(shown);
        int last = -1;
        for (int row = 0; parent && row < tree.childCount(parent); ++row) {
            const QString key = tree.key(tree.child(parent, row));
            if (key.at(0) != node.key.at(0) && !(key.at(0) != 'g' && node.key.at(0) != 'g')) continue;
            EXPECT_GT(storedOrder[key], last)
                << key.toStdString() << " under " << tree.key(parent).toStdString();
            last = storedOrder[key];
        }
    }
}

// Every node of the demo form opens with its children shown, a group holding only a sub-group and a
// field with a follow-up as well: the view shows each node, line by line in the tree's order, and a
// path of keys learnt on it (Home, then Down 16 times) reaches tcdem001.grp.
TEST_F(StartUp, EveryNodeOfTheDemoFormIsShownAfterTheStart) {
    startForEditing(kDemoLine, true);
    const DesignTree& tree = window->tree();
    QTreeView* view = window->tvwGroups();
    const auto* model = qobject_cast<const DesignTreeModel*>(view->model());
    QList<DesignNode> lines;
    for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->indexBelow(i)) lines << model->nodeOf(i);
    EXPECT_EQ(lines, tree.nodesInDisplayOrder());
    EXPECT_EQ(lines.size(), tree.count());
    for (const QString key : {"g_5", "f_8"})
        EXPECT_TRUE(tree.isExpanded(tree.find(key))) << key.toStdString();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < 16; ++i) QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(tree.key(tree.selected()), "f_11");
    EXPECT_EQ(gaFields[11].sFieldName.trimmed(), "tcdem001.grp");
}

TEST_F(StartUp, AccessModesAsDecidedAtStartUp) {
    struct Case {
        QChar letter;
        bool writeModeSetting;
        QString mode;
        bool visible;
        bool readOnly;
    };
    const Case cases[] = {
        {'n', false, "n", true, false},  // another letter: an editing window
        {'n', true, "w", true, false},   // a development version with the write-mode setting
        {'r', false, "r", true, true},
        {'a', false, "a", true, false},
        {'i', false, "i", true, false},  // the save is faked and leaves changes: the window shows them
        {'r', true, "w", true, false},   // the write mode opens a development version for writing
        // A run started to save and end stays one: the write mode is the access of a window's run.
        {'a', true, "a", true, false},
        {'i', true, "i", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.letter).toStdString() + (c.writeModeSetting ? " with Mode" : ""));
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        setMachine("Mode",
                   platform::SettingValue::fromText(c.writeModeSetting ? gREG_WriteModeValue() : "0"));
        QStringList commands;
        window->command("mnuFSaveExit").handler = [&](frm_Calvoro&) { commands << "mnuFSaveExit"; };
        EXPECT_EQ(start(demoLineInMode(c.letter)), std::nullopt);
        EXPECT_EQ(gsAccessMode, c.mode);
        EXPECT_EQ(window->isVisible(), c.visible);
        const bool unattended = c.mode == "a" || c.mode == "i";
        EXPECT_EQ(commands.contains("mnuFSaveExit"), unattended);
        EXPECT_EQ(window->windowTitle().endsWith(gZGLOB_GetLabel("qzfrm.readonly")), c.readOnly);
        EXPECT_EQ(enabled("mnuFSave"), !c.readOnly);
        // The save asked for was not done: the run's status says so unless the window mends it.
        EXPECT_EQ(platform::pendingExitStatus(), unattended ? kExitSaveNotDone : 0);
        platform::setPendingExitStatus(0);
    }
}

// Nobody could take over in a window that nobody sees: the unattended run ends with its failure.
TEST_F(StartUp, WithoutADisplayAnUnattendedSaveNotDoneEndsTheRun) {
    for (const QChar mode : {QChar('a'), QChar('i')}) {
        SCOPED_TRACE(QString(mode).toStdString());
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        platform::setHeadless(true);
        window->command("mnuFSaveExit").handler = [](frm_Calvoro&) { gbModified = true; };
        EXPECT_EQ(start(demoLineInMode(mode)), kExitSaveNotDone);
        EXPECT_EQ(goZarnObject, nullptr) << "the server is told to quit";
    }
}

// The demo form is stored as the alignment places it: opening it and leaving changes nothing and
// asks nothing (the scripted dialogs fail on any box).
TEST_F(StartUp, TheDemoFormIsStoredAlignedSoExitAsksNothing) {
    ASSERT_EQ(start(kDemoLine), std::nullopt);
    // The program's own loop, as main() runs it: an exit leaves every loop, and only this one forgets
    // the exit once it has ended, so that later loops of the test program still run.
    QTimer::singleShot(0, window.get(), [this] { window->item("mnuFExit")->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0) << "the exit ends the run";
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(goZarnObject, nullptr);
}

TEST_F(StartUp, AnOldRevisionAsksToConvertAndNoMakesItReadOnly) {
    struct Case {
        int revision;
        QChar letter;
        bool asked;
        int answer;
        QString mode;
    };
    const Case cases[] = {{3, 'n', true, platform::No, "r"},
                          {3, 'n', true, platform::Yes, "n"},
                          {7, 'n', false, 0, "n"},
                          {3, 'r', false, 0, "r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        db.exec(QString("UPDATE qxlmd315 SET za_revi = %1 WHERE grpi = 1").arg(c.revision));
        if (c.asked) dialogs().expectBoxContaining("", c.answer);
        EXPECT_EQ(start(demoLineInMode(c.letter)), std::nullopt);
        EXPECT_EQ(giDefinitionsRevision, c.revision);
        EXPECT_EQ(gsAccessMode, c.mode);
        dialogs().verifyAllShown();
    }
}

TEST_F(StartUp, ANewerStoredRevisionEndsTheProgram) {
    db.exec("UPDATE qxlmd315 SET za_revi = 9 WHERE grpi = 1");
    dialogs().expectBoxContaining("", platform::Ok);
    EXPECT_EQ(start(kDemoLine), kExitFormRefused);
    EXPECT_EQ(goZarnObject, nullptr);
}

TEST_F(StartUp, ADesignThatDidNotLoadWholeOpensReadOnlyWithTheReason) {
    db.exec("UPDATE qxlmd308 SET pare = 40000");
    dialogs().expectBoxContaining("qxlmd308.pare = 40000", platform::Ok);
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    expectOpenedReadOnly("qxlmd308.pare = 40000");
    gDD_ResetState();
}

// Links that loop so that the tree cannot be built from them: one box names the link, not one for
// each record the loop cut off, and the form is read-only. The group walk of the tree ends also where
// the loop runs through a virtual group, which has no node to stop it.
TEST_F(StartUp, LinksThatLoopOpenTheFormReadOnlyWithOneBoxNamingTheLink) {
    const struct {
        QString change;
        QString undo;
        QString reason;
    } cases[] = {
        {"UPDATE qxlmd315 SET pare = 2 WHERE grpi = 2", "UPDATE qxlmd315 SET pare = 1 WHERE grpi = 2",
         "qxlmd315 grpi 2 pare = 2 makes a loop back to grpi 2 and does not agree with qxlmd315 grpi 1 chld "
         "= 2"},
        {"UPDATE qxlmd315 SET chld = 3 WHERE grpi = 3", "UPDATE qxlmd315 SET chld = 8 WHERE grpi = 3",
         "qxlmd315 grpi 8 pare = 3 does not agree with qxlmd315 grpi 3 chld = 3, which makes a loop back to "
         "grpi 3"},
        {"UPDATE qxlmd308 SET next = 10 WHERE sequ = 2", "UPDATE qxlmd308 SET next = 30 WHERE sequ = 2",
         "qxlmd308 sequ 3 grpi = 2 does not agree with qxlmd308 sequ 2 next = 10, which makes a loop back to "
         "sequ 1"},
        {"UPDATE qxlmd315 SET next = 8 WHERE grpi = 8", "UPDATE qxlmd315 SET next = 4 WHERE grpi = 8",
         "qxlmd315 grpi 4 prev = 8 does not agree with qxlmd315 grpi 8 next = 8, which makes a loop back to "
         "grpi 8"},
        // No loop, but records would move: the form's fields 6 to 14 into a virtual group, or field 10
        // under field 7 with a new order number.
        {"UPDATE qxlmd315 SET prev = 7 WHERE grpi = 4", "UPDATE qxlmd315 SET prev = 8 WHERE grpi = 4",
         "qxlmd315 grpi 4 prev = 7 makes a loop back to grpi 4 and does not agree with qxlmd315 grpi 8 next "
         "= 4"},
        {"UPDATE qxlmd308 SET pare = 70 WHERE sequ = 10", "UPDATE qxlmd308 SET pare = 0 WHERE sequ = 10",
         "qxlmd308 sequ 10 pare = 70 does not agree with qxlmd308 sequ 8 next = 100"},
    };
    const QString form = " AND cpac = 'tc' AND cmod = 'dem' AND cfrm = '1100m0001'";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.toStdString());
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        db.exec(c.change + form);
        dialogs().expectBoxContaining(c.reason, platform::Ok);
        EXPECT_EQ(start(kDemoLine), std::nullopt);
        expectOpenedReadOnly(c.reason);
        EXPECT_FALSE(gbModified);
        gDD_ResetState();
        db.exec(c.undo + form);
    }
}

// A link that no record's place depends on is told in one box before the form opens editable, with
// every record where its row puts it; the next save stores it mended.
TEST_F(StartUp, ALinkThatMovesNoRecordIsToldAndTheFormOpensEditable) {
    db.exec(
        "UPDATE qxlmd315 SET pare = 4 WHERE grpi = 4 AND cpac = 'tc' AND cmod = 'dem' AND cfrm = "
        "'1100m0001'");
    dialogs().expectBoxContaining("qxlmd315 grpi 4 pare = 4 becomes 3", platform::Ok);
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    dialogs().verifyAllShown();
    EXPECT_FALSE(gbDefinitionsIncomplete);
    EXPECT_EQ(gsAccessMode, "n");
    EXPECT_TRUE(enabled("mnuFSave"));
    const DesignTree& tree = window->tree();
    EXPECT_EQ(tree.key(tree.parent(tree.find("g_3"))), "g_2") << "group 4 stays under group 3";
    EXPECT_EQ(tree.key(tree.previous(tree.find("g_3"))), "f_5") << "behind the fields of group 8";
}

// A domain the server does not hold has no values to take: the field keeps its own, and opening the
// form changes nothing.
TEST_F(StartUp, AFieldWhoseDomainTheServerLacksKeepsItsOwnValues) {
    db.exec("DELETE FROM qxlmd400 WHERE cpac = 'tc' AND cdom = 'dsca'");
    dialogs().expectBoxContaining("tcdsca", platform::Ok);
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    dialogs().verifyAllShown();
    const FieldDefinition* field = fieldAt(12);
    ASSERT_TRUE(field && field->sDomainCode.trimmed() == "dsca");
    EXPECT_EQ(field->iMaxInpLen, 30);
    EXPECT_EQ(field->iMaxDispLen, 30);
    EXPECT_FALSE(field->bChanged);
    EXPECT_FALSE(gbModified);
    EXPECT_EQ(gsAccessMode, "n");
}

// The in-process server with a fault added as it is made, before the editor's first call.
class FaultingFactory : public InProcessFactory {
  public:
    FaultingFactory(const QString& database, QString fault)
        : InProcessFactory(database), fault_(std::move(fault)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString& className) override {
        std::unique_ptr<platform::AutomationObject> server = InProcessFactory::create(className);
        EXPECT_EQ(last->engine()->execute(devserver::library::kControl, fault_).zarnError, 0);
        return server;
    }

  private:
    QString fault_;
};

// A call whose answer goes into the design fails: after the call's own box, one box names the call and
// what the server said, and the form opens read-only with that reason, unchanged and unsaveable.
TEST_F(StartUp, AFailedReadOfWhatGoesIntoTheDesignOpensTheFormReadOnly) {
    const struct {
        QString function;
        devserver::FaultKind kind;
        QString value;
        QString reason;
        QString ownBox = {};  // the call's own box, where it has one
    } cases[] = {
        {"get.tablefield.set", devserver::FaultKind::Error, "7", "get.tablefield.set (server error 7)",
         "The server could not execute get.tablefield.set"},
        {"get.domains", devserver::FaultKind::Error, "7", "get.domains (server error 7)",
         "The server could not execute get.domains"},
        {"get.enum.set", devserver::FaultKind::ReturnValue, "3", "get.enum.set (it returned 3)"},
        {"zarn.format", devserver::FaultKind::ReturnValue, "-1", "zarn.format (it returned -1)",
         "The server's answer to zarn.format is no answer: it returned -1"},
        // The form header's reads decide the form type and the main table.
        {"check.form.type", devserver::FaultKind::Error, "7", "check.form.type (server error 7)",
         "The server could not execute check.form.type"},
        {"get.session.info", devserver::FaultKind::ReturnValue, "x", "get.session.info (it returned x)",
         "The server's answer to get.session.info is no answer: it returned x"},
    };
    // A first start keeps the editor's own enumerations: the first get.domains and get.enum.set of each
    // start after it are the form's.
    ASSERT_EQ(start(kDemoLine), std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function.toStdString());
        gZINT_ResetState();
        gCVR_ResetWindowState();
        platform::install(std::make_unique<FaultingFactory>(
            db.path(), devserver::control::addFault(c.function, 1, c.kind, c.value)));
        window = std::make_unique<frm_Calvoro>();
        if (!c.ownBox.isEmpty()) dialogs().expectBoxContaining(c.ownBox, platform::Ok);
        dialogs().expectBoxContaining(
            "The design of form tcdem1100m0001 could not be loaded completely: the "
            "server failed a call whose answer goes into the design, " +
                c.reason +
                "; open the form again once the server answers that call.\r\nThe "
                "form is opened read-only and cannot be saved.",
            platform::Ok);
        EXPECT_EQ(start(kDemoLine), std::nullopt);
        expectOpenedReadOnly(c.reason);
        EXPECT_FALSE(enabled("mnuFSaveExit"));
        EXPECT_FALSE(gbModified);
        // The store itself refuses, whoever asks it.
        dialogs().expectBoxContaining(c.reason, platform::Ok);
        EXPECT_TRUE(gDD_StoreDesignDefinitions().told());
        dialogs().verifyAllShown();
        gDD_ResetState();
    }
}

// The first calls are made before the server's texts can be read: a failure of one, an error or an
// answer that is none, is told in one box of its own that names the call and what the server said, and
// the run ends with the status of a server that cannot be used, its session quit.
TEST_F(StartUp, AFailedFirstCallIsToldByItsNameAndEndsAsAServerThatCannotBeUsed) {
    const struct {
        QString function;
        devserver::FaultKind kind;
        QString value;
        QString said;
    } cases[] = {
        {"qxscm.dll.comm.is.dev.vrc", devserver::FaultKind::Error, "7", "server error 7"},
        {"qxscm.dll.comm.is.dev.vrc", devserver::FaultKind::ReturnValue, "yes", "it returned yes"},
        {"init.dllextint", devserver::FaultKind::Error, "7", "server error 7"},
        {"init.dllextint", devserver::FaultKind::ReturnValue, "x100", "it returned x100"},
        {"am_open_object_set", devserver::FaultKind::Error, "7", "server error 7"},
        {"am_open_object_set", devserver::FaultKind::ReturnValue, "0", "it returned 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.function + " " + c.value).toStdString());
        gZINT_ResetState();
        gCVR_ResetWindowState();
        platform::install(std::make_unique<FaultingFactory>(
            db.path(), devserver::control::addFault(c.function, 1, c.kind, c.value)));
        window = std::make_unique<frm_Calvoro>();
        dialogs().expectBox(
            "The server cannot be used: it failed " + c.function + " (" + c.said +
                "), one of the first calls the editor makes. Nothing was read or stored; start "
                "the editor again once the server answers that call.",
            platform::BoxStyle::OkOnly | platform::BoxStyle::Critical, "Calvoro", platform::Ok);
        EXPECT_EQ(start(kDemoLine), kExitServerUnavailable);
        dialogs().verifyAllShown();
        EXPECT_EQ(goZarnObject, nullptr) << "the server is told to quit";
    }
}

// Asked to store a design it could not read whole, an unattended run ends at once: no store, no dump.
TEST_F(StartUp, AnUnattendedRunOfADesignThatDidNotLoadWholeEndsWithNothingWritten) {
    db.exec("UPDATE qxlmd308 SET pare = 40000");
    for (const QChar mode : {QChar('a'), QChar('i')}) {
        SCOPED_TRACE(QString(mode).toStdString());
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        dialogs().expectBoxContaining("qxlmd308.pare = 40000", platform::Ok);
        EXPECT_EQ(start(demoLineInMode(mode)), kExitLoadIncomplete);
        EXPECT_EQ(goZarnObject, nullptr) << "the server is told to quit";
        // No window opens: the box says what the run left, never that the form is opened read-only.
        ASSERT_FALSE(dialogs().shown.isEmpty());
        const QString box = dialogs().shown.last().prompt;
        EXPECT_TRUE(box.startsWith("The design of form tcdem1100m0001 could not be loaded completely: "))
            << box.toStdString();
        EXPECT_TRUE(box.endsWith((mode == 'a' ? QString("Nothing was stored and the form was not dumped.")
                                              : QString("Nothing was stored.")) +
                                 " Mend the cause and run the unattended save again."))
            << box.toStdString();
        EXPECT_EQ(db.rows("SELECT count(*) FROM zz_form_dumps").value(0).value(0), "0");
        gDD_ResetState();
    }
}

TEST_F(StartUp, AStartUpAsksForEachFormatLengthOnce) {
    // Three fields of the demo form share one display format: without the session's memory of
    // zarn.format each of them asks.
    ASSERT_EQ(db.rows("SELECT count(*) FROM qxlmd301 WHERE cfrm = '1100m0001' AND difo = 'ZZZ,ZZZ,ZZ9.99'")
                  .value(0)
                  .value(0),
              "3");
    ASSERT_EQ(start(kDemoLine), std::nullopt);
    ASSERT_NE(factory->last, nullptr);
    ASSERT_NE(factory->last->engine(), nullptr);
    QStringList asked;
    for (const devserver::JournalEntry& entry : factory->last->engine()->state().journal.entries())
        if (entry.callText.startsWith("zarn.format(")) asked << entry.callText;
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.contains(R"(zarn.format(4,"ZZZ,ZZZ,ZZ9.99",0,0))")) << asked.join('\n').toStdString();
    EXPECT_EQ(asked.size(), QSet<QString>(asked.begin(), asked.end()).size())
        << asked.join('\n').toStdString();
}

// A start-up that returns with its window open on a run that nobody sees meets a fault of the editor's
// (it ends every unattended run itself): the run quits its server session, says so on standard error
// and ends with status 10; a failure that did not stop the run (a dump that failed) decides the status
// instead, and is told where it happened.
TEST_F(StartUp, AWindowLeftOpenWithNobodyToSeeItIsToldAsAFaultAndEndsTheRun) {
    const auto noPending = qScopeGuard([] { platform::setPendingExitStatus(0); });
    for (const int pending : {0, kExitDumpFailed}) {
        SCOPED_TRACE(pending);
        window = std::make_unique<frm_Calvoro>();
        ASSERT_EQ(start(kDemoLine), std::nullopt);
        ASSERT_NE(goZarnObject, nullptr);
        platform::setPendingExitStatus(pending);
        testing::internal::CaptureStderr();
        const int status = gCVR_EndRunThatNobodySees();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(goZarnObject, nullptr) << "the server session was quit";
        if (pending != 0) {
            EXPECT_EQ(status, pending);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(status, kExitInternalError);
        EXPECT_EQ(said,
                  "calvoro: ended by an unexpected fault: the start-up left the editor's window open (access "
                  "mode \"n\") with no display to show it on, so nobody could use it; the form was not "
                  "saved\n");
    }
}

}  // namespace
