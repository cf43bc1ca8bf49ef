#pragma once
#include <QtGlobal>

// The server error numbers (ZarnError) that the stand-in server answers and the editor acts on, in one
// place below both programs: the editor tells the user the cause a number stands for, so a number
// that two causes shared, or a copy of it that drifted, would have it tell the wrong one.
namespace platform::server_error {

// A form the server's table of forms (qxlmd300) does not hold, in the language, version, release and
// customization of the call: a call that needs the form itself, not only its design, is refused with
// it, and what the server returns with it names that table.
constexpr qint32 kFormNotHeld = 9030;

}  // namespace platform::server_error
