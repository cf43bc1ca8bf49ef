/*
 * Runs the modal session windows on Qt widgets and turns what the person does in them into plain
 * return values. linkedWindows hands out one shared QtWindows; its methods that show a window
 * build a dialog on the stack, run it with exec and read the answer before the dialog goes away. A
 * QApplication must exist by then, since Qt widgets need one. Helpers build the read-only table,
 * its opening size and the button row, whose buttons end in accept or reject. DocumentDialog
 * overrides those two, so that a text its store refuses keeps the window open.
 */
#include "windows/SessionDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace devserver::windows {

namespace {

// Ok and Save arrive as accepted, Cancel and Close as rejected. The slots are virtual, so in a
// DocumentDialog these connections reach its own accept and reject.
QDialogButtonBox* addButtons(QDialog* dialog, QVBoxLayout* layout,
                             QDialogButtonBox::StandardButtons buttons) {
    auto* box = new QDialogButtonBox(buttons, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

QTableWidget* readOnlyTable(QWidget* parent, const QStringList& headers, const QList<QStringList>& rows) {
    auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row shorter than the headers leaves its last cells without an item, so readers of the
    // table must expect a null item; texts beyond the last header are dropped.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size() && c < rows[r].size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return table;
}

// Rows a grid shows at its opening size before it scrolls.
constexpr int kRowsShown = 20;

// Opens the grid's window wide enough for every column at the width its header and texts need, and
// tall enough for its first rows; never larger than the screen leaves room for.
void sizeToColumns(QDialog* dialog, QTableWidget* table) {
    // The columns must get their widths before the sums below read them.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    const int frame = 2 * table->frameWidth();
    const int scrollBar = table->verticalScrollBar()->sizeHint().width();
    int width = frame + scrollBar + table->verticalHeader()->sizeHint().width();
    for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
    int height = frame + table->horizontalHeader()->sizeHint().height() +
                 table->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < table->rowCount() && r < kRowsShown; ++r) height += table->rowHeight(r);
    // The minimum is set only for a moment: it makes the dialog's size hint count the whole table
    // plus whatever else the layout holds. Clearing it afterwards lets the person shrink the
    // window. The table and buttons must therefore be in the layout before this helper is called.
    table->setMinimumSize(width, height);
    QSize size = dialog->sizeHint();
    table->setMinimumSize(0, 0);
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
}

class QtWindows : public WindowService {
  public:
    QCoreApplication* makeApplication(int& argc, char** argv) override {
        return new QApplication(argc, argv);
    }

    std::optional<qsizetype> pickRow(const Grid& grid, qsizetype startRow) override {
        TablePickerDialog picker(grid, startRow);
        // Ok can be pressed while the filter hides every row; currentRow is then -1, and the
        // answer is the same as for Cancel.
        if (picker.exec() != QDialog::Accepted || picker.currentRow() < 0) return std::nullopt;
        return picker.currentRow();
    }

    void showGrid(const Grid& grid) override {
        RowGridDialog view(grid);
        view.exec();
    }

    void showText(const QString& title, const QString& text) override {
        DocumentDialog dialog(title, text, true);
        dialog.exec();
    }

    bool editText(const QString& title, const QString& text, const StoreText& store) override {
        DocumentDialog dialog(title, text, false);
        // The store must be set before exec: without one, accept closes the window and nothing is
        // stored.
        dialog.storeWith(store);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<QString> chooseIcon(const QString& title, const QList<Icon>& icons,
                                      const QString& current) override {
        IconChooserDialog chooser(title, icons, current);
        // An empty name counts as no choice, whether no item is current or the chosen icon has no
        // name.
        if (chooser.exec() != QDialog::Accepted || chooser.chosenIcon().isEmpty()) return std::nullopt;
        return chooser.chosenIcon();
    }
};

}  // namespace

WindowService& linkedWindows() {
    // Built at the first call and kept until the program ends, so callers may hold its address but
    // must not delete it.
    static QtWindows windows;
    return windows;
}

TablePickerDialog::TablePickerDialog(const Grid& grid, qsizetype startRow, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(grid.title);
    auto* layout = new QVBoxLayout(this);
    mFilter = new QLineEdit(this);
    mFilter->setPlaceholderText(QStringLiteral("Filter"));
    mTable = readOnlyTable(this, grid.headers, grid.rows);
    layout->addWidget(mFilter);
    layout->addWidget(mTable);
    addButtons(this, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(mFilter, &QLineEdit::textChanged, this, [this](const QString& text) { setFilter(text); });
    connect(mTable, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    sizeToColumns(this, mTable);
    // With 5 rows, a startRow of 2 selects row 2, while 5 or -1 selects row 4, the last. An empty
    // grid selects nothing.
    if (startRow >= 0 && startRow < grid.rows.size())
        mTable->selectRow(static_cast<int>(startRow));
    else if (!grid.rows.isEmpty())
        mTable->selectRow(static_cast<int>(grid.rows.size() - 1));
}

void TablePickerDialog::setFilter(const QString& text) {
    for (int r = 0; r < mTable->rowCount(); ++r) {
        bool shown = text.isEmpty();
        for (int c = 0; c < mTable->columnCount() && !shown; ++c)
            shown = mTable->item(r, c) && mTable->item(r, c)->text().contains(text, Qt::CaseInsensitive);
        mTable->setRowHidden(r, !shown);
    }
    // The selection stays where it is while its row is still shown. Otherwise it moves to the
    // first shown row: if row 4 is current and the filter leaves 1 and 6, row 1 becomes current.
    const int current = mTable->currentRow();
    if (current >= 0 && !mTable->isRowHidden(current)) return;
    for (int r = 0; r < mTable->rowCount(); ++r)
        if (!mTable->isRowHidden(r)) return mTable->selectRow(r);
    // With no row left, the current cell is cleared, so that a hidden row does not remain the
    // answer.
    mTable->setCurrentCell(-1, -1);
}

qsizetype TablePickerDialog::currentRow() const {
    const int row = mTable->currentRow();
    // Filtering hides rows without renumbering them, so the table's row number is still the index
    // into the grid's rows.
    return row >= 0 && !mTable->isRowHidden(row) ? row : -1;
}

RowGridDialog::RowGridDialog(const Grid& grid, QWidget* parent) : QDialog(parent) {
    setWindowTitle(grid.title);
    auto* layout = new QVBoxLayout(this);
    mTable = readOnlyTable(this, grid.headers, grid.rows);
    layout->addWidget(mTable);
    addButtons(this, layout, QDialogButtonBox::Close);
    sizeToColumns(this, mTable);
}

IconChooserDialog::IconChooserDialog(const QString& title, const QList<Icon>& icons, const QString& current,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    mList = new QListWidget(this);
    for (const Icon& icon : icons) {
        QPixmap pixmap;
        if (!icon.picture.isEmpty()) pixmap.loadFromData(icon.picture);
        mList->addItem(new QListWidgetItem(QIcon(pixmap), icon.name));
        // The current row is set again at each match, so among icons of the same name the last one
        // wins.
        if (icon.name == current) mList->setCurrentRow(mList->count() - 1);
    }
    layout->addWidget(mList);
    addButtons(this, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(mList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString IconChooserDialog::chosenIcon() const {
    const QListWidgetItem* item = mList->currentItem();
    return item ? item->text() : QString();
}

DocumentDialog::DocumentDialog(const QString& title, const QString& text, bool readOnly, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    mRefusal = new QLabel(this);
    mRefusal->setWordWrap(true);
    // Plain text keeps any markup characters in the cause as they are, instead of letting the
    // label render them.
    mRefusal->setTextFormat(Qt::PlainText);
    mRefusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mRefusal->setStyleSheet(QStringLiteral("QLabel { color: #a40000; }"));
    mRefusal->hide();
    mEditor = new QPlainTextEdit(text, this);
    mEditor->setReadOnly(readOnly);
    layout->addWidget(mRefusal);
    layout->addWidget(mEditor);
    addButtons(this, layout,
               readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

void DocumentDialog::storeWith(StoreText store) {
    mStore = std::move(store);
}

QString DocumentDialog::text() const {
    return mEditor->toPlainText();
}

QString DocumentDialog::refusal() const {
    // isHidden tells whether the label itself was hidden, not whether it is on screen, so the
    // cause can be read even while the dialog is not shown.
    return mRefusal->isHidden() ? QString() : mRefusal->text();
}

void DocumentDialog::accept() {
    if (!mStore || mEditor->isReadOnly()) return QDialog::accept();
    QString refused;
    {
        // A write may wait for another program's lock before it is refused.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor is restored right after the store returns, before the warning box opens.
        // This relies on the store throwing nothing, as StoreText demands.
        refused = mStore(text());
        QApplication::restoreOverrideCursor();
    }
    if (refused.isEmpty()) return QDialog::accept();
    // The label stays after the box is closed, and it is also what reject looks at to decide
    // whether to ask. A later refusal replaces its text.
    mRefusal->setText(refused);
    mRefusal->show();
    QMessageBox::warning(this, windowTitle(), refused);
    mEditor->setFocus();
}

// A text the database refused is dropped only when the person says so: it exists nowhere else.
void DocumentDialog::reject() {
    // Escape and the window's close button come here too. Without a refusal the window closes at
    // once, even if the text was edited.
    if (refusal().isEmpty()) return QDialog::reject();
    QMessageBox ask(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("The text in this window has not been stored. Discard it?"),
                    QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setInformativeText(refusal());
    ask.button(QMessageBox::Cancel)->setText(QStringLiteral("Keep the text"));
    ask.setDefaultButton(QMessageBox::Cancel);
    // Closing the question itself counts as Cancel, so only a press of Discard drops the text.
    if (ask.exec() == QMessageBox::Discard) return QDialog::reject();
    mEditor->setFocus();
}

}  // namespace devserver::windows
