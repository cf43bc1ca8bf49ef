#pragma once
#include <QList>
#include <QString>
#include <cstdint>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"
#include "server/mod_ZarnInterface_Quoting.h"

// The record texts and record keys of the design tables: qxlmd315 (groups), qxlmd301 and qxlmd308
// (a field's definition, and its layout and links), qxlmd302 (a field's input reference and default),
// qxlmd316 (form commands), and the key of a field's documentation record in qxlmd150.
//
// A record text or key is a list of pairs "name, value" joined by ", ". Names and text values are
// quoted twice (they travel as literals inside the batch literal), numbers are bare decimals, a YesNo is
// 1 for yes and 2 for no, a flag set is the sum of the powers of two of its true flags. Texts are sent
// as held: neither trimmed nor cut.

// The last record text built, or for a form command its text (whose key the builder returns).
extern QString gsRecordText;

// Pairs in column order. A list starts without a separator (keys, the key prefix); a continuation puts
// ", " before every pair it adds, also the first (record texts go on behind their key prefix, and a
// form command's text goes on behind its key).
class RecordPairs {
  public:
    RecordPairs() = default;
    static RecordPairs continuing(const QString& head);

    RecordPairs& number(const char* column, int64_t value);
    RecordPairs& yesNo(const char* column, bool value);
    RecordPairs& text(const char* column, const QString& value);
    // Bit 0 first.
    RecordPairs& bitSet(const char* column, const QList<bool>& flags);

    const QString& result() const { return m_text; }

  private:
    RecordPairs& append(const char* column, const QString& encoded);

    QString m_text;
    bool m_separateFirst = false;
};

// The form identity as seven pairs: cpac, cmod, cfrm (as held), clan (the form language), vers, rele,
// cust; the fixed-width values blank-padded to their widths.
QString gDD_BuildKeyPrefix();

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
