#pragma once
#include <QDialog>
#include <QString>

#include "windows/WindowService.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

// The small windows through which a person answers the server's sessions when it does not run
// headless. Each answers as a scripted answer would; closing a window cancels.
namespace devserver::windows {

// The windows of this build, for the module's entry and for programs that link them.
WindowService& linkedWindows();

// Picks a row of a table, opened at a start row, with a filter over every column.
class TablePickerDialog : public QDialog {
  public:
    TablePickerDialog(const Grid& grid, qsizetype startRow, QWidget* parent = nullptr);
    // Shows only the rows that hold text somewhere (case ignored); an empty text shows all.
    void setFilter(const QString& text);
    // The index into the grid's rows of the current row; -1 when none is shown.
    qsizetype currentRow() const;
    QTableWidget* table() const { return mTable; }

  private:
    QLineEdit* mFilter;
    QTableWidget* mTable;
};

// The rows of a table as a read-only grid (tools sessions, and the form view of the runtime start).
class RowGridDialog : public QDialog {
  public:
    explicit RowGridDialog(const Grid& grid, QWidget* parent = nullptr);
    QTableWidget* table() const { return mTable; }

  private:
    QTableWidget* mTable;
};

class IconChooserDialog : public QDialog {
  public:
    IconChooserDialog(const QString& title, const QList<Icon>& icons, const QString& current,
                      QWidget* parent = nullptr);
    QString chosenIcon() const;
    QListWidget* list() const { return mList; }

  private:
    QListWidget* mList;
};

// A text to read (Close), or to edit (Save, Cancel). Given a store, Save stores the text and closes
// the window only once it is stored: a refused text stays in the window as typed, with the cause shown
// in a box and above the text, and closing the window then asks before the text is dropped.
class DocumentDialog : public QDialog {
  public:
    DocumentDialog(const QString& title, const QString& text, bool readOnly, QWidget* parent = nullptr);
    void storeWith(StoreText store);
    QString text() const;
    QPlainTextEdit* editor() const { return mEditor; }
    // Why the last save was refused, shown above the text; empty before a refusal.
    QString refusal() const;
    QLabel* refusalLabel() const { return mRefusal; }

    void accept() override;
    void reject() override;

  private:
    QLabel* mRefusal;
    QPlainTextEdit* mEditor;
    StoreText mStore;
};

}  // namespace devserver::windows
