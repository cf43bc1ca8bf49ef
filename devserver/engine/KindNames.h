#pragma once
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace devserver {

// A fixed table between the values of an enumeration and their names in call texts.
template <typename Kind, std::size_t N>
using KindNameTable = std::array<std::pair<Kind, const char*>, N>;

template <typename Kind, std::size_t N>
std::optional<Kind> kindFromName(const KindNameTable<Kind, N>& table, const QString& name) {
    for (const auto& [kind, text] : table)
        if (name == QLatin1String(text)) return kind;
    return std::nullopt;
}

template <typename Kind, std::size_t N>
QString nameOfKind(const KindNameTable<Kind, N>& table, Kind kind) {
    for (const auto& [k, text] : table)
        if (k == kind) return QString::fromLatin1(text);
    return {};
}

}  // namespace devserver
