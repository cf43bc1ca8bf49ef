#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "engine/CallText.h"

namespace devserver {

struct ServerState;

// What an argument of a server function must be. Integer is a whole number within 32 bits; Number
// is any decimal number.
enum class ArgKind { Text, Integer, Number };

// The call under way, as a handler sees it. Positions count from 1, as in the call text. The kinds
// of the arguments have been checked against the function's ArgKinds before the handler runs.
class CallContext {
  public:
    CallContext(ServerState& server, QList<CallValue>& arguments) : mServer(server), mArguments(arguments) {}

    ServerState& server() const { return mServer; }
    qsizetype argumentCount() const { return mArguments.size(); }
    const CallValue& argument(int position) const;
    QString text(int position) const { return argument(position).value(); }
    qint32 integer(int position) const;
    const QList<CallValue>& arguments() const { return mArguments; }

    // A by-reference argument: its output replaces the argument in the returned call text.
    void setText(int position, const QString& value);
    void setNumber(int position, qint64 value);

    void setReturnValue(const QString& value) { mReturnValue = value; }
    void setReturnValue(qint64 value) { mReturnValue = QString::number(value); }
    // The call fails with a server error number; its outputs are then not handed back. What the
    // failure is about, when it names something, goes back as the failed call's return value.
    void fail(qint32 zarnError, const QString& about = {}) {
        mZarnError = zarnError;
        mFailedAbout = about;
    }

    qint32 zarnError() const { return mZarnError; }
    const QString& failedAbout() const { return mFailedAbout; }
    const QString& returnValue() const { return mReturnValue; }

  private:
    CallValue& slot(int position) const;
    ServerState& mServer;
    QList<CallValue>& mArguments;
    qint32 mZarnError = 0;
    QString mFailedAbout;
    QString mReturnValue;
};

using Handler = std::function<void(CallContext&)>;

// Why a call is refused: the server error that it fails with, and what is wrong, in words, for a
// refusal that must say it (a control call's).
struct CallRefusal {
    qint32 zarnError = 0;
    QString reason;
};

struct FunctionSpec {
    QList<ArgKind> arguments;
    Handler handler;
};

// The server's functions by library and name, each with its exact arguments.
class FunctionRegistry {
  public:
    // Registering a function twice is a programming error and throws std::logic_error.
    void add(const QString& library, const QString& function, const QList<ArgKind>& arguments,
             Handler handler);
    bool hasLibrary(const QString& library) const { return mLibraries.contains(library); }
    const FunctionSpec* find(const QString& library, const QString& function) const;
    // Whether a library other than except has the function: a call of it can be made there.
    bool hasFunctionOutside(const QString& except, const QString& function) const;

    // Nothing when the call's arguments fit its function; otherwise the server error
    // (server_error::kArgumentCount or kArgumentKind) and what is wrong, in words.
    static std::optional<CallRefusal> checkArguments(const FunctionSpec& spec, const Call& call);

  private:
    QHash<QString, QHash<QString, FunctionSpec>> mLibraries;
};

}  // namespace devserver
