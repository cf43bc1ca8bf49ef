#include "engine/SessionWindows.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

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
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    const int frame = 2 * table->frameWidth();
    const int scrollBar = table->verticalScrollBar()->sizeHint().width();
    int width = frame + scrollBar + table->verticalHeader()->sizeHint().width();
    for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
    int height = frame + table->horizontalHeader()->sizeHint().height() +
                 table->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < table->rowCount() && r < kRowsShown; ++r) height += table->rowHeight(r);
    table->setMinimumSize(width, height);
    QSize size = dialog->sizeHint();
    table->setMinimumSize(0, 0);
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
}

// What a session's window shows, as its title: the description of its table, with that of the session
// where it says more; the table's code where neither is described.
QString sessionTitle(ServerState& server, const SessionRequest& request) {
    Store& store = server.store;
    const auto text = [](const std::optional<QVariant>& value) {
        return value ? value->toString().trimmed() : QString();
    };
    const QString table = text(store.selectValue(
        QStringLiteral(
            "SELECT \"desc\" FROM qxlmd420 WHERE cpac || cmod || flno = ?1 AND \"desc\" <> '' "
            "UNION ALL SELECT description FROM zz_dict_layout WHERE layout = ?1 AND kind = 'table'"),
        {request.table}));
    const QString session = text(
        store.selectValue(QStringLiteral("SELECT \"desc\" FROM qxlmd200 WHERE cpac || cmod || cses = ?1"),
                          {request.session.trimmed()}));
    QStringList parts;
    for (const QString& part : {table, session})
        if (!part.isEmpty() && !parts.contains(part, Qt::CaseInsensitive)) parts << part;
    return parts.isEmpty() ? request.table : parts.join(QStringLiteral(" - "));
}

// The runtime view's title: the form's description, else its session's code.
QString formTitle(ServerState& server, const QString& sessionCode) {
    const auto form = server.store.selectValue(
        QStringLiteral(
            "SELECT \"desc\" FROM qxlmd300 WHERE cpac || cmod || substr(cfrm, 1, length(cfrm) - 1) "
            "= ?1 AND \"desc\" <> '' ORDER BY clan"),
        {sessionCode.trimmed()});
    return form ? form->toString().trimmed() : sessionCode.trimmed();
}

QStringList columnNames(const QList<LayoutColumn>& columns) {
    QStringList names;
    for (const LayoutColumn& c : columns) names << c.name;
    return names;
}

// The record handed back unchanged: the session ran and returned nothing of its own.
SessionAnswer echo(const SessionRequest& request) {
    return SessionAnswer{request.session, SessionAnswerKind::Record, request.record};
}

std::optional<SessionAnswer> pickRow(ServerState& server, const SessionRequest& request) {
    const auto rows = loadSessionRows(server, request.table, request.startRecord);
    if (!rows) return std::nullopt;
    TablePickerDialog picker(*rows, sessionTitle(server, request));
    if (picker.exec() != QDialog::Accepted || picker.currentRow() < 0) return std::nullopt;
    const auto record =
        renderReturnedRecord(*rows, picker.currentRow(), request.returnFields, request.record.size());
    if (!record) return std::nullopt;
    return SessionAnswer{request.session, SessionAnswerKind::Record, *record};
}

std::optional<SessionAnswer> showRows(ServerState& server, const SessionRequest& request) {
    const auto rows = loadSessionRows(server, request.table, request.startRecord);
    if (!rows) return std::nullopt;
    RowGridDialog grid(columnNames(rows->columns), selectedRows(*rows, request.startRecord),
                       sessionTitle(server, request));
    grid.exec();
    return echo(request);
}

std::optional<SessionAnswer> showForm(ServerState& server, const SessionRequest& request) {
    RowGridDialog view(
        {QStringLiteral("Group"), QStringLiteral("Field"), QStringLiteral("Name"), QStringLiteral("Row"),
         QStringLiteral("Column")},
        formViewRows(server, request.session),
        formTitle(server, request.session) + (request.mode == 1 ? QStringLiteral(" (single occurrence)")
                                                                : QStringLiteral(" (multi occurrence)")));
    view.exec();
    return echo(request);
}

}  // namespace

std::optional<SessionAnswer> askPerson(ServerState& server, const SessionRequest& request) {
    if (request.table.isEmpty()) return showForm(server, request);
    if (request.returnFields.trimmed().isEmpty()) return showRows(server, request);
    return pickRow(server, request);
}

std::optional<SessionAnswer> showDocument(ServerState& server, const QVariantList& documentKey,
                                          bool readOnly) {
    const QString text =
        server.store
            .selectValue(
                QStringLiteral("SELECT txta FROM qxlmd150 WHERE cpac = ? AND vers = ? AND rele = ? AND "
                               "cust = ? AND ktex = ? AND rkey = ? AND hdre = ?"),
                documentKey)
            .value_or(QString())
            .toString();
    DocumentDialog dialog(text, readOnly);
    if (dialog.exec() != QDialog::Accepted || readOnly) return std::nullopt;
    const QString edited = dialog.text();
    return SessionAnswer{QStringLiteral("write.tech.doc"),
                         edited.isEmpty() ? SessionAnswerKind::Blank : SessionAnswerKind::Record, edited};
}

std::optional<SessionAnswer> editText(const QString& session, const QString& text) {
    DocumentDialog dialog(text, false);
    dialog.setWindowTitle(session);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SessionAnswer{session, SessionAnswerKind::Record, dialog.text()};
}

std::optional<SessionAnswer> chooseIcon(ServerState& server, const QString& group, const QStringList& icons,
                                        const QString& current) {
    IconChooserDialog chooser(server, group, icons, current);
    if (chooser.exec() != QDialog::Accepted || chooser.chosenIcon().isEmpty()) return std::nullopt;
    return SessionAnswer{QStringLiteral("select.icon"), SessionAnswerKind::Record, chooser.chosenIcon()};
}

TablePickerDialog::TablePickerDialog(const SessionRows& rows, const QString& title, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    mFilter = new QLineEdit(this);
    mFilter->setPlaceholderText(QStringLiteral("Filter"));
    mTable = readOnlyTable(this, columnNames(rows.columns), rows.rows);
    layout->addWidget(mFilter);
    layout->addWidget(mTable);
    addButtons(this, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(mFilter, &QLineEdit::textChanged, this, [this](const QString& text) { setFilter(text); });
    connect(mTable, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    sizeToColumns(this, mTable);
    if (rows.startRow < rows.rows.size())
        mTable->selectRow(static_cast<int>(rows.startRow));
    else if (!rows.rows.isEmpty())
        mTable->selectRow(static_cast<int>(rows.rows.size() - 1));
}

void TablePickerDialog::setFilter(const QString& text) {
    for (int r = 0; r < mTable->rowCount(); ++r) {
        bool shown = text.isEmpty();
        for (int c = 0; c < mTable->columnCount() && !shown; ++c)
            shown = mTable->item(r, c) && mTable->item(r, c)->text().contains(text, Qt::CaseInsensitive);
        mTable->setRowHidden(r, !shown);
    }
    const int current = mTable->currentRow();
    if (current >= 0 && !mTable->isRowHidden(current)) return;
    for (int r = 0; r < mTable->rowCount(); ++r)
        if (!mTable->isRowHidden(r)) return mTable->selectRow(r);
    mTable->setCurrentCell(-1, -1);
}

qsizetype TablePickerDialog::currentRow() const {
    const int row = mTable->currentRow();
    return row >= 0 && !mTable->isRowHidden(row) ? row : -1;
}

RowGridDialog::RowGridDialog(const QStringList& headers, const QList<QStringList>& rows, const QString& title,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    mTable = readOnlyTable(this, headers, rows);
    layout->addWidget(mTable);
    addButtons(this, layout, QDialogButtonBox::Close);
    sizeToColumns(this, mTable);
}

IconChooserDialog::IconChooserDialog(ServerState& server, const QString& group, const QStringList& icons,
                                     const QString& current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(group);
    auto* layout = new QVBoxLayout(this);
    mList = new QListWidget(this);
    for (const QString& icon : icons) {
        const auto picture = server.store.selectValue(
            QStringLiteral("SELECT pict FROM qxdsk903 WHERE icgp = ? AND icon = ?"), {group, icon});
        QPixmap pixmap;
        if (picture) pixmap.loadFromData(picture->toByteArray());
        mList->addItem(new QListWidgetItem(QIcon(pixmap), icon));
        if (icon == current) mList->setCurrentRow(mList->count() - 1);
    }
    layout->addWidget(mList);
    addButtons(this, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(mList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString IconChooserDialog::chosenIcon() const {
    const QListWidgetItem* item = mList->currentItem();
    return item ? item->text() : QString();
}

DocumentDialog::DocumentDialog(const QString& text, bool readOnly, QWidget* parent) : QDialog(parent) {
    setWindowTitle(readOnly ? QStringLiteral("Documentation") : QStringLiteral("Edit documentation"));
    auto* layout = new QVBoxLayout(this);
    mEditor = new QPlainTextEdit(text, this);
    mEditor->setReadOnly(readOnly);
    layout->addWidget(mEditor);
    addButtons(this, layout,
               readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

QString DocumentDialog::text() const {
    return mEditor->toPlainText();
}

QList<QStringList> formViewRows(ServerState& server, const QString& sessionCode) {
    Statement fields(
        server.store,
        QStringLiteral("SELECT l.grpi, f.sequ, f.fldn, f.ypos, f.xpos FROM qxlmd301 f JOIN qxlmd308 l "
                       "ON l.clan = f.clan AND l.cpac = f.cpac AND l.vers = f.vers AND l.rele = f.rele "
                       "AND l.cust = f.cust AND l.cmod = f.cmod AND l.cfrm = f.cfrm AND l.sequ = f.sequ "
                       "WHERE f.cpac || f.cmod || substr(f.cfrm, 1, length(f.cfrm) - 1) = ? "
                       "ORDER BY l.grpi, f.ypos, f.xpos, f.sequ"));
    fields.bind(1, sessionCode.trimmed());
    QList<QStringList> rows;
    while (fields.step())
        rows.append({fields.text(0), fields.text(1), fields.text(2), fields.text(3), fields.text(4)});
    return rows;
}

QList<QStringList> selectedRows(const SessionRows& rows, const QString& startRecord) {
    const QStringList start = sessionStartValues(rows.columns, startRecord);
    QList<QStringList> selected;
    for (const QStringList& row : rows.rows) {
        bool matches = true;
        for (qsizetype c = 0; c < start.size() && matches; ++c)
            matches = start[c].isEmpty() || row[c] == start[c];
        if (matches) selected.append(row);
    }
    return selected;
}

}  // namespace devserver
