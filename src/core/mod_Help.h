#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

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

// The help files the start-up looks for in the user's language, first choice first (none for a
// language without a help file of its own).
QStringList gHELP_HelpFileCandidates(const QString& language);

// Opens the topic of a help context id, or shows the no-help-file message when there is no file.
void gHELP_ShowTopic(qint32 contextId);

// Opens a help file with a help viewer command (0 contents, 1 index, 2 context id). Without a file,
// the no-help-file message names where the start-up looked; a file that is there but cannot be
// shown (no viewer installed) is told as such, with where it is.
void gHELP_OpenHelpFile(const QString& helpFile, int command, qint32 contextId);

// Back to a fresh run (tests): no help file.
void gHELP_ResetHelp();
