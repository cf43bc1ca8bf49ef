#pragma once
// Node keys as the main window reads them: "g_" and a group index, "f_" or "p_" and a field index.
#include <QString>

namespace cvrkeys {

inline bool isGroupKey(const QString& key) { return key.startsWith(QLatin1String("g_")); }
inline bool isFieldKey(const QString& key) {
    return key.startsWith(QLatin1String("f_")) || key.startsWith(QLatin1String("p_"));
}
// The record index after the two-character prefix, or -1 when none can be read.
inline int indexOfKey(const QString& key) {
    bool ok = false;
    const int index = key.mid(2).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

}  // namespace cvrkeys
