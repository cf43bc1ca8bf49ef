#pragma once
#include <QString>
#include <cstdint>

#include "core/FixedText.h"  // trimBlanks

// Decoding of record buffers: one record, or several back to back, as the server sends them. A string
// column takes exactly its length, blank-padded; a multibyte column holds its text (at most its length)
// followed by one terminator (code 1), and what follows begins right behind the terminator.
//
// A decoded value is a text with the blanks (code 32) at both ends removed, and with each pair of
// doubled double quotes made one again: every text the server hands back carries its quotes doubled,
// and a value kept doubled would double once more at every store. A multibyte column without a
// terminator decodes to Empty: a null QString, which compares equal to the empty text; every other
// value is a non-null QString.
//
// Positions count from 1. Characters beyond the end of the buffer are simply missing. A table or column
// that is not registered raises LayoutLookupError.

// The column in the record that begins at the first character of buffer; nextPos receives the position
// just behind the column (behind its terminator for a multibyte column).
QString gZGLOB_GetColumnValue(const QString& table, const QString& column, const QString& buffer,
                              int32_t& nextPos);
// The column that begins at pos; pos is advanced behind it. Columns are read strictly in the order in
// which they stand, whatever layout each belongs to.
QString gZGLOB_GetColumnValueAt(const QString& table, const QString& column, const QString& buffer,
                                int32_t& pos);

// Empty: a multibyte column without terminator.
inline bool gZGLOB_IsEmptyValue(const QString& value) {
    return value.isNull();
}
