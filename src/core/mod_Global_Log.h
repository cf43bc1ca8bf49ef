#pragma once
#include <QString>

// The run's log: one line per call, "hh:mm:ss (s.sss) - text", written only when gbLogging is on.
// The first line of a run (gbNewLog) rotates OmbrelEd.txt -> Ombrel1..3.txt under gsBaseDir/log.
// Returns false when a line after the first could not be written; the first line of a run
// ignores every failure, so a missing log folder loses it silently. A log folder that is a symbolic
// link is refused, never followed, and told once in a box that names it.
bool gGLOB_WriteLog(const QString& text);

// Forget the previous line's tick and whether a refused log folder was told (a new run); tests call
// it between cases.
void gGLOB_ResetLog();
