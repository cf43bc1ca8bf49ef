#pragma once
// The temporary files the editor leaves in the base folder's tmp folder during a run: icon pictures
// fetched from the server for the property window, and the debug files of nodes with their
// stylesheet. They are removed when the editor exits.
//
// Only what the editor itself put there is ever removed: a regular file directly inside the tmp
// folder, under a bare file name that the editor wrote or that the server gave it. A name with a
// folder part, an absolute path, a symbolic link or a directory is left alone, so that a name that
// came from outside can never reach a file elsewhere.
#include <QString>
#include <cstdint>
#include <functional>

#include "core/mod_Global_State.h"  // gbStylesheetWritten

// The tmp folder below the base folder.
QString tempFolder();

// Whether the text is a bare file name: not empty, no folder part, not "." or "..".
bool isBareFileName(const QString& fileName);

// Removes tmp/fileName when it is a regular file there (no link); false when nothing was removed.
// A file that is missing is skipped without a word.
bool removeTempFile(const QString& fileName);

// The server's copy of an icon: (an empty path, the file name less its extension).
using RemoveFromServer = std::function<void(const QString& path, const QString& name)>;

// The icon pictures of gaIconFiles: each local copy, then the server's copy. An entry whose name is
// not bare, or whose folder is not the tmp folder, is left alone locally; one with a name that is not
// bare is not sent to the server either.
void removeIconFiles(const RemoveFromServer& removeFromServer);

// While gbStylesheetWritten is set: the stylesheet cvr.xsl and the debug files cvr<number>.xml;
// then clears the flag.
void removeDebugFiles();
