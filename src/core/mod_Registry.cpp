#include "core/mod_Registry.h"

#include <limits>
#include <optional>

#include "core/mod_Global_Log.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Services.h"

namespace {

using platform::SettingValue;

const QString kWarning = QStringLiteral("Could't set Registry Entry");
const QString kTitle = QStringLiteral("Calvoro");

// Shown directly rather than through the message service: the message service itself caches its
// texts here, and a failing cache write must not recurse into it. A folder that cannot be written
// fails every write of the run: the user hears of it once, the log has every later one.
void mREG_ShowWarning() {
    if (!platform::firstFailedSettingsWrite()) {
        gGLOB_WriteLog(kWarning);
        return;
    }
    platform::dialogs().messageBox(kWarning, platform::BoxStyle::OkOnly | platform::BoxStyle::Exclamation,
                                   kTitle);
}

// A key of the only hive there is. Opening never creates it.
bool mREG_OpenKey(qint32 hive, const QString& key) {
    return hive == HKEY_LOCAL_MACHINE && platform::machineSettings().keyExists(key);
}

// Opens the key, creating it and the missing keys along its path.
bool mREG_CreateKey(qint32 hive, const QString& key) {
    if (key.isEmpty()) return false;
    if (hive == HKEY_LOCAL_MACHINE && platform::machineSettings().createKey(key)) return true;
    mREG_ShowWarning();
    return false;
}

// A DWORD is unsigned on the original platform and signed here; the store keeps whole numbers,
// so anything outside 32 bits is a value of another size: told, as a value of another kind is.
std::optional<qint32> mREG_QueryDword(const QString& key, const QString& valueName) {
    const std::optional<qint64> n =
        platform::readNumberSetting(platform::machineSettings(), key, valueName,
                                    std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max());
    if (!n) return std::nullopt;
    return static_cast<qint32>(static_cast<quint32>(*n));
}

std::optional<QString> mREG_QueryString(const QString& key, const QString& valueName) {
    const std::optional<QString> text =
        platform::readTextSetting(platform::machineSettings(), key, valueName);
    if (!text) return std::nullopt;
    return gZINT_CutAtNul(*text);
}

bool mREG_SetValue(const QString& key, const QString& valueName, const SettingValue& value) {
    if (platform::machineSettings().setValue(key, valueName, value)) return true;
    mREG_ShowWarning();
    return false;
}

bool mREG_Write(qint32 hive, const QString& key, const QString& valueName, const SettingValue& value) {
    if (!mREG_CreateKey(hive, key)) return false;
    return mREG_SetValue(key, valueName, value);
}

qint32 mREG_DefaultNumber(const QString& defaultValue) {
    bool ok = false;
    const qint32 n = defaultValue.trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

qint32 gREG_GetDword(qint32 hive, const QString& key, const QString& valueName, const QString& defaultValue) {
    const qint32 fallback = mREG_DefaultNumber(defaultValue);
    if (!mREG_OpenKey(hive, key)) return fallback;
    return mREG_QueryDword(key, valueName).value_or(fallback);
}

QString gREG_GetString(qint32 hive, const QString& key, const QString& valueName,
                       const QString& defaultValue) {
    if (!mREG_OpenKey(hive, key)) return defaultValue;
    return mREG_QueryString(key, valueName).value_or(defaultValue);
}

bool gREG_SetDword(qint32 hive, const QString& key, const QString& valueName, qint32 value) {
    return mREG_Write(hive, key, valueName, SettingValue::fromNumber(value));
}

bool gREG_SetString(qint32 hive, const QString& key, const QString& valueName, const QString& text) {
    return mREG_Write(hive, key, valueName, SettingValue::fromText(text));
}

QString gREG_DeveloperSwitch() {
    return gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("DeveloperSwitch"),
                          QStringLiteral("-mopvald"));
}

QString gREG_WriteModeValue() {
    return gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("WriteMode"),
                          QStringLiteral("Quartz"));
}
