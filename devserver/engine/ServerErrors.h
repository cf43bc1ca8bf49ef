#pragma once
#include <QtGlobal>

#include "platform/ServerErrorNumbers.h"

namespace devserver {

// The server error numbers (ZarnError) of the stand-in server's own checks are declared once, below
// both programs, each under the name of what it means (platform/ServerErrorNumbers.h); the server's
// code names them as server_error::kCallSyntax and so on. A call that the server cannot carry out
// answers one of them, so that a wrong call of the editor shows as a failed call in its tests instead
// of being guessed around.
namespace server_error = platform::server_error;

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
