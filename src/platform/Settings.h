#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// A value under a machine-settings key: a number (DWORD) or a text (string).
struct SettingValue {
    enum class Kind { Number, Text };
    Kind kind = Kind::Text;
    qint64 number = 0;
    QString text;
    // A number read from a file: its digits as they were written there ("007"), which a read of it as a
    // text gives and a write keeps. Empty for a number the program set.
    QString digits;

    static SettingValue fromNumber(qint64 n) { return {Kind::Number, n, {}, {}}; }
    static SettingValue fromText(const QString& t) { return {Kind::Text, 0, t, {}}; }
    // A number as it is written: as read, or in plain digits.
    QString numberText() const { return digits.isEmpty() ? QString::number(number) : digits; }
    // The spelling of a number is no part of its value.
    bool operator==(const SettingValue& other) const {
        if (kind != other.kind) return false;
        return kind == Kind::Number ? number == other.number : text == other.text;
    }
};

// The machine settings: a tree of keys ("Software\\Zarn\\Calvoro\\Window", backslash separated,
// case-insensitive as on the original platform), each holding named typed values.
// Every write returns false when the store cannot be written.
class MachineSettings {
  public:
    virtual ~MachineSettings() = default;
    virtual bool keyExists(const QString& key) const = 0;
    virtual bool createKey(const QString& key) = 0;
    virtual std::optional<SettingValue> value(const QString& key, const QString& name) const = 0;
    virtual bool setValue(const QString& key, const QString& name, const SettingValue& value) = 0;
    virtual bool deleteValue(const QString& key, const QString& name) = 0;
    virtual QStringList subKeys(const QString& key) const = 0;
    virtual QStringList valueNames(const QString& key) const = 0;
    // Where a value stands, to name it to the user ("/home/me/.config/calvoro/machine.ini, line 4"). A
    // store that is no file names the key and the value.
    virtual QString placeOf(const QString& key, const QString& name) const;
};

// A machine setting read as the kind its reader needs. A value of the other kind that spells this
// one is read as it: a number as the text of its digits (UserLanguage=3 is the text "3"), a text of
// ASCII digits, a "-" before them for a negative number, as that number (LOGGING="1" is 1). Any
// other value, and a number outside lowest..highest, is told (naming where it stands: the file and
// the line) and gives nothing, so that the reader keeps its default. Nothing at all is no value and
// is not told.
std::optional<QString> readTextSetting(const MachineSettings& settings, const QString& key,
                                       const QString& name);
std::optional<qint64> readNumberSetting(const MachineSettings& settings, const QString& key,
                                        const QString& name, qint64 lowest, qint64 highest);

// The per-user settings store: text values under application, section and key.
class UserSettings {
  public:
    using Pairs = QList<QPair<QString, QString>>;
    virtual ~UserSettings() = default;
    virtual QString value(const QString& app, const QString& section, const QString& key,
                          const QString& defaultValue = {}) const = 0;
    // All key/value pairs of a section, in the store's order.
    virtual QList<QPair<QString, QString>> section(const QString& app, const QString& section) const = 0;
    virtual bool setValue(const QString& app, const QString& section, const QString& key,
                          const QString& value) = 0;
    // Replaces whole sections of an application in one write: afterwards each named section holds
    // exactly its pairs. A failed write changes nothing.
    virtual bool replaceSections(const QString& app, const QList<QPair<QString, Pairs>>& sections) = 0;
};

// A settings folder that cannot be written is said once in a run: true for the first failed write
// (whose caller shows its warning), false for every later one (whose caller only logs it).
bool firstFailedSettingsWrite();

// A settings file whose path holds something else than a regular file (a link, a pipe, a device, a
// folder) or far more than any settings file, or that cannot be written: it is neither read nor
// written in this run (or, for a file that cannot be written, its changes are not kept), and the
// user hears of it once per file, in a box naming it. The box counts as the warning of a failed
// write: a write to the refused file is only logged afterwards. Until showHeldSettingsNotices() has
// been called (once the program can show boxes) the text waits.
void tellRefusedSettingsFile(const QString& message);
// Lines of a settings file that cannot be read, or hold a value of the wrong kind for their setting:
// told as a refused file is, held until the program can show boxes, but the file is read and written
// as usual.
void tellUnreadSettingsLines(const QString& message);
void showHeldSettingsNotices();

}  // namespace platform
