#include "server/mod_DesignDefinitions_Pairs.h"

#include "core/FixedText.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"

namespace {

QString quotedName(const char* column) {
    return gZINT_QuoteTwice(QString::fromLatin1(column));
}

}  // namespace

RecordPairs RecordPairs::continuing(const QString& head) {
    RecordPairs pairs;
    pairs.m_text = head;
    pairs.m_separateFirst = true;
    return pairs;
}

RecordPairs& RecordPairs::append(const char* column, const QString& encoded) {
    if (m_separateFirst || !m_text.isEmpty()) m_text += QLatin1String(", ");
    m_text += quotedName(column) + QLatin1String(", ") + encoded;
    return *this;
}

RecordPairs& RecordPairs::number(const char* column, int64_t value) {
    return append(column, QString::number(value));
}

RecordPairs& RecordPairs::yesNo(const char* column, bool value) {
    return append(column, QString::number(value ? 1 : 2));
}

RecordPairs& RecordPairs::text(const char* column, const QString& value) {
    return append(column, gZINT_QuoteTwice(value));
}

RecordPairs& RecordPairs::bitSet(const char* column, const QList<bool>& flags) {
    return number(column, gZINT_BitsToLong(flags));
}

QString gDD_BuildKeyPrefix() {
    return RecordPairs()
        .text("cpac", fixedtext::padded(gsPackage, 2))
        .text("cmod", fixedtext::padded(gsModule, 3))
        .text("cfrm", gsFormCode)
        .text("clan", fixedtext::padded(gsFormLanguage, 1))
        .text("vers", fixedtext::padded(gsVersion, 4))
        .text("rele", fixedtext::padded(gsRelease, 2))
        .text("cust", fixedtext::padded(gsCustomization, 4))
        .result();
}
