#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "engine/Library_Actions.h"
#include "engine/Sessions.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

// The small windows through which a person answers the server's sessions when it does not run
// headless. Each answers as a scripted answer would; closing a window cancels.
namespace devserver {

struct ServerState;

// A session of start.zarn.session: a table picker for a zoom (a table and columns to return), a
// read-only view of the form for the runtime start (no table), a grid of the selected rows for the
// tools sessions (a table, nothing to return).
std::optional<SessionAnswer> askPerson(ServerState& server, const SessionRequest& request);
// The documentation text of a field, read-only or for editing; a Record answer holds the new text.
std::optional<SessionAnswer> showDocument(ServerState& server, const QVariantList& documentKey,
                                          bool readOnly);
// A plain text for a person to edit (a program script); a Record answer holds the edited text.
std::optional<SessionAnswer> editText(const QString& session, const QString& text);
std::optional<SessionAnswer> chooseIcon(ServerState& server, const QString& group, const QStringList& icons,
                                        const QString& current);

// Picks a row of a table, opened at the start record's row, with a filter over every column.
class TablePickerDialog : public QDialog {
  public:
    TablePickerDialog(const SessionRows& rows, const QString& title, QWidget* parent = nullptr);
    // Shows only the rows that hold text somewhere (case ignored); an empty text shows all.
    void setFilter(const QString& text);
    // The index into the session's rows of the current row; -1 when none is shown.
    qsizetype currentRow() const;
    QTableWidget* table() const { return mTable; }

  private:
    QLineEdit* mFilter;
    QTableWidget* mTable;
};

// The rows of a table as a read-only grid (tools sessions, and the form view of the runtime start).
class RowGridDialog : public QDialog {
  public:
    RowGridDialog(const QStringList& headers, const QList<QStringList>& rows, const QString& title,
                  QWidget* parent = nullptr);
    QTableWidget* table() const { return mTable; }

  private:
    QTableWidget* mTable;
};

class IconChooserDialog : public QDialog {
  public:
    IconChooserDialog(ServerState& server, const QString& group, const QStringList& icons,
                      const QString& current, QWidget* parent = nullptr);
    QString chosenIcon() const;
    QListWidget* list() const { return mList; }

  private:
    QListWidget* mList;
};

class DocumentDialog : public QDialog {
  public:
    DocumentDialog(const QString& text, bool readOnly, QWidget* parent = nullptr);
    QString text() const;
    QPlainTextEdit* editor() const { return mEditor; }

  private:
    QPlainTextEdit* mEditor;
};

// The rows of the runtime view: the stored form's fields under their groups, for a session code
// (package, module and the form's code without its last character).
QList<QStringList> formViewRows(ServerState& server, const QString& sessionCode);
// The rows of a table whose leading columns equal the start record's non-blank values.
QList<QStringList> selectedRows(const SessionRows& rows, const QString& startRecord);

}  // namespace devserver
