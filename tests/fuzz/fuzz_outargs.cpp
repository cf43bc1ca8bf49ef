// The out-argument parse reads whatever call text the server hands back: it must never read
// outside its input or its tables, whatever the text and the positions asked for.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/mod_Global_Messages.h"
#include "server/mod_ZarnInterface.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

// Input: one byte for the first position, one for the last (both kept small), then the returned
// call text in UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The getters report positions of the wrong kind; only what they give back matters here.
    static const bool quiet = (gGLOB_SetMessageHandler([](int, int, int, const QString&, const QString&,
                                                          const QString&) { return 1; }),
                               true);
    (void)quiet;
    const auto first = static_cast<int16_t>(data[0] % 24);
    const auto last = static_cast<int16_t>(data[1] % 24);
    const QString returnCall =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    mZINT_ParseOutArguments(returnCall, first, last);

    const int16_t stored = first < 1 ? 1 : first;
    const size_t expected = last >= stored ? static_cast<size_t>(last) + 1 : 0;
    require(galOutLong.size() == expected && gasOutString.size() == expected &&
            gabOutIsNumber.size() == expected);
    for (int16_t p = -1; p <= last + 1; ++p) {
        const QString text = gZINT_GetOutString(p);
        const qint32 number = gZINT_GetOutLong(p);
        const bool inRange = p >= stored && p <= last;
        // A text can only come out of the call text itself; a number or a text, never both.
        require(text.isEmpty() || returnCall.contains(text));
        require(!inRange || !gabOutIsNumber[p] || text.isEmpty());
        require(!inRange || gabOutIsNumber[p] || number == 0);
    }
    return 0;
}
