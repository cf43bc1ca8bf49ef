// The paste's reader on arbitrary clipboard text: it must never crash and never accept a text
// whose check value does not match. The check value is stamped first, so that the fuzzer reaches
// the reader behind it.
#include <cstdint>
#include <cstdlib>

#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "server/mod_ZarnGlobal_Layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value check reads the column widths from the layouts, as after the start-up.
    static const bool registered = (gZGLOB_InitTableLayouts(), true);
    (void)registered;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const bool matched = mCLIP_CheckValueMatches(text);
    if (mCLIP_ParseClipboardText(text, why) != matched && !matched) std::abort();
    const qsizetype open = text.indexOf(QLatin1String("<cvr_id>"));
    const qsizetype close = text.indexOf(QLatin1String("</cvr_id>"));
    const std::optional<int64_t> expected = mCLIP_ExpectedCheckValue(text);
    if (open < 0 || close < open + 8 || !expected) return 0;
    text.replace(open + 8, close - open - 8, mCLIP_NumberText(*expected));
    if (!mCLIP_ParseClipboardText(text, why) && why.isEmpty()) std::abort();
    return 0;
}
