/*
 * Cuts fixed-width records into column values by following a decode plan. Columns are read by
 * readView, which also moves the position behind the column, so a whole record is read in plan
 * order. The order matters after a multibyte column, whose text ends at its terminator and need
 * not fill its width. Callers take a whole record, as views or as strings, or a single column,
 * whose start is found from the plan or by walking over the earlier columns.
 */
#include "server/mod_ZarnGlobal_RecordBuffer.h"

#include <QStringView>

#include "core/mod_DesignDefinitions_Quotes.h"
#include "server/mod_Calvoro_Dictionary.h"

namespace {

const QChar kBlank(u' ');

// The characters from a 1-based start, of a given length, cut at the end of the buffer, with the
// blanks at both ends removed.
QStringView viewOf(QStringView buffer, int32_t start, int32_t length) {
    // Example: start 3 and length 12 in a buffer of 10 characters give characters 3 to 10, while
    // start 11 gives an empty view that is not null.
    if (start < 1 || length <= 0 || start > buffer.size()) return QStringView(u"", 0);
    QStringView view = buffer.mid(start - 1, length);
    qsizetype first = 0, last = view.size();
    while (first < last && view[first] == kBlank) ++first;
    while (last > first && view[last - 1] == kBlank) --last;
    return view.mid(first, last - first);
}

// Reads the column that begins at start and moves start behind it.
ColumnView readView(const PlanColumn& column, QStringView buffer, int32_t& start) {
    if (!column.multibyte) {
        const QStringView text = viewOf(buffer, start, column.length);
        start += column.length;
        return {text, false};
    }
    const int32_t length = gCALV_lMBTextLength(buffer, start);
    if (length < 0) {
        start += column.length + 1;  // where the column would end with a text of its full length
        return {QStringView(), true};
    }
    const QStringView text = viewOf(buffer, start, length);
    // A text of 5 characters at 25 has its terminator at 30, so the next column starts at 31.
    start += length + 1;
    return {text, false};
}

QString readColumn(const PlanColumn& column, const QString& buffer, int32_t& start) {
    return readView(column, buffer, start).value();
}

}  // namespace

QString ColumnView::value() const {
    if (empty) return QString();
    // Never null: only a multibyte column without terminator is.
    if (text.isEmpty()) return QLatin1String("");
    return quoted() ? gDD_CollapseDoubledQuotes(text.toString()) : text.toString();
}

const ColumnView& RecordViews::at(int column) const {
    static const ColumnView missing{QStringView(), true};
    return column >= 0 && column < count_ ? columns_[size_t(column)] : missing;
}

// The views point into the buffer, which must stay alive and unchanged while they are used. pos
// ends behind the record, where a following one would begin.
void gZGLOB_DecodeViewsAt(const DecodePlan& plan, QStringView buffer, int32_t& pos, RecordViews& record) {
    const int count = int(plan.columns.size());
    for (int i = 0; i < count; ++i)
        record.columns_[size_t(i)] = readView(plan.columns[size_t(i)], buffer, pos);
    // Entries from count_ on may still hold views of an earlier record; at() does not hand them
    // out.
    record.count_ = count;
}

const QString& DecodedRecord::value(int column) const {
    static const QString empty;
    return column >= 0 && column < count_ ? values_[size_t(column)] : empty;
}

void gZGLOB_DecodeRecordAt(const DecodePlan& plan, const QString& buffer, int32_t& pos,
                           DecodedRecord& record) {
    const int count = int(plan.columns.size());
    for (int i = 0; i < count; ++i)
        record.values_[size_t(i)] = readColumn(plan.columns[size_t(i)], buffer, pos);
    // A reused record may have held a layout with more columns, whose leftover strings are dropped
    // here.
    for (int i = count; i < record.count_; ++i) record.values_[size_t(i)] = QString();
    record.count_ = count;
}

int32_t gZGLOB_ColumnStartInBuf(const DecodePlan& plan, int column, const QString& buffer) {
    if (plan.fixedWidth) return plan.at(column).start;
    int32_t current = 1;
    for (int q = 0; q < column; ++q) {
        const PlanColumn& earlier = plan.at(q);
        if (!earlier.multibyte) {
            current += earlier.length;
            continue;
        }
        const int32_t textLength = gCALV_lMBTextLength(buffer, current);
        // Must step exactly as readView does, missing terminator included, or reading one column
        // would disagree with decoding the whole record.
        current += textLength < 0 ? earlier.length + 1 : textLength + 1;
    }
    return current;
}

QString gZGLOB_ColumnValue(const DecodePlan& plan, int column, const QString& buffer, int32_t& nextPos) {
    // The incoming nextPos is ignored; on return it stands behind the column.
    nextPos = gZGLOB_ColumnStartInBuf(plan, column, buffer);
    return readColumn(plan.at(column), buffer, nextPos);
}

// pos must already stand at this column's start. Reading neighbouring columns this way saves
// walking from the start of the record each time.
QString gZGLOB_ColumnValueAt(const DecodePlan& plan, int column, const QString& buffer, int32_t& pos) {
    return readColumn(plan.at(column), buffer, pos);
}

QString gZGLOB_GetColumnValue(const QString& table, const QString& column, const QString& buffer,
                              int32_t& nextPos) {
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    return gZGLOB_ColumnValue(plan, plan.requireColumn(column), buffer, nextPos);
}

QString gZGLOB_GetColumnValueAt(const QString& table, const QString& column, const QString& buffer,
                                int32_t& pos) {
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    return gZGLOB_ColumnValueAt(plan, plan.requireColumn(column), buffer, pos);
}
