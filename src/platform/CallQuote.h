#pragma once
// A server call as the two programs quote it in their words (a box, an error-stream line, the line a
// server ends with). A call text can carry a whole buffer: a fixed-width record padded with thousands
// of blanks, or a batch of records. Its quote keeps what names the call, and says what it left out.
#include <QString>

namespace platform {

// callText with each run of kPaddingRun or more blanks told as "<N blanks>", and what then stays longer
// than kQuotedCallLength kept to its beginning, with the whole call's length. For words only: the call
// itself is sent, logged and stored as it is.
inline constexpr qsizetype kPaddingRun = 8;
inline constexpr qsizetype kQuotedCallLength = 300;
QString quotedCall(const QString& callText);

}  // namespace platform
