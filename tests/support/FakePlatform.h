#pragma once
// Test implementations of the platform services: in-memory settings stores, scripted dialogs
// that fail the test on any box they were not told to expect, a recording shell and clipboard.
#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "platform/Services.h"

namespace fake {

class MachineSettings : public platform::MachineSettings {
  public:
    bool keyExists(const QString& key) const override;
    bool createKey(const QString& key) override;
    std::optional<platform::SettingValue> value(const QString& key, const QString& name) const override;
    bool setValue(const QString& key, const QString& name, const platform::SettingValue& value) override;
    bool deleteValue(const QString& key, const QString& name) override;
    QStringList subKeys(const QString& key) const override;
    QStringList valueNames(const QString& key) const override;

    bool failWrites = false;  // every write fails, as a store without write access
    bool failReads = false;   // every read finds nothing

  private:
    struct Key {
        QString name;  // as first written
        QList<QPair<QString, platform::SettingValue>> values;
    };
    QMap<QString, Key> keys_;  // lower-cased path -> key
};

class UserSettings : public platform::UserSettings {
  public:
    QString value(const QString& app, const QString& section, const QString& key,
                  const QString& defaultValue) const override;
    QList<QPair<QString, QString>> section(const QString& app, const QString& section) const override;
    bool setValue(const QString& app, const QString& section, const QString& key,
                  const QString& value) override;
    bool replaceSections(const QString& app, const QList<QPair<QString, Pairs>>& sections) override;
    bool failWrites = false;

  private:
    QMap<QString, QList<QPair<QString, QString>>> sections_;
};

// One expected box: the prompt must match exactly unless promptContains is set.
struct ExpectedBox {
    QString prompt;
    int style = 0;
    QString title;
    int answer = platform::Ok;
    bool promptContains = false;
    bool anyStyleAndTitle = false;
};

struct ShownBox {
    QString prompt;
    int style;
    QString title;
};

class ScriptedDialogs : public platform::Dialogs {
  public:
    ~ScriptedDialogs() override;
    // Expect one box; its answer is returned when it comes.
    ScriptedDialogs& expectBox(const QString& prompt, int style, const QString& title, int answer);
    // Expect one box whose prompt contains the text, with any style and title.
    ScriptedDialogs& expectBoxContaining(const QString& text, int answer);
    ScriptedDialogs& expectInput(const QString& answer);
    // Called while a box is open, e.g. to check state the box must see.
    std::function<void(const ShownBox&)> onBox;

    int messageBox(const QString& prompt, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void setStatusText(int panel, const QString& text) override;
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    int mousePointer() const override { return pointer_; }

    // Fails the current test for every expected box or input that did not come.
    void verifyAllShown();

    QList<ShownBox> shown;
    QStringList statusTexts;  // panel 1 texts in order
    QStringList inputPrompts;

  private:
    std::deque<ExpectedBox> boxes_;
    std::deque<QString> inputs_;
    int pointer_ = 0;
};

class Shell : public platform::Shell {
  public:
    platform::OpenResult showHelp(const QString& helpFile, int command, int contextId) override;
    platform::OpenResult openFile(const QString& path) override;
    struct Help {
        QString file;
        int command;
        int contextId;
    };
    QList<Help> helpShown;
    QStringList filesOpened;
    bool succeed = true;
    // What a failed opening answers.
    platform::OpenResult failure = platform::OpenResult::FileMissing;
};

class Clipboard : public platform::Clipboard {
  public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }

  private:
    QString text_;
};

// Installs fresh fakes for every platform service; automation stays whatever the test installs.
struct Platform {
    MachineSettings* machine;
    UserSettings* user;
    ScriptedDialogs* dialogs;
    Shell* shell;
    Clipboard* clipboard;
};
Platform installFakePlatform();

}  // namespace fake

// Base fixture: fresh fakes and a fresh run state for every test; unshown expected boxes fail it.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    fake::Platform platform_{};
    fake::ScriptedDialogs& dialogs() { return *platform_.dialogs; }
    fake::MachineSettings& machine() { return *platform_.machine; }
};
