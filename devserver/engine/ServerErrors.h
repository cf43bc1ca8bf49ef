#pragma once
#include <QtGlobal>
#include <array>

#include "platform/ServerErrorNumbers.h"

namespace devserver {

// The server error numbers (ZarnError) of the stand-in server's own checks. A call that the server
// cannot carry out answers one of them, so that a wrong call of the editor shows as a failed call
// in its tests instead of being guessed around.
constexpr qint32 kErrorCallSyntax = 9001;       // the call text is not name(arg,...)
constexpr qint32 kErrorUnknownLibrary = 9002;   // no such server library
constexpr qint32 kErrorUnknownFunction = 9003;  // the library has no such function
constexpr qint32 kErrorArgumentCount = 9004;    // the function takes another number of arguments
constexpr qint32 kErrorArgumentKind = 9005;     // a text where a number belongs, or the reverse
constexpr qint32 kErrorControlRefused = 9006;   // the control library outside a test run
constexpr qint32 kErrorControlArgument = 9007;  // a control call with a value it cannot use
// The database failed under a handler, each cause with its own number so that the editor can tell
// the user what to mend: 9010 is a table or column the database lacks.
constexpr qint32 kErrorStore = 9010;
constexpr qint32 kErrorStoreReadOnlyFile = 9012;    // the database file cannot be written
constexpr qint32 kErrorStoreReadOnlyFolder = 9013;  // its folder cannot be written (the journal)
constexpr qint32 kErrorStoreNoSpace = 9014;         // the disk or the database is full
constexpr qint32 kErrorStoreLocked = 9015;          // another program held the database locked too long
constexpr qint32 kErrorStoreValueRefused = 9016;    // a check of a table refused a value
constexpr qint32 kErrorStoreFailed = 9017;          // another failure, told on standard error
constexpr qint32 kErrorInternal = 9011;             // a handler failed in a way it did not foresee
constexpr qint32 kErrorSetRequest = 9020;           // a set request that is not a whole number of records
constexpr qint32 kErrorSessionAnswer = 9022;        // a scripted answer the session cannot carry out
constexpr qint32 kErrorSessionTable = 9021;         // a session on a table or column the server does not know
// A form the server's table of forms does not hold: the editor acts on it, so its number is declared
// below both programs.
constexpr qint32 kErrorFormNotHeld = platform::server_error::kFormNotHeld;
// The object sets of the sam library.
constexpr qint32 kErrorUnknownObjectSet = 9031;  // an object set that is not open
constexpr qint32 kErrorObjectSetsFull = 9032;    // every object set number is in use
constexpr qint32 kErrorUnknownTable = 9033;      // am_open_object_set of a table the server does not have

// Numbers of the transport ({"ok":false,"error":n}), as the automation layer numbered them.
constexpr qint32 kRequestInvalidArgument = 5;  // a request field is missing or of the wrong type
constexpr qint32 kRequestUnknownOperation = 438;

// The automation error of a server that has gone away (the connection dropped or the process died):
// "The RPC server is unavailable".
constexpr qint32 kErrorServerUnavailable = static_cast<qint32>(0x800706BAu);

// One cause, one number: the editor and its tests tell a failure by its number alone.
constexpr std::array kServerErrors{
    kErrorCallSyntax,        kErrorUnknownLibrary,      kErrorUnknownFunction,  kErrorArgumentCount,
    kErrorArgumentKind,      kErrorControlRefused,      kErrorControlArgument,  kErrorStore,
    kErrorStoreReadOnlyFile, kErrorStoreReadOnlyFolder, kErrorStoreNoSpace,     kErrorStoreLocked,
    kErrorStoreValueRefused, kErrorStoreFailed,         kErrorInternal,         kErrorSetRequest,
    kErrorSessionAnswer,     kErrorSessionTable,        kErrorFormNotHeld,      kErrorUnknownObjectSet,
    kErrorObjectSetsFull,    kErrorUnknownTable,        kErrorServerUnavailable};
constexpr bool eachOnce(const auto& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i)
        for (std::size_t j = i + 1; j < numbers.size(); ++j)
            if (numbers[i] == numbers[j]) return false;
    return true;
}
static_assert(eachOnce(kServerErrors), "two causes share a server error number");

}  // namespace devserver
