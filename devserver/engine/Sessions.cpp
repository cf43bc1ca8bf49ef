/*
 * Translates the kinds of scripted answers to names and back through one table, and hands out each
 * scripted answer once.
 */
#include "engine/Sessions.h"

#include "engine/KindNames.h"

namespace devserver {

namespace {

constexpr KindNameTable<SessionAnswerKind, 5> kKindNames{{
    {SessionAnswerKind::Row, "row"},
    {SessionAnswerKind::Record, "record"},
    {SessionAnswerKind::Blank, "blank"},
    {SessionAnswerKind::Cancel, "cancel"},
    {SessionAnswerKind::Error, "error"},
}};

}  // namespace

std::optional<SessionAnswerKind> sessionAnswerKindFromName(const QString& name) {
    return kindFromName(kKindNames, name);
}

QString sessionAnswerKindName(SessionAnswerKind kind) {
    return nameOfKind(kKindNames, kind);
}

std::optional<SessionAnswer> SessionScript::take(const QString& session) {
    for (qsizetype i = 0; i < mAnswers.size(); ++i) {
        // An answer without a session fits any caller, so pushed first it wins over a later exact
        // match: with "" and then "A" queued, take("A") returns the "" one.
        if (!mAnswers[i].session.isEmpty() && mAnswers[i].session != session) continue;
        return mAnswers.takeAt(i);
    }
    return std::nullopt;
}

}  // namespace devserver
