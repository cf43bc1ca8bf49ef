#pragma once
#include <QtGlobal>

#include "platform/ServerErrorNumbers.h"

namespace devserver {

// The server error numbers (ZarnError) of the stand-in server's own checks, by the names the server's
// code gives them; each number is declared once, below both programs (platform/ServerErrorNumbers.h says
// what each stands for). A call that the server cannot carry out answers one of them, so that a wrong
// call of the editor shows as a failed call in its tests instead of being guessed around.
namespace server_error = platform::server_error;
constexpr qint32 kErrorCallSyntax = server_error::kCallSyntax;
constexpr qint32 kErrorUnknownLibrary = server_error::kUnknownLibrary;
constexpr qint32 kErrorUnknownFunction = server_error::kUnknownFunction;
constexpr qint32 kErrorArgumentCount = server_error::kArgumentCount;
constexpr qint32 kErrorArgumentKind = server_error::kArgumentKind;
constexpr qint32 kErrorControlRefused = server_error::kControlRefused;
constexpr qint32 kErrorControlArgument = server_error::kControlArgument;
// The database failed under a handler, each cause with its own number so that the editor can tell
// the user what to mend.
constexpr qint32 kErrorStore = server_error::kStoreMissingTableOrColumn;
constexpr qint32 kErrorStoreReadOnlyFile = server_error::kStoreReadOnlyFile;
constexpr qint32 kErrorStoreReadOnlyFolder = server_error::kStoreReadOnlyFolder;
constexpr qint32 kErrorStoreNoSpace = server_error::kStoreNoSpace;
constexpr qint32 kErrorStoreLocked = server_error::kStoreLocked;
constexpr qint32 kErrorStoreValueRefused = server_error::kStoreValueRefused;
constexpr qint32 kErrorStoreFailed = server_error::kStoreFailed;
constexpr qint32 kErrorInternal = server_error::kInternal;
constexpr qint32 kErrorSetRequest = server_error::kSetRequest;
constexpr qint32 kErrorSessionAnswer = server_error::kSessionAnswer;
constexpr qint32 kErrorSessionTable = server_error::kSessionTable;
constexpr qint32 kErrorFormNotHeld = server_error::kFormNotHeld;
// The object sets of the sam library.
constexpr qint32 kErrorUnknownObjectSet = server_error::kUnknownObjectSet;
constexpr qint32 kErrorObjectSetsFull = server_error::kObjectSetsFull;
constexpr qint32 kErrorUnknownTable = server_error::kUnknownTable;

// Numbers of the transport ({"ok":false,"error":n}), as the automation layer numbered them.
constexpr qint32 kRequestInvalidArgument = 5;  // a request field is missing or of the wrong type
constexpr qint32 kRequestUnknownOperation = 438;

// The automation error of a server that has gone away (the connection dropped or the process died):
// "The RPC server is unavailable".
constexpr qint32 kErrorServerUnavailable = static_cast<qint32>(0x800706BAu);

// A server that has gone away is told apart from every server error.
static_assert(!server_error::isDeclared(kErrorServerUnavailable),
              "a server error has the number of a lost server");

}  // namespace devserver
