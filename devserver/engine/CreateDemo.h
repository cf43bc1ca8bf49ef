#pragma once
#include <QString>

namespace devserver {

// Creates a new database at path from the *.sql files of seedDir, run in file-name order inside one
// transaction. Refuses an existing path; on any failure nothing is left at path. A log and shared
// memory (-wal, -shm) or a journal (-journal) that an earlier database left at path, with no file at
// path itself, would be read into the new database as its own: such regular files are removed first,
// and what was removed is written to standard error; a link or a folder in their place is refused.
// Throws StoreError.
void createDatabase(const QString& path, const QString& seedDir = QStringLiteral(":/seed"));

}  // namespace devserver
