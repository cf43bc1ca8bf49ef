#include "server/mod_Calvoro_Dictionary.h"

#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

namespace {

const QChar kTerminator(1);

int32_t positionOf(const QString& table, const QString& column) {
    return mZGLOB_ColumnInfo(table, column, "spos");
}

// Characters 6 to 8 of a table-field name: "000", or a number other than 0 (blanks around it and a
// sign allowed, as the server's number conversion reads them). Anything else is no table number.
bool isTableNumber(const QString& digits) {
    if (digits == QLatin1String("000")) return true;
    bool ok = false;
    const int number = trimBlanks(digits).toInt(&ok, 10);
    return ok && number != 0;
}

}  // namespace

bool isMultibyteColumn(const QString& table, const QString& column) {
    return mZGLOB_ColumnInfo(table, column, "dtyp") == kDataTypeMultibyte;
}

int32_t gCALV_lDictFieldLength(const QString& table, const QString& column) {
    return mZGLOB_ColumnInfo(table, column, "flen");
}

int32_t gCALV_lDictFieldStart(const QString& table, const QString& column, bool bNoZeroChars) {
    const auto& columns = gasLayoutColumns.at(mZGLOB_LayoutIndex(table));
    const int32_t position = positionOf(table, column);
    int32_t start = 1;
    for (int32_t q = 1; q < position; ++q) {
        const QString& earlier = columns.at(q);
        start += gCALV_lDictFieldLength(table, earlier);
        if (!bNoZeroChars && isMultibyteColumn(table, earlier)) ++start;
    }
    return start;
}

int32_t gCALV_lDictFieldEnd(const QString& table, const QString& column) {
    const int32_t end =
        gCALV_lDictFieldStart(table, column, false) + gCALV_lDictFieldLength(table, column) - 1;
    return isMultibyteColumn(table, column) ? end + 1 : end;
}

bool gCALV_bIsTableFieldName(const QString& text) {
    if (text.size() < 10) return false;
    if (text.at(8) != QLatin1Char('.')) return false;
    if (trimBlanks(text.mid(9)).isEmpty()) return false;
    return isTableNumber(text.mid(5, 3));
}

int32_t gCALV_lMBTextLength(const QString& buffer, int32_t start) {
    if (start < 1) return -1;
    const qsizetype found = start > buffer.size() ? -1 : buffer.indexOf(kTerminator, start - 1);
    return found < 0 ? -start : static_cast<int32_t>(found + 1) - start;
}

int32_t gCALV_lDictFieldStartInBuf(const QString& table, const QString& column, const QString& buffer) {
    const auto& columns = gasLayoutColumns.at(mZGLOB_LayoutIndex(table));
    const int32_t position = positionOf(table, column);
    int32_t current = 1;
    for (int32_t q = 1; q < position; ++q) {
        const QString& earlier = columns.at(q);
        const int32_t length = gCALV_lDictFieldLength(table, earlier);
        if (!isMultibyteColumn(table, earlier)) {
            current += length;
            continue;
        }
        const int32_t textLength = gCALV_lMBTextLength(buffer, current);
        current += textLength < 0 ? length + 1 : textLength + 1;
    }
    return current;
}

QString paddedLabelCode(const QString& code) {
    const qint32 width = gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("clab"));
    return code.leftJustified(width, QLatin1Char(' '));
}
