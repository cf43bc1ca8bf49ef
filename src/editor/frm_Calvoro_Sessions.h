#pragma once
// The form started in the server's runtime, and the server's own maintenance sessions for the
// edited form (the Tools menu). Each is one synchronous server session: the editor waits in the
// call until the server hands control back.
#include <QString>
#include "editor/CommandIds.h"

class frm_Calvoro;

// The start record and the record argument of the tools session being opened.
struct ToolSessionState {
    QString msToolKeyBuf;
    QString msToolRecord;
};
ToolSessionState& gCVR_ToolSessionState();

// The runtime session of the form: package, module and the form code less its last character.
QString gCVR_RuntimeSessionCode();

// Starts the form in the runtime: outside read-only mode the design is aligned and brought up to
// date first, a field beyond column 255 stops it, and unsaved changes are offered for saving (No
// starts with the changes still unsaved). A failed version check warns and starts all the same.
void mStartSession(frm_Calvoro& window, bool bMultiOcc);
void mnuOSO_Click(frm_Calvoro& window);
void mnuOMO_Click(frm_Calvoro& window);

// The tools sessions, by the name of their menu item (mnu_Tprs, mnu_Tdal, mnu_Tstc, mnu_Tcmd,
// mnu_Tses, mnu_Tfrm, mnu_Tind, mnu_Tvtd); false for a name that is not one of them.
bool mOpenToolSession(frm_Calvoro& window, CommandId itemName);
// The view script (mnu_Tscr): the server's script editor on the form's program script.
void mnu_Tscr_Click(frm_Calvoro& window);

// Back to a fresh run (tests).
void gCVR_ResetToolSessionState();
