#pragma once
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

#include "core/FixedText.h"  // trimBlanks
#include "server/mod_ZarnGlobal_Layouts.h"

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

// --- By column index, on a layout's decode plan (gZGLOB_DecodePlan) ---------------------------------

// One record decoded column by column: its values addressed by column index (position - 1).
class DecodedRecord {
  public:
    // The value of a decoded column; Empty for an index the record does not hold.
    const QString& value(int column) const;
    int count() const { return count_; }

  private:
    friend void gZGLOB_DecodeRecordAt(const DecodePlan&, const QString&, int32_t&, DecodedRecord&);
    std::array<QString, kMaxLayoutPosition> values_;
    int count_ = 0;
};

// Decodes every column of the layout from pos on, in position order, as reading them one after the
// other at a running position would; pos ends behind the record.
void gZGLOB_DecodeRecordAt(const DecodePlan& plan, const QString& buffer, int32_t& pos,
                           DecodedRecord& record);

// --- Without copies: views into the buffer --------------------------------------------------------

// A decoded column as a view into the buffer it was read from, which must outlive it: the column's
// characters with the blanks at both ends removed, its doubled quotes not yet made one again. A reader
// that only needs a number or a comparison takes it without a text being made.
struct ColumnView {
    QStringView text;
    bool empty = false;  // a multibyte column without terminator
    // The value as the decoders above give it.
    QString value() const;
    // Whether value() differs from the view's characters (doubled quotes to be made one).
    bool quoted() const { return text.contains(u'"'); }
};

// One record decoded column by column into views; its columns addressed by index (position - 1).
class RecordViews {
  public:
    // An index the record does not hold reads as Empty.
    const ColumnView& at(int column) const;
    int count() const { return count_; }

  private:
    friend void gZGLOB_DecodeViewsAt(const DecodePlan&, QStringView, int32_t&, RecordViews&);
    std::array<ColumnView, kMaxLayoutPosition> columns_{};
    int count_ = 0;
};

// As gZGLOB_DecodeRecordAt, into views. The buffer ends where the record's own text ends: a multibyte
// column looks for its terminator up to the buffer's end.
void gZGLOB_DecodeViewsAt(const DecodePlan& plan, QStringView buffer, int32_t& pos, RecordViews& record);
// One column in the record that begins at the first character of buffer; nextPos receives the
// position behind it.
QString gZGLOB_ColumnValue(const DecodePlan& plan, int column, const QString& buffer, int32_t& nextPos);
// One column that begins at pos; pos is advanced behind it.
QString gZGLOB_ColumnValueAt(const DecodePlan& plan, int column, const QString& buffer, int32_t& pos);
// The actual start of a column in the record that begins at the first character of buffer: the
// nominal one in a layout without multibyte columns, else found past each earlier multibyte text.
int32_t gZGLOB_ColumnStartInBuf(const DecodePlan& plan, int column, const QString& buffer);

// Empty: a multibyte column without terminator.
inline bool gZGLOB_IsEmptyValue(const QString& value) {
    return value.isNull();
}
