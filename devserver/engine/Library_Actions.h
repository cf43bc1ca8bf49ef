#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/Sessions.h"

// The server's actions: sessions, the form dump and the script editor, format lengths, labels, the
// technical documentation, direct writes of table-field defaults, validations and icons (libraries
// "oqxdllextint" and "oqxdlllabels").
//
// Sessions answer, in a headless run, from the session script (SessionScript). Besides the session
// codes of start.zarn.session, the interactive functions take their answers under their own names:
// "select.icon" (row: the n-th icon of the group from the one asked for on; record: that icon),
// "write.tech.doc" (record: the new text; blank: the text removed) and "ext.edit.script" (record:
// the new source). Cancelled or unscripted, they change nothing. A session's "row n" counts the
// rows of its table in key order from the row the start record names (row 1 is that row, or the
// first one after it), as the table picker opens there.
#include "engine/Columns.h"
#include "engine/ServerErrors.h"

namespace devserver {

class FunctionRegistry;
struct ServerState;

void registerActionsLibrary(FunctionRegistry& registry);

// The rows that a session on a table lists: every row in key order, the columns of the table's
// layout, and the row at which a picker opens for a start record.
struct SessionRows {
    QString table;
    QList<DictionaryColumn> columns;
    QList<QStringList> rows;  // trimmed texts, numbers in decimal
    qsizetype startRow = 0;   // rows.size() when the start record lies after every row
};

// The trimmed values that a start record gives for the leading columns of its table's layout.
QStringList sessionStartValues(const QList<DictionaryColumn>& columns, const QString& startRecord);

// nullopt when the table has no layout in the server's dictionary.
std::optional<SessionRows> loadSessionRows(ServerState& server, const QString& table,
                                           const QString& startRecord);

// The record that a session returns for a row: the asked columns (names joined by ",", blanks
// around them ignored) in the asked order, each at its width, filled up with blanks to at least
// minimumLength. nullopt when a column is not one of the table's.
std::optional<QString> renderReturnedRecord(const SessionRows& rows, qsizetype row,
                                            const QString& returnFields, qsizetype minimumLength);

// What a session was asked, for the windows that let a person answer it.
struct SessionRequest {
    QString session;
    QString table;
    QString startRecord;
    qint32 mode = 0;
    QString returnFields;
    QString record;
    QString extra;
};

}  // namespace devserver
