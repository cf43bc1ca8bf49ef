#pragma once
// Shared by the tests of the server session: what the message service was asked to show, and
// the exit code with which a step ended the program.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <functional>

#include "core/mod_Global_Messages.h"
#include "platform/ProgramExit.h"
#include "server/mod_ZarnInterface.h"

namespace zinttest {

// An answer whose return value nobody reads, with out-arguments of the kinds given from first on.
constexpr AnswerShape anyAnswer(int16_t first = 0, std::string_view kinds = {}) {
    return {.returns = AnswerShape::Returns::Unread, .firstOut = first, .outs = kinds};
}

struct Shown {
    int kind, code, buttons;
    QString a1, a2, a3;
    bool operator==(const Shown&) const = default;
};

// Records every message into shown and answers OK.
inline void recordMessages(QList<Shown>& shown) {
    gGLOB_SetMessageHandler(
        [&shown](int kind, int code, int buttons, const QString& a1, const QString& a2, const QString& a3) {
            shown.append({kind, code, buttons, a1, a2, a3});
            return 1;
        });
}

// The code of the ProgramExit that step throws; fails the test when it does not end the program.
inline int exitCodeOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::ProgramExit& e) {
        return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
}

}  // namespace zinttest
