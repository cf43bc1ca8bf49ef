// The server's batch reader on arbitrary input: it must never crash, and every record it accepts
// carries an object set the batch can name and the pairs its operation needs.
#include <cstdint>
#include <cstdlib>

#include "engine/Batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString prefix;
    const devserver::BatchParse parsed = devserver::parseBatch(text, prefix);
    if (!parsed.records) return parsed.error.isEmpty() ? (std::abort(), 0) : 0;
    for (const devserver::BatchRecord& record : *parsed.records) {
        if (record.objectSet < 1 || record.objectSet > 999) std::abort();
        const bool needsKey = record.operation != devserver::BatchOperation::Insert;
        const bool needsValues = record.operation != devserver::BatchOperation::Delete;
        if (needsKey == record.key.isEmpty() || needsValues == record.values.isEmpty()) std::abort();
    }
    return 0;
}
