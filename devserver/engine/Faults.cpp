/*
 * Names the fault kinds for the control library and picks the injected fault that falls on a call.
 * One table serves both directions and the joined list, so the names agree.
 */
#include "engine/Faults.h"

#include <QStringList>

#include "engine/KindNames.h"

namespace devserver {

namespace {

constexpr KindNameTable<FaultKind, 8> kKindNames{{
    {FaultKind::Error, "error"},
    {FaultKind::ReturnValue, "return"},
    {FaultKind::ReturnCall, "returncall"},
    {FaultKind::Drop, "drop"},
    {FaultKind::Crash, "crash"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Garble, "garble"},
    {FaultKind::CrashAfter, "crashafter"},
}};

}  // namespace

std::optional<FaultKind> faultKindFromName(const QString& name) {
    return kindFromName(kKindNames, name);
}

QString faultKindName(FaultKind kind) {
    return nameOfKind(kKindNames, kind);
}

QString faultKindNames() {
    QStringList names;
    for (const auto& [kind, name] : kKindNames) names << QString::fromLatin1(name);
    return names.join(QStringLiteral(", "));
}

std::optional<Fault> FaultTable::take(const QString& function) {
    std::optional<Fault> due;
    for (qsizetype i = 0; i < mRules.size();) {
        Rule& rule = mRules[i];
        // The name is tested first, so a call counts only against its own function's rules. With
        // occurrence 2, the first call makes callsSeen 1 and the rule stays; the second makes it 2
        // and the rule falls due.
        if (rule.fault.function != function || ++rule.callsSeen < rule.fault.occurrence) {
            ++i;
            continue;
        }
        // Copied before removeAt, which destroys what rule refers to. The index then stays, as the
        // next rule moves into this place.
        if (!due) due = rule.fault;
        mRules.removeAt(i);
    }
    return due;
}

}  // namespace devserver
