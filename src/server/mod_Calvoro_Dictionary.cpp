/*
 * Answers where a column lies in a record text and how long it is, reading the decode plans of the
 * register and keeping no state here. Nominal positions come from the plan alone; the actual start
 * also needs the record, since multibyte texts may end early there. Two further helpers judge a
 * name by its form and pad a label code.
 */
#include "server/mod_Calvoro_Dictionary.h"

#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

namespace {

const QChar kTerminator(1);

// Characters 6 to 8 of a table-field name: "000", or a number other than 0 (blanks around it and a
// sign allowed, as the server's number conversion reads them). Anything else is no table number.
bool isTableNumber(const QString& digits) {
    // Tested before the conversion because "000" converts to 0, which is refused below; "00 "
    // therefore fails while " 12" passes.
    if (digits == QLatin1String("000")) return true;
    bool ok = false;
    const int number = trimBlanks(digits).toInt(&ok, 10);
    return ok && number != 0;
}

}  // namespace

bool isMultibyteColumn(const QString& table, const QString& column) {
    return mZGLOB_PlanColumn(table, column).multibyte;
}

int32_t gCALV_lDictFieldLength(const QString& table, const QString& column) {
    return mZGLOB_PlanColumn(table, column).length;
}

int32_t gCALV_lDictFieldStart(const QString& table, const QString& column, bool bNoZeroChars) {
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    const int index = plan.requireColumn(column);
    if (!bNoZeroChars) return plan.at(index).start;
    // Every multibyte column before it adds no terminator.
    int32_t start = plan.at(index).start;
    // Nominal starts count one terminator per earlier multibyte column: a start of 20 behind two
    // of them becomes 18.
    for (int q = 0; q < index; ++q)
        if (plan.at(q).multibyte) --start;
    return start;
}

int32_t gCALV_lDictFieldEnd(const QString& table, const QString& column) {
    const PlanColumn& c = mZGLOB_PlanColumn(table, column);
    // From start 5 with length 10, a plain column ends at 14, a multibyte one at 15.
    return c.start + c.length - (c.multibyte ? 0 : 1);
}

bool gCALV_bIsTableFieldName(const QString& text) {
    if (text.size() < 10) return false;
    if (text.at(8) != QLatin1Char('.')) return false;
    if (trimBlanks(text.mid(9)).isEmpty()) return false;
    return isTableNumber(text.mid(5, 3));
}

int32_t gCALV_lMBTextLength(QStringView buffer, int32_t start) {
    // Not -start here: for 0 that would be 0, which reads as an empty text.
    if (start < 1) return -1;
    const qsizetype found = start > buffer.size() ? -1 : buffer.indexOf(kTerminator, start - 1);
    // With start 3 and the terminator at index 5, the result is 6 - 3 = 3 characters.
    return found < 0 ? -start : static_cast<int32_t>(found + 1) - start;
}

int32_t gCALV_lDictFieldStartInBuf(const QString& table, const QString& column, const QString& buffer) {
    const DecodePlan& plan = gZGLOB_DecodePlan(table);
    return gZGLOB_ColumnStartInBuf(plan, plan.requireColumn(column), buffer);
}

QString paddedLabelCode(const QString& code) {
    const qint32 width = gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("clab"));
    return code.leftJustified(width, QLatin1Char(' '));
}
