#include "engine/ServerSettings.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <optional>

#include "engine/Store.h"

namespace devserver {

namespace {

std::optional<QString> settingValue(Store& store, const QString& name) {
    static const QString sql =
        QStringLiteral("SELECT value FROM %1 WHERE name = ?1").arg(QLatin1String(ServerSettings::kTable));
    const auto value = store.selectValue(sql, {name});
    if (!value || value->isNull()) return std::nullopt;
    return value->toString();
}

// Whether the refused length factor was said: the settings are read by most calls, on every
// connection the server opens, and a run is told once.
std::atomic_flag gLengthFactorRefusalSaid = ATOMIC_FLAG_INIT;

// Only 1 and 2 are taken; anything else is refused for the default, with a word on standard error once
// a run.
qint32 lengthFactorOneOrTwo(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("1") || trimmed == QLatin1String("2")) return trimmed.toInt();
    if (gLengthFactorRefusalSaid.test_and_set()) return ServerSettings::kDefaultLengthFactor;
    std::fprintf(stderr, "calvoro-devserver: length_factor \"%s\" is not 1 or 2; using %d\n",
                 qUtf8Printable(text), ServerSettings::kDefaultLengthFactor);
    return ServerSettings::kDefaultLengthFactor;
}

}  // namespace

ServerSettings readServerSettings(Store& store) {
    ServerSettings settings;
    // Most calls read the settings, so the table is looked up in the schema SQLite holds in memory
    // rather than by a scan of sqlite_master.
    if (sqlite3_table_column_metadata(store.openedHandle(), "main", ServerSettings::kTable, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
        return settings;
    if (const auto version = settingValue(store, QLatin1String(ServerSettings::kInterfaceVersionName)))
        settings.interfaceVersion = *version;
    if (const auto factor = settingValue(store, QLatin1String(ServerSettings::kLengthFactorName)))
        settings.lengthFactor = lengthFactorOneOrTwo(*factor);
    return settings;
}

}  // namespace devserver
