// The server's query-text reader on arbitrary input: it must never crash, and a query it accepts
// names at least one column and one table, and a condition with at least one value.
#include <cstdint>
#include <cstdlib>

#include "engine/Query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(QLatin1Char('\n'));
    const devserver::QueryParse parsed =
        devserver::parseQueryText(parts.value(0), parts.value(1), parts.value(2), parts.value(3));
    if (!parsed.query) return parsed.error.isEmpty() ? (std::abort(), 0) : 0;
    if (parsed.query->fields.isEmpty() || parsed.query->tables.isEmpty()) std::abort();
    if (parsed.query->condition && parsed.query->condition->values.isEmpty()) std::abort();
    return 0;
}
