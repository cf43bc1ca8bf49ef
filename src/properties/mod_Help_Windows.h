#pragma once
#include <QPointer>
#include <cstdint>
#include <vector>
#include "properties/PropertyControlIds.h"

#include "core/mod_Help.h"

class QWidget;

// The windows' side of context help: the help context ids of the windows, of the property window's
// tabs and of its single controls, and the help request on a single control of the property window.

// Sets the window's help context id by its name (and, for the property window, its Tag); a window
// or Tag without a row keeps its id. Afterwards the mouse pointer is the default.
void gHELP_SetFormHelpId(QWidget* window);

// Sets the id of the property window's tab strip ctl::tabProperties to the id of tab 1 to 7.
void gHELP_SetTabHelpId(int16_t tab);

// Gives the property window's controls the ids its layout declares; only the first call of a run does
// anything, so an id changed at run time afterwards stays.
void gHELP_SetControlHelpIds();

// A help request on a single control of the property window: F1 (or What's This). A click asks for
// nothing, on a disabled control either: the keys that follow it (Enter for OK) keep their meaning.
enum class HelpRequest {
    HelpKey,
};
// True when the request opened help (or the no-help-file message) for one of the watched controls.
bool gGLOB_HelpWindowProc(QWidget* control, HelpRequest request);

// The property window's check boxes, text boxes, option buttons and combo boxes, in definition
// order, watched for help requests from the window's load to its unload.
extern std::vector<QPointer<QWidget>> gaSubclassedControls;

// The property window's load and unload: start and stop watching its controls.
void gHELP_AttachPropertyWindow(QWidget* window);
void gHELP_DetachPropertyWindow();

// Back to a fresh run (tests): no watched window, the control ids to be set again.
void gHELP_ResetHelpWindows();
