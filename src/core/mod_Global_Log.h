#pragma once
#include <QString>

// The run's log: one line per call, "hh:mm:ss (s.sss) - text", written only when gbLogging is on.
// The first line of a run (gbNewLog) rotates OmbrelEd.txt -> Ombrel1..3.txt under gsBaseDir/log.
// Returns false when a line after the first could not be written; the first line of a run returns true
// whatever became of it, and a failure of it is told once in a box that says why (a missing log
// folder, which is never made, names the folder) and that the run goes on without a log. A log folder
// that is a symbolic link is refused, never followed, and told once in a box that names it.
bool gGLOB_WriteLog(const QString& text);

// Forget the previous line's tick and what was told of the log folder (a new run); tests call it
// between cases.
void gGLOB_ResetLog();
