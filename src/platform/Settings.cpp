#include "platform/Settings.h"

#include <algorithm>

namespace platform {
namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// As the settings files spell a number: an optional "-" and ASCII digits, nothing around them.
std::optional<qint64> spelledNumber(const QString& text) {
    const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString shownValue(const SettingValue& v) {
    if (v.kind == SettingValue::Kind::Number) return v.numberText();
    constexpr qsizetype kCharactersShown = 80;
    QString shown = v.text.left(kCharactersShown);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar::ReplacementCharacter;
    if (v.text.size() > kCharactersShown) shown += QStringLiteral("...");
    return u'"' + shown + u'"';
}

void tellWrongKind(const MachineSettings& settings, const QString& key, const QString& name,
                   const SettingValue& v, const QString& wanted) {
    tellUnreadSettingsLines(
        QStringLiteral(
            "The setting %1 in %2, holds %3, which is not %4. The editor leaves it out and goes on "
            "with the setting's default. Write it as %4, or remove the line, with the editor "
            "ended.")
            .arg(name, settings.placeOf(key, name), shownValue(v), wanted));
}

}  // namespace

QString MachineSettings::placeOf(const QString& key, const QString& name) const {
    return QStringLiteral("the machine settings, key %1, value %2").arg(key, name);
}

std::optional<QString> readTextSetting(const MachineSettings& settings, const QString& key,
                                       const QString& name) {
    const std::optional<SettingValue> v = settings.value(key, name);
    if (!v) return std::nullopt;
    // Every number spells a text: its digits as they were written.
    return v->kind == SettingValue::Kind::Text ? v->text : v->numberText();
}

std::optional<qint64> readNumberSetting(const MachineSettings& settings, const QString& key,
                                        const QString& name, qint64 lowest, qint64 highest) {
    const std::optional<SettingValue> v = settings.value(key, name);
    if (!v) return std::nullopt;
    const std::optional<qint64> n =
        v->kind == SettingValue::Kind::Number ? v->number : spelledNumber(v->text);
    if (n && *n >= lowest && *n <= highest) return n;
    tellWrongKind(settings, key, name, *v,
                  QStringLiteral("a whole number from %1 to %2 in digits").arg(lowest).arg(highest));
    return std::nullopt;
}

}  // namespace platform
