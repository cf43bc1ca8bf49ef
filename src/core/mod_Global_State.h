#pragma once
#include <QString>
#include <cstdint>

// The identity of the form being edited and the run-wide flags that every subsystem reads.
// Fixed-width identity texts hold exactly their width (see FixedText.h).

extern QString gsPackage;          // 2
extern QString gsModule;           // 3
extern QString gsFormCode;         // trimmed
extern QString gsFormKeyLanguage;  // 1
extern QString gsLinkedLanguage;   // 1
extern QString gsFormLanguage;
extern QString gsUserLanguage;
extern QString gsVersion;        // 4
extern QString gsRelease;        // 2
extern QString gsCustomization;  // 4
extern QString gsTableName;      // 8: package, module, table number; empty when the form has none
extern int16_t giFormType;
extern QString gsAccessMode;  // one letter
extern QString gsFormDescription;

extern QString gsBaseDir;       // the base folder: logs, tmp, help live below it
extern bool gbLogging;          // logging is on for this run
extern bool gbNewLog;           // the next log line starts a new log file
extern bool gbMessageShowing;   // a box of the message service is open
extern bool gbModified;         // unsaved changes
extern int16_t giLengthFactor;  // server's length factor of multibyte columns
// The debug view wrote its stylesheet in this run: the exit removes the debug files then.
extern bool gbStylesheetWritten;

// Back to the state of a fresh run (tests call it between cases).
void gGLOB_ResetRunState();

// Whether an access mode is one of a run that saves and ends by itself, with nobody to answer it: a,
// or i (which also shows no window). The start-up asks it of the command line's mode before the run
// has one; everything after asks it of gsAccessMode.
bool gGLOB_IsUnattendedMode(const QString& accessMode);
