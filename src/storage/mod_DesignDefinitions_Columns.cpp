#include "storage/mod_DesignDefinitions_Columns.h"

#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"

#include <initializer_list>
#include <utility>

QString gsRecordText;

namespace {

QString quotedName(const char* column) {
    return gZINT_QuoteTwice(QString::fromLatin1(column));
}

// Fixed-width identity values travel blank-padded to their width; like every text, never cut.
QString fixed(const QString& value, qsizetype width) {
    return value.leftJustified(width, QLatin1Char(' '));
}

// One log line per link: a tab, the label and the number.
void logLines(std::initializer_list<std::pair<const char*, int>> links) {
    if (!gbLogging) return;
    for (const auto& [label, value] : links)
        gGLOB_WriteLog(QLatin1Char('\t') + QLatin1String(label) + QString::number(value));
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
        .text("cpac", fixed(gsPackage, 2))
        .text("cmod", fixed(gsModule, 3))
        .text("cfrm", gsFormCode)
        .text("clan", fixed(gsFormLanguage, 1))
        .text("vers", fixed(gsVersion, 4))
        .text("rele", fixed(gsRelease, 2))
        .text("cust", fixed(gsCustomization, 4))
        .result();
}

QString groupRecordKey(int slot) {
    return RecordPairs::continuing(gDD_BuildKeyPrefix()).number("grpi", slot + 1).result();
}

QString fieldRecordKey(int fieldIndex) {
    return RecordPairs::continuing(gDD_BuildKeyPrefix()).number("sequ", fieldIndex).result();
}

QString table316Key(int sequenceNumber) {
    return RecordPairs()
        .text("clan", fixed(gsFormLanguage, 1))
        .text("cpac", fixed(gsPackage, 2))
        .text("vers", fixed(gsVersion, 4))
        .text("rele", fixed(gsRelease, 2))
        .text("cust", fixed(gsCustomization, 4))
        .text("cmod", fixed(gsModule, 3))
        .text("cfrm", gsFormCode)
        .number("sern", sequenceNumber)
        .result();
}

QString table150Key(const QString& fieldName) {
    // A form code of nine characters runs straight into the field name.
    const QString recordKey = fixed(gsModule, 3) + fixed(gsFormCode, 9) + fieldName;
    return RecordPairs()
        .text("cpac", fixed(gsPackage, 2))
        .text("vers", fixed(gsVersion, 4))
        .text("rele", fixed(gsRelease, 2))
        .text("cust", fixed(gsCustomization, 4))
        .number("ktex", 4)
        .text("rkey", recordKey)
        .number("hdre", 2)
        .result();
}

namespace {

template <class Record>
QString designRecordText(const Record& record, const char* table, const QString& head) {
    RecordPairs pairs = RecordPairs::continuing(head);
    for (const DesignColumn<Record>& column : gCALV_DesignColumns<Record>(table)) {
        const ColumnValue value = gCALV_WriteColumn(column, record);
        if (value.isText)
            pairs.text(column.name, value.text);
        else
            pairs.number(column.name, value.number);
    }
    return pairs.result();
}

}  // namespace

QString table315Text(const GroupDefinition& g) {
    logGroupLinks(g.lPreviousGroup, g.lNextGroup, g.lParentGroup, g.lChildGroup, g.lFirstField);
    return designRecordText(g, "qxlmd315", gDD_BuildKeyPrefix());
}

QString table301Text(const FieldDefinition& f) {
    return designRecordText(f, "qxlmd301", gDD_BuildKeyPrefix());
}

QString table308Text(const FieldDefinition& f) {
    logFieldLinks(f.Grpi, f.lNextField, f.lChildField, f.lParentField, f.bFollowUp);
    return designRecordText(f, "qxlmd308", gDD_BuildKeyPrefix());
}

QString table302Text(const FieldDefinition& f) {
    return designRecordText(f, "qxlmd302", gDD_BuildKeyPrefix());
}

QString table316Text(const SpecificCommandDefinition& c) {
    return designRecordText(c, "qxlmd316", QString());
}

void logGroupLinks(int previous, int next, int parent, int child, int firstField) {
    logLines({{"Previous : ", previous},
              {"Next: ", next},
              {"Parent: ", parent},
              {"Child: ", child},
              {"FirstField: ", firstField}});
}

void logFieldLinks(int group, int next, int child, int parent, bool followUp) {
    logLines({{"Group: ", group}, {"Next : ", next}, {"Child: ", child}, {"Parent: ", parent}});
    if (gbLogging)
        gGLOB_WriteLog(QStringLiteral("\tFollowUp: ") +
                       (followUp ? QStringLiteral("True") : QStringLiteral("False")));
}
