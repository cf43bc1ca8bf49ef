// The main window's start-up against the stand-in server in this process, on the demo database,
// with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeView>
#include <memory>
#include <optional>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "engine/InProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"
#include "support/TestDatabase.h"

namespace {

const QString kDemoLine = "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items";
const QString kMustStartFromZarn = "This application must be started from within the Zarn Application";
const QString kWrongVersion = "Wrong version of Calvoro.";

// The demo command line with another letter in the access-mode column.
QString demoLineInMode(QChar mode) {
    QString line = kDemoLine;
    line[47] = mode;
    return line;
}

// Hands out the in-process server for the two built-in classes, as the class table would.
class InProcessFactory : public platform::AutomationFactory {
  public:
    explicit InProcessFactory(QString databaseFile) : file_(std::move(databaseFile)) {}
    std::unique_ptr<platform::AutomationObject> create(const QString& className) override {
        created << className;
        if (className != "Zarn.Application" && className != "Zarn.Application.runner")
            throw platform::AutomationError{platform::kErrorCannotCreateObject, "Calvoro",
                                            "Class not registered"};
        return std::make_unique<devserver::InProcessAutomation>(file_,
                                                                devserver::ServerOptions{.testMode = true});
    }
    QStringList created;

  private:
    QString file_;
};

class StartUp : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        auto owned = std::make_unique<InProcessFactory>(db.path());
        factory = owned.get();
        platform::install(std::move(owned));
        window = std::make_unique<frm_Calvoro>();
    }
    void TearDown() override {
        window.reset();
        gZINT_ResetState();
        gCVR_ResetWindowState();
        gGLOB_ResetCoreState();
        PlatformTest::TearDown();
    }
    void setMachine(const QString& name, const platform::SettingValue& value) {
        machine().setValue(gsProgramKey, name, value);
    }
    // The start-up on a command line: the exit code when it ended the program, none when it
    // returned with the window open for editing.
    std::optional<int> start(const QString& commandLine) {
        gZINT_SetCommandLine(commandLine);
        try {
            window->Form_Load();
        } catch (const platform::ProgramExit& e) {
            return e.code;
        }
        return std::nullopt;
    }
    bool enabled(const char* item) const { return window->item(item)->isEnabled(); }

    TestDatabase db;
    InProcessFactory* factory = nullptr;
    std::unique_ptr<frm_Calvoro> window;
};

TEST_F(StartUp, ACommandLineNotFromTheServerEndsBeforeAnyConnection) {
    for (const QString line : {QString(), QString("tc dem"), QString("-mopvalx")}) {
        dialogs().expectBox(kMustStartFromZarn, platform::BoxStyle::OkOnly, QString(), platform::Ok);
        EXPECT_EQ(start(line), 0) << line.toStdString();
    }
    EXPECT_TRUE(factory->created.isEmpty());
    EXPECT_EQ(goZarnObject, nullptr);
}

TEST_F(StartUp, TheDeveloperSwitchAsksForTheClassAndUsesTheFixedBaseFolder) {
    // An unknown class fails the connection, which ends the start-up with its own message.
    dialogs().expectInput("No.Such.Class");
    dialogs().expectBoxContaining("Unable to create OLE-object!", platform::Ok);
    EXPECT_TRUE(start(gREG_DeveloperSwitch()).has_value());
    EXPECT_EQ(factory->created, QStringList{"No.Such.Class"});
    EXPECT_EQ(gsBaseDir, "C:\\Program Files\\Zarn");
    EXPECT_EQ(dialogs().inputPrompts, QStringList{"Automation Class"});
}

TEST_F(StartUp, TheDemoFormOpensForEditing) {
    setMachine("SHOWPROP", platform::SettingValue::fromNumber(2));
    EXPECT_EQ(start(kDemoLine), std::nullopt);
    EXPECT_EQ(factory->created, QStringList{"Zarn.Application"});
    EXPECT_FALSE(gbLogging);
    EXPECT_EQ(giShowProp, 2);
    EXPECT_TRUE(gbServerVersionX);
    EXPECT_NE(glQueryObjectSet, 0);
    EXPECT_EQ(gsMainTablePackage + gsMainTableModule + gsMainTableNumber, "tcdem001");
    EXPECT_EQ(gsAccessMode, "n");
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

TEST_F(StartUp, LoggingWritesTheOpeningLinesUnderTheBaseFolder) {
    const QString logDir = QApplication::applicationDirPath() + "/../log";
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
        if (!c.accepted) EXPECT_EQ(goZarnObject, nullptr) << "the server is told to quit";
        dialogs().verifyAllShown();
    }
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
        {'r', false, "r", true, true},  {'a', false, "a", true, false},
        {'i', false, "i", true, false},  // the save is not there yet: the window shows what is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.letter).toStdString() + (c.writeModeSetting ? " with Mode" : ""));
        gZINT_ResetState();
        gCVR_ResetWindowState();
        window = std::make_unique<frm_Calvoro>();
        setMachine("Mode",
                   platform::SettingValue::fromText(c.writeModeSetting ? gREG_WriteModeValue() : "0"));
        QStringList commands;
        gCVR_Services().runCommand = [&](const QString& name) { commands << name; };
        EXPECT_EQ(start(demoLineInMode(c.letter)), std::nullopt);
        EXPECT_EQ(gsAccessMode, c.mode);
        EXPECT_EQ(window->isVisible(), c.visible);
        const bool unattended = c.mode == "a" || c.mode == "i";
        EXPECT_EQ(commands.contains("mnuFSaveExit"), unattended);
        EXPECT_EQ(window->windowTitle().endsWith(gZGLOB_GetLabel("qzfrm.readonly")), c.readOnly);
        EXPECT_EQ(enabled("mnuFSave"), !c.readOnly);
    }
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
        bool upgraded = false;
        gCVR_Services().loadDesignDefinitions = [&] { giDefinitionsRevision = int16_t(c.revision); };
        gCVR_Services().upgradeFields = [&] { upgraded = true; };
        if (c.asked) dialogs().expectBoxContaining("", c.answer);
        EXPECT_EQ(start(demoLineInMode(c.letter)), std::nullopt);
        EXPECT_EQ(gsAccessMode, c.mode);
        EXPECT_TRUE(upgraded);
        dialogs().verifyAllShown();
    }
}

TEST_F(StartUp, ANewerStoredRevisionEndsTheProgram) {
    gCVR_Services().loadDesignDefinitions = [] { giDefinitionsRevision = 9; };
    dialogs().expectBoxContaining("", platform::Ok);
    EXPECT_EQ(start(kDemoLine), 0);
    EXPECT_EQ(goZarnObject, nullptr);
}

}  // namespace
