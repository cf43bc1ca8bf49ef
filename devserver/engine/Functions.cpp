#include "engine/Functions.h"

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

}  // namespace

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
    auto& functions = mLibraries[library];
    if (functions.contains(function))
        throw std::logic_error("server function registered twice: " + function.toStdString());
    functions.insert(function, FunctionSpec{arguments, std::move(handler)});
}

bool FunctionRegistry::hasFunctionOutside(const QString& except, const QString& function) const {
    for (auto library = mLibraries.cbegin(); library != mLibraries.cend(); ++library)
        if (library.key() != except && library->contains(function)) return true;
    return false;
}

const FunctionSpec* FunctionRegistry::find(const QString& library, const QString& function) const {
    const auto lib = mLibraries.constFind(library);
    if (lib == mLibraries.constEnd()) return nullptr;
    const auto fn = lib->constFind(function);
    return fn == lib->constEnd() ? nullptr : &*fn;
}

qint32 FunctionRegistry::checkArguments(const FunctionSpec& spec, const QList<CallValue>& arguments) {
    if (arguments.size() != spec.arguments.size()) return kErrorArgumentCount;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        if (!fits(spec.arguments[i], arguments[i])) return kErrorArgumentKind;
    return 0;
}

}  // namespace devserver
