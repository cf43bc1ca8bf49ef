/*
 * Builds the keys and record texts by which the design's groups, fields and form commands are
 * stored, as lists of name and value pairs. The key functions write their pairs by hand, while the
 * text functions all go through designRecordText, which takes the columns of the named table and
 * reads each from the record passed in. Apart from the log, the functions change no global: they
 * return their text and leave gsRecordText alone. The keys do read the globals that name the
 * current form, so these must be set first.
 */
#include "storage/mod_DesignDefinitions_Columns.h"

#include "core/FixedText.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"

#include <initializer_list>
#include <span>
#include <utility>

QString gsRecordText;

namespace {

// One log line per link: a tab, the label and the number.
void logLines(std::initializer_list<std::pair<const char*, int>> links) {
    // Tested once before the loop, so that no line is put together while logging is off.
    if (!gbLogging) return;
    for (const auto& [label, value] : links)
        gGLOB_WriteLog(QLatin1Char('\t') + QLatin1String(label) + QString::number(value));
}

}  // namespace

QString groupRecordKey(int slot) {
    // Slot 0 gives grpi 1, the root group; the loader turns it back with slot = grpi - 1, so the
    // two must change together.
    return RecordPairs::continuing(gDD_BuildKeyPrefix()).number("grpi", slot + 1).result();
}

QString fieldRecordKey(int fieldIndex) {
    // No shift here, unlike groups: field ids start at 1, and the loader refuses a sequ below
    // that.
    return RecordPairs::continuing(gDD_BuildKeyPrefix()).number("sequ", fieldIndex).result();
}

QString table316Key(int sequenceNumber) {
    return RecordPairs()
        .text("clan", fixedtext::padded(gsFormLanguage, 1))
        .text("cpac", fixedtext::padded(gsPackage, 2))
        .text("vers", fixedtext::padded(gsVersion, 4))
        .text("rele", fixedtext::padded(gsRelease, 2))
        .text("cust", fixedtext::padded(gsCustomization, 4))
        .text("cmod", fixedtext::padded(gsModule, 3))
        .text("cfrm", gsFormCode)
        .number("sern", sequenceNumber)
        .result();
}

// The field name must start at a fixed place inside rkey: 3 characters of module and 9 of form
// code put it at offset 12, however short the form code is.
QString table150Key(const QString& fieldName) {
    // A form code of nine characters runs straight into the field name.
    const QString recordKey = fixedtext::padded(gsModule, 3) + fixedtext::padded(gsFormCode, 9) + fieldName;
    return RecordPairs()
        .text("cpac", fixedtext::padded(gsPackage, 2))
        .text("vers", fixedtext::padded(gsVersion, 4))
        .text("rele", fixedtext::padded(gsRelease, 2))
        .text("cust", fixedtext::padded(gsCustomization, 4))
        .number("ktex", 4)
        .text("rkey", recordKey)
        .number("hdre", 2)
        .result();
}

namespace {

// Room for a pair of the usual size per column: the text is allocated once.
constexpr qsizetype kPairRoom = 24;

template <class Record>
QString designRecordText(const Record& record, const char* table, const QString& head) {
    const std::span<const DesignColumn<Record>> columns = gCALV_DesignColumns<Record>(table);
    // Ten columns, for example, ask for room for 240 characters.
    RecordPairs pairs = RecordPairs::continuing(head, qsizetype(columns.size()) * kPairRoom);
    for (const DesignColumn<Record>& column : columns) {
        const ColumnValue value = gCALV_WriteColumn(column, record);
        // The column decides which half of the value counts, text or number; the other is not
        // looked at.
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

// One field record feeds three tables; the table name alone picks the columns that go into each
// text.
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
    // With an empty head the text begins at the first column, where the other tables' texts begin
    // with the key prefix.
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
    // logLines takes numbers only, so the flag is written as a word here and needs its own test of
    // gbLogging.
    if (gbLogging)
        gGLOB_WriteLog(QStringLiteral("\tFollowUp: ") +
                       (followUp ? QStringLiteral("True") : QStringLiteral("False")));
}
