#pragma once
#include <QList>
#include <QString>
#include <cstdint>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "server/mod_DesignDefinitions_Pairs.h"

// The record texts and record keys of the design tables: qxlmd315 (groups), qxlmd301 and qxlmd308
// (a field's definition, and its layout and links), qxlmd302 (a field's input reference and default),
// qxlmd316 (form commands), and the key of a field's documentation record in qxlmd150, written as
// the pair lists of server/mod_DesignDefinitions_Pairs.h.

// The last record text built, or for a form command its text (whose key the builder returns).
extern QString gsRecordText;

// Keys of a group slot (grpi = slot + 1, which for a freed slot is the number its group had) and of a
// field index in the three field tables (sequ = index).
QString groupRecordKey(int slot);
QString fieldRecordKey(int fieldIndex);

// The key of a form command: the eight pairs in the order of the table's index, no key prefix.
QString table316Key(int sequenceNumber);
// The key of the documentation record of a field name.
QString table150Key(const QString& fieldName);

// The log lines written while a group's or a field's links go into its record.
void logGroupLinks(int previous, int next, int parent, int child, int firstField);
void logFieldLinks(int group, int next, int child, int parent, bool followUp);

// The record texts of one record: the key prefix, then the table's columns in order, as the record's
// member table stores them (core/mod_Calvoro_Records_Members.h). The group and qxlmd308 texts write
// the record's links to the log.
QString table315Text(const GroupDefinition& g);
QString table301Text(const FieldDefinition& f);
QString table308Text(const FieldDefinition& f);
QString table302Text(const FieldDefinition& f);
// A form command's text: its kind and link only. The command text itself is the server's and is never
// written; the key travels beside the text.
QString table316Text(const SpecificCommandDefinition& c);

// Over the global arrays; each leaves its text in gsRecordText. These are defined beside the arrays.
QString gDD_BuildTable315Record(int slot);
QString gDD_BuildTable301Record(int fieldIndex);
QString gDD_BuildTable308Record(int fieldIndex);
QString gDD_BuildTable302Record(int fieldIndex);
// Returns the command's key and leaves its text in gsRecordText.
QString gDD_BuildTable316Record(int commandIndex);
QString gDD_BuildTable150Key(int fieldIndex);
