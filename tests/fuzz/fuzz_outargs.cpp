// The out-argument reader reads whatever call text the server hands back: it must never read outside its
// input or its tables, whatever the text and the positions asked for, and it fills the tables only with a
// value of each kind asked, or leaves them as they were.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/mod_ZarnInterface.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

// Input: one byte for the first position, one for the last (both kept small), whose bits also give the
// kind of each position (a set bit a text), then the returned call text in UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto first = static_cast<int16_t>(data[0] % 24);
    const auto last = static_cast<int16_t>(data[1] % 24);
    std::string kinds;
    for (int p = std::max<int>(first, 1); p <= last; ++p) kinds += (data[1] >> (p % 8)) & 1 ? 't' : 'n';
    const QString returnCall =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    // What a read that fails must leave as it was.
    mZINT_ReadOutArguments(QStringLiteral("f(7)"), 1, "n");
    const QString misfit = mZINT_ReadOutArguments(returnCall, first, kinds);
    if (!misfit.isEmpty() || first < 1 || kinds.empty()) {
        require(gabOutIsNumber.size() == 2 && galOutLong[1] == 7);
        return 0;
    }
    require(size_t(last) + 1 == galOutLong.size() && gasOutString.size() == galOutLong.size() &&
            gabOutIsNumber.size() == galOutLong.size());
    for (int16_t p = first; p <= last; ++p) {
        const bool text = kinds[size_t(p - first)] == 't';
        // A text can only come out of the call text itself; a number or a text, as asked.
        require(gabOutIsNumber[size_t(p)] == !text);
        require(!text || returnCall.contains(gZINT_GetOutString(p)));
        require(text || gasOutString[size_t(p)].isEmpty());
    }
    return 0;
}
