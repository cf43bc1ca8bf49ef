#pragma once
// The settings stores of a run, each kept in one file of the configuration folder
// (machine.ini, user.ini; format in SettingsFile.h).
#include "platform/Settings.h"
#include "platform/SettingsFile.h"

namespace platform {

// Keys are sections named by their whole path; a key exists when a section lies at or below it,
// so the file holds only keys that carry values or have no sub-keys.
class IniMachineSettings : public MachineSettings {
  public:
    explicit IniMachineSettings(const QString& filePath);
    bool keyExists(const QString& key) const override;
    bool createKey(const QString& key) override;
    std::optional<SettingValue> value(const QString& key, const QString& name) const override;
    bool setValue(const QString& key, const QString& name, const SettingValue& value) override;
    bool deleteValue(const QString& key, const QString& name) override;
    QStringList subKeys(const QString& key) const override;
    QStringList valueNames(const QString& key) const override;
    QString placeOf(const QString& key, const QString& name) const override;

  private:
    ini::File file_;
};

// One section per application and section name; values are texts.
class IniUserSettings : public UserSettings {
  public:
    explicit IniUserSettings(const QString& filePath);
    QString value(const QString& app, const QString& section, const QString& key,
                  const QString& defaultValue = {}) const override;
    QList<QPair<QString, QString>> section(const QString& app, const QString& section) const override;
    bool setValue(const QString& app, const QString& section, const QString& key,
                  const QString& value) override;
    bool replaceSections(const QString& app, const QList<QPair<QString, Pairs>>& sections) override;

  private:
    ini::File file_;
};

}  // namespace platform
