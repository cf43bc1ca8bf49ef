#pragma once
#include <QString>
#include <cstdint>

// The editor's own captions, labels, messages and questions live on the server by code and language.
// Every text found is kept in the machine settings under the program key + "\Language." + the user
// language, so that later runs in that language need not ask the server again.

// Kinds of text a code names.
namespace textkind {
constexpr int16_t RecordLength = 2;  // a layout name: its record length as decimal digits, never cached
constexpr int16_t Message = 3;       // "qx" + a message code; an unknown message gives the code back
constexpr int16_t Label = 4;         // a label code of package qx
constexpr int16_t Question = 5;      // a question code, without "qx"
}  // namespace textkind

// The text of a code, with blanks at both ends removed; "" when none could be had (any other kind
// gives "" without asking anything).
QString gZGLOB_GetText(const QString& code, int16_t kind);

// A caption's text, or the code itself when the server has none (the first such label of a run is
// reported to the user).
QString gZGLOB_GetLabel(const QString& code);

// The missing-label error has been shown in this run.
extern bool gbLabelMissingShown;

// The settings key of the text cache of the current user language.
QString gZGLOB_TextCacheKey();

// Gives the message service (gGLOB_ShowMessage) its texts from here; the start-up calls it once.
void gZGLOB_BindMessageTexts();

// Back to a fresh run (tests).
void gZGLOB_ResetTexts();
