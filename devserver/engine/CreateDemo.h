#pragma once
#include <QString>

namespace devserver {

// Creates a new database at path from the *.sql files of seedDir, run in file-name order inside one
// transaction. Refuses an existing path; on any failure nothing it made is left at path or beside it. The
// database is taken into place only once its log is folded into its file and the file alone passes
// its integrity check and holds what the seed made; a disk too full for that is named, and so is a
// folder on the way that this user may not search or a folder it may not write in. A log and shared
// memory (-wal, -shm) or a journal (-journal) that an earlier database left at path, with no file at
// path itself, would be read into the new database as its own: such regular files are moved aside
// first, never removed (the log of a database renamed to keep it holds its latest saves), under
// their name followed by ".left-" and the local time they were last written
// (demo.db-wal.left-2026-12-16T10-31-05, then ".2" and on where that is taken), and what was moved
// is written to standard error; a link or a folder in their place is refused, and so are files that
// a process still holds locked (a server whose database was renamed or deleted under it), which are
// left as they are. Throws StoreError.
void createDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"));

}  // namespace devserver
