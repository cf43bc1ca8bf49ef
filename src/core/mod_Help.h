#pragma once
#include <QObject>
#include <QString>

// Context help: help context ids carried by windows and controls, and opening the topic of an id.
// A topic opens in the platform's help viewer; without a help file the no-help-file message shows
// instead. The windows' side (which window and control gets which id, the help requests on single
// controls of the property window) lives with the windows: properties/mod_Help_Windows.h.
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

// Opens the topic of a help context id, or shows the no-help-file message when there is no file.
void gHELP_ShowTopic(qint32 contextId);

// Back to a fresh run (tests): no help file.
void gHELP_ResetHelp();
