/*
 * Holds the server's functions by library and name, checks a call's arguments against them, and
 * gives a running handler access to those arguments. A call passes through in that order: find
 * yields the spec, checkArguments compares counts and kinds, and the handler then reads and writes
 * through a CallContext. The context works on its creator's argument list, so outputs written by
 * position are there for the returned call text once the handler is done.
 */
#include "engine/Functions.h"

#include <limits>
#include <stdexcept>

#include "engine/ServerErrors.h"

namespace devserver {

namespace {

bool fits(ArgKind kind, const CallValue& value) {
    switch (kind) {
        case ArgKind::Text:
            return value.isText();
        case ArgKind::Integer:
            return value.toInt32().has_value();
        case ArgKind::Number:
            return value.isNumber();
    }
    return false;
}

// An argument kind as a refusal names it.
QString kindWords(ArgKind kind) {
    switch (kind) {
        case ArgKind::Text:
            return QStringLiteral("a text");
        case ArgKind::Integer:
            return QStringLiteral("a whole number from %1 to %2")
                .arg(std::numeric_limits<qint32>::min())
                .arg(std::numeric_limits<qint32>::max());
        case ArgKind::Number:
            return QStringLiteral("a number");
    }
    return {};
}

// What the argument is instead, for one that does not fit kind.
QString misfitWords(ArgKind kind, const CallValue& value) {
    // Asked only after fits has said no, so a number where an Integer belongs is either a
    // fraction, such as 1.5, or too large or small, such as 3000000000 against the limit
    // 2147483647.
    if (value.isText()) return QStringLiteral("a text");
    if (kind == ArgKind::Text) return QStringLiteral("a number");
    return value.value().contains(QLatin1Char('.')) ? QStringLiteral("a fraction")
                                                    : QStringLiteral("a whole number out of range");
}

}  // namespace

// Const, yet it hands out a writable element: the list is held by reference and belongs to the
// caller. A bad position is a handler's mistake; Engine::dispatch catches the exception and fails
// the call with server_error::kInternal.
CallValue& CallContext::slot(int position) const {
    if (position < 1 || position > mArguments.size())
        throw std::logic_error("argument position " + std::to_string(position) + " out of range");
    return mArguments[position - 1];
}

const CallValue& CallContext::argument(int position) const {
    return slot(position);
}

qint32 CallContext::integer(int position) const {
    const auto value = argument(position).toInt32();
    // Arguments declared ArgKind::Integer have passed the same conversion in fits; this catches a
    // handler that reads a Text or Number argument as an integer.
    if (!value) throw std::logic_error("argument " + std::to_string(position) + " is not a whole number");
    return *value;
}

void CallContext::setText(int position, const QString& value) {
    slot(position) = CallValue::text(value);
}

void CallContext::setNumber(int position, qint64 value) {
    slot(position) = CallValue::number(value);
}

void FunctionRegistry::add(const QString& library, const QString& function, const QList<ArgKind>& arguments,
                           Handler handler) {
    // The first function of a library creates its entry, which is what hasLibrary looks for.
    auto& functions = mLibraries[library];
    // Without this check, insert would silently replace the earlier handler.
    if (functions.contains(function))
        throw std::logic_error("server function registered twice: " + function.toStdString());
    functions.insert(function, FunctionSpec{arguments, std::move(handler)});
}

bool FunctionRegistry::hasFunctionOutside(const QString& except, const QString& function) const {
    for (auto library = mLibraries.cbegin(); library != mLibraries.cend(); ++library)
        if (library.key() != except && library->contains(function)) return true;
    return false;
}

// The pointer leads into the registry's own hash, and a later add may move the entries: use it
// before registering anything more.
const FunctionSpec* FunctionRegistry::find(const QString& library, const QString& function) const {
    const auto lib = mLibraries.constFind(library);
    if (lib == mLibraries.constEnd()) return nullptr;
    const auto fn = lib->constFind(function);
    return fn == lib->constEnd() ? nullptr : &*fn;
}

std::optional<CallRefusal> FunctionRegistry::checkArguments(const FunctionSpec& spec, const Call& call) {
    const qsizetype takes = spec.arguments.size();
    // Counts come first, since the loop below indexes the call's arguments by the spec's
    // positions.
    if (call.arguments.size() != takes)
        return CallRefusal{
            server_error::kArgumentCount,
            QStringLiteral("%1 takes %2 argument%3, not %4")
                .arg(call.name, QString::number(takes), takes == 1 ? QString() : QStringLiteral("s"),
                     QString::number(call.arguments.size()))};
    for (qsizetype i = 0; i < takes; ++i) {
        const ArgKind kind = spec.arguments[i];
        const CallValue& value = call.arguments[i];
        if (fits(kind, value)) continue;
        // Only the first misfit is reported, at its position from 1. All texts go into one arg
        // call, so that a %1 inside the argument's own text is not taken for a placeholder.
        return CallRefusal{server_error::kArgumentKind,
                           QStringLiteral("argument %1 of %2, %3, is %4 where %5 belongs")
                               .arg(QString::number(i + 1), call.name, value.literal(),
                                    misfitWords(kind, value), kindWords(kind))};
    }
    return std::nullopt;
}

}  // namespace devserver
