#pragma once
// The two preview commands of the main window: they bring the layout up to date and open the
// preview window (src/layout/frm_Preview) on the design tree, in single or multi occurrence. While
// the preview is open the main window's commands are off; its closing switches them back on.
class frm_Calvoro;

// Preview in single occurrence (mnuOPreview, Ctrl+F1) and in multi occurrence (mnuOPreviewMO, Ctrl+F2).
void mnuOPreview_Click(frm_Calvoro& window);
void mnuOPreviewMO_Click(frm_Calvoro& window);

// Switches the main window off and opens the preview of the view in gbPreviewSingleOcc; the
// alignment must have run just before.
void mShowPreview(frm_Calvoro& window);
