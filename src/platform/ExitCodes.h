#pragma once
// The exit statuses of both programs, in one place; docs/exit-statuses.md lists them for the people and
// scripts that start the programs. Every failure of a run ends with a status other than 0.

// calvoro: 0 when the run ended as asked (also when the user gave up), otherwise
constexpr int kExitAutomationFailure = 1;    // the connection to the server broke during the run
constexpr int kExitCommandLine = 2;          // no command line, or one that names no form
constexpr int kExitEnumerationsMissing = 3;  // the server could not give the enumerations
constexpr int kExitServerUnavailable = 4;    // the server could not be started, refused its database or
                                             // failed one of the first calls
constexpr int kExitServerVersion = 5;        // the server speaks another interface version
constexpr int kExitFormRefused = 6;          // the form is stored by a newer editor
constexpr int kExitSaveNotDone = 7;          // an unattended run (modes a and i) did not save
constexpr int kExitLoadIncomplete = 8;       // the form's design could not be loaded whole
constexpr int kExitNoDisplay = 9;            // a run that needs a window was started without a display
constexpr int kExitInternalError = 10;       // an unexpected fault ended the program
constexpr int kExitDumpFailed = 11;          // an unattended run (mode a) saved, but the form's dump failed

// calvoro-devserver
namespace devserver {
constexpr int kExitOk = 0;             // quit, or the client closed the connection; --help
constexpr int kExitStartFailed = 1;    // the database could not be opened, checked or created
constexpr int kExitUsage = 2;          // a wrong command line
constexpr int kExitBadFrame = 3;       // the client sent something that is not a frame
constexpr int kExitBrokenPipe = 4;     // the client stopped reading
constexpr int kExitDropped = 5;        // a fault dropped the connection
constexpr int kExitInternalError = 6;  // an unexpected fault ended the server
}  // namespace devserver
