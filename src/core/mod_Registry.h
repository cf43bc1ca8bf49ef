#pragma once
#include <QString>
#include <cstdint>

// Machine-wide settings and the text cache live under one program key of the local-machine
// settings. Every operation opens its key, handles one value and lets go of the key again.
// A read that finds nothing gives the caller's default; one that finds a value it cannot use tells it
// (once, naming where it stands) and gives the default. Writes warn with a box when the key cannot be
// created or the value cannot be set: the first failed write of a run does (a settings file that
// cannot be written is told by its own name instead), every later one is only logged.

// The hive handle value as the original platform numbers it; the machine settings are the only
// hive this program has.
constexpr qint32 HKEY_LOCAL_MACHINE = static_cast<qint32>(0x80000002u);

// The program key below the hive.
inline const QString gsProgramKey = QStringLiteral("Software\\Zarn\\Calvoro");

// The value of a DWORD setting, or the default text as a number when the key or the value is missing.
// A text of digits is read as its number (LOGGING="1"); any other text, and a number beyond 32 bits,
// is told naming the file and the line, and gives the default.
qint32 gREG_GetDword(qint32 hive, const QString& key, const QString& valueName, const QString& defaultValue);

// The text of a string setting (up to its first NUL), or the default when the key or the value is
// missing. A number is read as the text of its digits (UserLanguage=3 is "3"). An empty string value
// gives the empty text.
QString gREG_GetString(qint32 hive, const QString& key, const QString& valueName,
                       const QString& defaultValue);

// Creates the key path when missing and writes the value. False when nothing was written; the
// warning box has then been shown, except for an empty key path.
bool gREG_SetDword(qint32 hive, const QString& key, const QString& valueName, qint32 value);
bool gREG_SetString(qint32 hive, const QString& key, const QString& valueName, const QString& text);

// The whole command line that starts the editor for developers (asks for the automation class,
// fixed base folder, no dump after a save), and the value of "Mode" that unlocks the write mode
// of development versions. Both are machine settings so that a site can change them; these are
// the only places that read them.
QString gREG_DeveloperSwitch();
QString gREG_WriteModeValue();
