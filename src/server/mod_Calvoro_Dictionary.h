#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>

// Lookups in the register of record layouts (mod_ZarnGlobal_Layouts.h). A table or column that is not
// registered raises LayoutLookupError to the caller.

// Whether the column is multibyte (its text ends with a terminator in a record).
bool isMultibyteColumn(const QString& table, const QString& column);
// The column's length; for a multibyte column the length multiplied by the length factor.
int32_t gCALV_lDictFieldLength(const QString& table, const QString& column);
// The nominal start of the column in a record text, counted from 1. bNoZeroChars: the record text
// leaves out the terminators of multibyte columns.
int32_t gCALV_lDictFieldStart(const QString& table, const QString& column, bool bNoZeroChars);
// The nominal end in a record text with terminators: the column's last character, or for a multibyte
// column the position of its terminator.
int32_t gCALV_lDictFieldEnd(const QString& table, const QString& column);

// A label code as the label look-ups want it: padded with blanks to the label-code column of
// qxlmd422, a longer code as it is.
QString paddedLabelCode(const QString& code);

// Whether a text has the form of a table-field name: a table name of 8 characters, a point and a
// field name ("qxlmd301.fldn"), the table number being "000" or a number other than 0.
bool gCALV_bIsTableFieldName(const QString& text);

// The actual start of the column in the record that begins at the first character of buffer, where
// each multibyte text before it may be shorter than its length. An earlier multibyte column without a
// terminator counts as its full length and the terminator, as the decoders read it.
int32_t gCALV_lDictFieldStartInBuf(const QString& table, const QString& column, const QString& buffer);
// The number of characters from start (1-based) to the next terminator; negative (-start) when there
// is none. A start before 1 finds none.
int32_t gCALV_lMBTextLength(QStringView buffer, int32_t start);
