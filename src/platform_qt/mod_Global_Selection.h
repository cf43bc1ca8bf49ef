#pragma once

class QWidget;

// Selects the whole text of a text control (line edit, editable combo box, spin box, multi-line
// text) when the control is enabled and holds text; otherwise leaves the selection as it was.
// Controls without a text selection are left alone.
void gGLOB_SelectAllText(QWidget& control);

// Runs gGLOB_SelectAllText each time the control gets the focus. The selection is made once the
// focus event has been handled, so that the mouse click which gave the focus does not undo it.
void gGLOB_SelectAllOnFocus(QWidget& control);
