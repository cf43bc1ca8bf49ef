/*
 * Shortens a call text in one pass that folds long blank runs, then cuts the result, so padding
 * rarely uses up the length limit.
 */
#include "platform/CallQuote.h"

namespace platform {

QString quotedCall(const QString& callText) {
    QString quoted;
    for (qsizetype i = 0; i < callText.size();) {
        qsizetype end = i;
        while (end < callText.size() && callText[end] == QLatin1Char(' ')) ++end;
        const qsizetype blanks = end - i;
        if (blanks >= kPaddingRun) {
            quoted += QStringLiteral("<%1 blanks>").arg(blanks);
        } else if (blanks > 0) {
            quoted += callText.mid(i, blanks);
        } else {
            quoted += callText[i];
            // No blank was found, so end still equals i; without this step the loop would never
            // advance.
            ++end;
        }
        i = end;
    }
    if (quoted.size() <= kQuotedCallLength) return quoted;
    // A character outside the basic plane is not split in two.
    const qsizetype kept =
        quoted[kQuotedCallLength - 1].isHighSurrogate() ? kQuotedCallLength - 1 : kQuotedCallLength;
    // Counts callText, not the folded quote; arg() sees only the suffix, so a "%1" inside the call
    // stays untouched.
    return quoted.left(kept) + QStringLiteral("... (%1 characters)").arg(callText.size());
}

}  // namespace platform
