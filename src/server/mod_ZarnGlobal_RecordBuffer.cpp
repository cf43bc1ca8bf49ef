#include "server/mod_ZarnGlobal_RecordBuffer.h"

#include "core/FixedText.h"
#include "core/mod_DesignDefinitions_Quotes.h"
#include "server/mod_Calvoro_Dictionary.h"

namespace {

QString valueOf(const QString& buffer, int32_t start, int32_t length) {
    return gDD_CollapseDoubledQuotes(trimBlanks(fixedtext::columns(buffer, start, length)));
}

// Reads the column that begins at start and moves start behind it.
QString readColumn(const QString& table, const QString& column, const QString& buffer, int32_t& start) {
    const int32_t length = gCALV_lDictFieldLength(table, column);
    if (!isMultibyteColumn(table, column)) {
        const QString value = valueOf(buffer, start, length);
        start += length;
        return value;
    }
    const int32_t textLength = gCALV_lMBTextLength(buffer, start);
    if (textLength < 0) {
        start += length + 1;  // where the column would end with a text of its full length
        return QString();
    }
    const QString value = valueOf(buffer, start, textLength);
    start += textLength + 1;
    return value;
}

}  // namespace

QString gZGLOB_GetColumnValue(const QString& table, const QString& column, const QString& buffer,
                              int32_t& nextPos) {
    nextPos = gCALV_lDictFieldStartInBuf(table, column, buffer);
    return readColumn(table, column, buffer, nextPos);
}

QString gZGLOB_GetColumnValueAt(const QString& table, const QString& column, const QString& buffer,
                                int32_t& pos) {
    return readColumn(table, column, buffer, pos);
}
