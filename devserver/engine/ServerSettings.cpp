#include "engine/ServerSettings.h"

#include <cstdio>
#include <optional>

#include "engine/Store.h"

namespace devserver {

namespace {

std::optional<QString> settingValue(Store& store, const QString& name) {
    const auto value = store.selectValue(
        QStringLiteral("SELECT value FROM %1 WHERE name = ?1").arg(QLatin1String(ServerSettings::kTable)),
        {name});
    if (!value || value->isNull()) return std::nullopt;
    return value->toString();
}

qint32 lengthFactorOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("1") || trimmed == QLatin1String("2")) return trimmed.toInt();
    std::fprintf(stderr, "calvoro-devserver: length_factor \"%s\" is not 1 or 2; using %d\n",
                 qUtf8Printable(text), ServerSettings::kDefaultLengthFactor);
    return ServerSettings::kDefaultLengthFactor;
}

}  // namespace

ServerSettings readServerSettings(Store& store) {
    ServerSettings settings;
    if (!store.hasTable(QLatin1String(ServerSettings::kTable))) return settings;
    if (const auto version = settingValue(store, QLatin1String(ServerSettings::kInterfaceVersionName)))
        settings.interfaceVersion = *version;
    if (const auto factor = settingValue(store, QLatin1String(ServerSettings::kLengthFactorName)))
        settings.lengthFactor = lengthFactorOf(*factor);
    return settings;
}

}  // namespace devserver
