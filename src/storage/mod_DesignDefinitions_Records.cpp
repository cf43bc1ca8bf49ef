// The record texts of the design tables over the global arrays. An index outside its array
// yields empty texts, so a stale link can never build a record from memory that is not one.
#include "core/mod_Global.h"
#include "storage/mod_DesignDefinitions_Columns.h"

namespace {
template <class Record, class Build>
QString buildFrom(Record* record, Build build) {
    gsRecordText = record ? build(*record) : QString();
    return gsRecordText;
}
}  // namespace

QString gDD_BuildTable315Record(int slot) {
    return buildFrom(groupAt(slot), [](const GroupDefinition& g) { return table315Text(g); });
}

QString gDD_BuildTable301Record(int fieldIndex) {
    return buildFrom(fieldAt(fieldIndex), [](const FieldDefinition& f) { return table301Text(f); });
}

QString gDD_BuildTable308Record(int fieldIndex) {
    return buildFrom(fieldAt(fieldIndex), [](const FieldDefinition& f) { return table308Text(f); });
}

QString gDD_BuildTable302Record(int fieldIndex) {
    return buildFrom(fieldAt(fieldIndex), [](const FieldDefinition& f) { return table302Text(f); });
}

QString gDD_BuildTable316Record(int commandIndex) {
    SpecificCommandDefinition* c = specificCommandAt(commandIndex);
    gsRecordText = c ? table316Text(*c) : QString();
    return c ? table316Key(c->nSequenceNumber) : QString();
}

QString gDD_BuildTable150Key(int fieldIndex) {
    const FieldDefinition* f = fieldAt(fieldIndex);
    return f ? table150Key(f->sFieldName) : QString();
}
