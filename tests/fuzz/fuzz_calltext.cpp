// The server's call-text parser on arbitrary input: it must never crash, and whatever it accepts
// must come back from its canonical form as the same call.
#include <cstdint>
#include <cstdlib>

#include "engine/CallText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const devserver::CallParseResult parsed = devserver::parseCallText(text);
    if (!parsed.call) {
        if (parsed.error.isEmpty() || parsed.position < 0 || parsed.position > text.size()) std::abort();
        return 0;
    }
    const QString canonical = devserver::formatCallText(*parsed.call);
    const devserver::CallParseResult again = devserver::parseCallText(canonical);
    if (!again.call || again.call->name != parsed.call->name ||
        again.call->arguments != parsed.call->arguments)
        std::abort();
    if (devserver::formatCallText(*again.call) != canonical) std::abort();
    for (const devserver::CallValue& value : parsed.call->arguments) (void)value.toInt32();
    return 0;
}
