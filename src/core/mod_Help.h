#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

// Context help: the help context ids of the windows, of the property window's tabs and of its single
// controls, and the help request on a single control. A topic opens in the platform's help viewer;
// without a help file the no-help-file message shows instead.
//
// Windows and controls carry their help context id in the dynamic property "HelpContextID" (a
// number) and are named by their objectName(); the property window keeps the kind of record it
// shows in its dynamic property "Tag".

inline constexpr const char* kHelpContextIdProperty = "HelpContextID";
inline constexpr const char* kTagProperty = "Tag";

// Full path of the help file, or empty when none was found (chosen at the end of the start-up).
extern QString gsHelpFile;

qint32 gHELP_HelpContextId(const QObject* object);
void gHELP_SetHelpContextId(QObject* object, qint32 id);

// Sets the window's help context id by its name (and, for the property window, its Tag); a window
// or Tag without a row keeps its id. Afterwards the mouse pointer is the default.
void gHELP_SetFormHelpId(QWidget* window);

// Sets the id of the property window's tab strip "tabProperties" to the id of tab 1 to 7.
void gHELP_SetTabHelpId(int16_t tab);

// Gives the property window's controls their ids; only the first call of a run does anything, so an
// id changed at run time afterwards stays.
void gHELP_SetControlHelpIds();

// Opens the topic of a help context id, or shows the no-help-file message when there is no file.
void gHELP_ShowTopic(qint32 contextId);

// A help request on a single control of the property window.
enum class HelpRequest {
    HelpKey,        // F1 (or What's This) on the control
    DisabledClick,  // a mouse press on the control while it is disabled
};
// True when the request opened help (or the no-help-file message) for one of the watched controls.
bool gGLOB_HelpWindowProc(QWidget* control, HelpRequest request);

// The property window's check boxes, text boxes, option buttons and combo boxes, in definition
// order, watched for help requests from the window's load to its unload.
extern std::vector<QPointer<QWidget>> gaSubclassedControls;

// The property window's load and unload: start and stop watching its controls.
void gHELP_AttachPropertyWindow(QWidget* window);
void gHELP_DetachPropertyWindow();

// Back to a fresh run (tests).
void gHELP_ResetHelp();
