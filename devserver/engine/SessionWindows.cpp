/*
 * Turns a session request, or a text to read or edit, into a window, and what the person did there
 * into an answer. Each entry point that shows a window first asks sessionWindows() for the service
 * and gives up at once where that is null, before it reads the store. askPerson picks one of three
 * windows by which parts of the request are blank; titles, rows and pictures are read from the
 * database before the window is shown. Typed texts go the other way, through a callback that
 * reports a failure as words for the person instead of throwing it.
 */
#include "engine/SessionWindows.h"

#include <QFileInfo>
#include <cstdio>

#include "core/FixedText.h"
#include "core/TextList.h"
#include "engine/Batch.h"
#include "engine/ServerState.h"
#include "engine/Store.h"
#include "engine/WindowApplication.h"

namespace devserver {

namespace {

// What a session's window shows, as its title: the description of its table, with that of the session
// where it says more; the table's code where neither is described.
QString sessionTitle(ServerState& server, const SessionRequest& request) {
    Store& store = server.store;
    // A missing row and a NULL value both become an empty text here, so the code below has one
    // test for "not described".
    const auto text = [](const std::optional<QVariant>& value) {
        return value ? value->toString().trimmed() : QString();
    };
    // selectValue reads only the first row, so the second half of the UNION ALL is the fallback
    // for a table that the first half does not describe. The numbered ?1 lets the one bound value
    // serve both halves.
    const QString table = text(store.selectValue(
        QStringLiteral(
            "SELECT \"desc\" FROM qxlmd420 WHERE cpac || cmod || flno = ?1 AND \"desc\" <> '' "
            "UNION ALL SELECT description FROM zz_dict_layout WHERE layout = ?1 AND kind = 'table'"),
        {request.table}));
    const QString session = text(
        store.selectValue(QStringLiteral("SELECT \"desc\" FROM qxlmd200 WHERE cpac || cmod || cses = ?1"),
                          {trimBlanks(request.session)}));
    QStringList parts;
    // Compares whole descriptions without regard to case: "Items" and "ITEMS" give the title
    // "Items", while "Items" and "Maintain Items" give "Items - Maintain Items".
    for (const QString& part : {table, session})
        if (!part.isEmpty() && !parts.contains(part, Qt::CaseInsensitive)) parts << part;
    return parts.isEmpty() ? request.table : parts.join(QStringLiteral(" - "));
}

// The runtime view's title: the form's description, else its session's code.
QString formTitle(ServerState& server, const QString& sessionCode) {
    // The last character of cfrm is cut before the comparison, so several stored forms can match
    // one session code. ORDER BY clan makes the description come from the lowest clan instead of
    // from whichever row SQLite meets first.
    const auto form = server.store.selectValue(
        QStringLiteral(
            "SELECT \"desc\" FROM qxlmd300 WHERE cpac || cmod || substr(cfrm, 1, length(cfrm) - 1) "
            "= ?1 AND \"desc\" <> '' ORDER BY clan"),
        {trimBlanks(sessionCode)});
    return form ? form->toString().trimmed() : trimBlanks(sessionCode);
}

QStringList columnNames(const QList<DictionaryColumn>& columns) {
    QStringList names;
    for (const DictionaryColumn& c : columns) names << c.name;
    return names;
}

// The record handed back unchanged: the session ran and returned nothing of its own.
SessionAnswer echo(const SessionRequest& request) {
    return SessionAnswer{request.session, SessionAnswerKind::Record, request.record};
}

// Rows that cannot be loaded, a window closed without a choice and a record that cannot be
// rendered all end as nullopt, which the caller cannot tell apart.
std::optional<SessionAnswer> pickRow(windows::WindowService& windows, ServerState& server,
                                     const SessionRequest& request) {
    const auto rows = loadSessionRows(server, request.table, request.startRecord);
    if (!rows) return std::nullopt;
    const auto picked = windows.pickRow(sessionGrid(*rows, sessionTitle(server, request)), rows->startRow);
    // The window answers with a 0-based index into rows->rows. With 3 rows, 0 to 2 are taken, and
    // -1 or 3 counts as no choice instead of reaching outside the list.
    if (!picked || *picked < 0 || *picked >= rows->rows.size()) return std::nullopt;
    const auto record = renderReturnedRecord(*rows, *picked, request.returnFields, request.record.size());
    if (!record) return std::nullopt;
    return SessionAnswer{request.session, SessionAnswerKind::Record, *record};
}

// Shows only the rows that agree with the start record, where pickRow lists all loaded rows and
// passes a start row. Nothing comes back from the grid, so the answer is the request's own record,
// and nullopt means only that the rows could not be loaded.
std::optional<SessionAnswer> showRows(windows::WindowService& windows, ServerState& server,
                                      const SessionRequest& request) {
    const auto rows = loadSessionRows(server, request.table, request.startRecord);
    if (!rows) return std::nullopt;
    windows.showGrid({sessionTitle(server, request), columnNames(rows->columns),
                      selectedRows(*rows, request.startRecord)});
    return echo(request);
}

// The five headings must stay in the order in which formViewRows fills its columns, because the
// grid is given the two as separate lists.
std::optional<SessionAnswer> showForm(windows::WindowService& windows, ServerState& server,
                                      const SessionRequest& request) {
    windows.showGrid(
        {formTitle(server, request.session) + (request.mode == 1 ? QStringLiteral(" (single occurrence)")
                                                                 : QStringLiteral(" (multi occurrence)")),
         {QStringLiteral("Group"), QStringLiteral("Field"), QStringLiteral("Name"), QStringLiteral("Row"),
          QStringLiteral("Column")},
         formViewRows(server, request.session)});
    return echo(request);
}

// documentKey must hold seven values in the order of the placeholders: cpac, vers, rele, cust,
// ktex, rkey, hdre. A key with no stored document gives an empty text, so its editor opens blank.
QString documentText(ServerState& server, const QVariantList& documentKey) {
    return server.store
        .selectValue(QStringLiteral("SELECT txta FROM qxlmd150 WHERE cpac = ? AND vers = ? AND rele = ? AND "
                                    "cust = ? AND ktex = ? AND rkey = ? AND hdre = ?"),
                     documentKey)
        .value_or(QString())
        .toString();
}

// Why the database refused a typed text, and what the person mends before saving again.
QString refusalOf(Store& store, const StoreError& error) {
    const QString subject = failureSubjectOf(store, error);
    const QString database = QFileInfo(store.path()).absoluteFilePath();
    QString cause;
    switch (storeFailureOf(error)) {
        // The list of files decides the wording, one or several; where it is empty, the database
        // file itself is named.
        case StoreFailure::ReadOnlyFile:
            // Each file at fault is named: the file itself, its log, its index.
            cause = (store.readOnlyFiles().size() > 1
                         ? QStringLiteral("the database files %1 cannot be written. Make them writable")
                         : QStringLiteral("the database file %1 cannot be written. Make it writable"))
                        .arg(store.readOnlyFiles().isEmpty() ? database
                                                             : textlist::inWords(store.readOnlyFiles()));
            break;
        case StoreFailure::ReadOnlyFolder:
            // Where the error names no subject, the folder that holds the database stands in for
            // it, as it does for a full disk below.
            cause = QStringLiteral(
                        "the folder %1 cannot be written in, where the server keeps the log of "
                        "the writes to its database. Make the folder writable")
                        .arg(subject.isEmpty() ? QFileInfo(database).absolutePath() : subject);
            break;
        case StoreFailure::NoSpace:
            cause = QStringLiteral("the disk that holds %1 is full. Free some space on it")
                        .arg(subject.isEmpty() ? QFileInfo(database).absolutePath() : subject);
            break;
        case StoreFailure::Locked:
            cause = QStringLiteral(
                        "another program held the database %1 locked for longer than the server "
                        "waits. Let that program finish")
                        .arg(database);
            break;
        default:
            // Both values go into one arg call, which fills the two places in a single pass: a
            // "%2" inside the path is not taken for a placeholder.
            cause = QStringLiteral("the database %1 failed (%2). Mend the cause").arg(database, error.text);
            break;
    }
    // Each cause above ends in an instruction without a full stop, because this sentence goes on
    // from it: "Not stored: the disk that holds /data is full. Free some space on it, then save
    // again." A new cause has to end the same way.
    return QStringLiteral(
               "Not stored: %1, then save again. The text stays in this window until it is "
               "stored or you discard it.")
        .arg(cause);
}

// What a window's Save does with the text: writes it, or answers why the database refused it. The
// write runs inside the window's event loop, so nothing may be thrown through it.
windows::StoreText storeTyped(ServerState& server, const WriteText& write) {
    // Holds server by reference and its own copy of write, so the callback must not outlive the
    // server but may outlive the caller's function object. An empty answer says that the text was
    // stored. The return type is spelled out because the bare {} gives the compiler nothing to
    // deduce it from.
    return [&server, write](const QString& text) -> QString {
        try {
            write(text);
            return {};
        } catch (const StoreError& e) {
            std::fprintf(stderr, "calvoro-devserver: a text typed in a window was not stored: %s\n",
                         qUtf8Printable(e.text));
            return refusalOf(server.store, e);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "calvoro-devserver: a text typed in a window was not stored: %s\n",
                         e.what());
            return QStringLiteral(
                       "Not stored: the server failed (%1). The text stays in this window until "
                       "it is stored or you discard it.")
                .arg(QString::fromLocal8Bit(e.what()));
        }
    };
}

}  // namespace

// The table is tested first, so a request without one shows the form even if it names return
// fields. Return fields made only of blanks count as none and lead to the read-only grid.
std::optional<SessionAnswer> askPerson(ServerState& server, const SessionRequest& request) {
    windows::WindowService* windows = sessionWindows();
    if (!windows) return std::nullopt;
    if (request.table.isEmpty()) return showForm(*windows, server, request);
    if (trimBlanks(request.returnFields).isEmpty()) return showRows(*windows, server, request);
    return pickRow(*windows, server, request);
}

void showDocument(ServerState& server, const QVariantList& documentKey) {
    windows::WindowService* windows = sessionWindows();
    if (!windows) return;
    windows->showText(QStringLiteral("Documentation"), documentText(server, documentKey));
}

// documentKey serves only to read the text the window starts with. write receives the typed text
// alone, so it must know by itself which document to store it in.
bool editDocument(ServerState& server, const QVariantList& documentKey, const WriteText& write) {
    windows::WindowService* windows = sessionWindows();
    if (!windows) return false;
    return windows->editText(QStringLiteral("Edit documentation"), documentText(server, documentKey),
                             storeTyped(server, write));
}

bool editText(ServerState& server, const QString& title, const QString& text, const WriteText& write) {
    windows::WindowService* windows = sessionWindows();
    if (!windows) return false;
    return windows->editText(title, text, storeTyped(server, write));
}

// A closed window and an empty choice both count as cancelled. Otherwise the chosen icon becomes
// the record, under the fixed session name select.icon.
std::optional<SessionAnswer> chooseIcon(ServerState& server, const QString& group, const QStringList& icons,
                                        const QString& current) {
    windows::WindowService* windows = sessionWindows();
    if (!windows) return std::nullopt;
    const auto chosen = windows->chooseIcon(group, iconsWithPictures(server, group, icons), current);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return SessionAnswer{QStringLiteral("select.icon"), SessionAnswerKind::Record, *chosen};
}

// The rows keep their order and number, since pickRow uses the index chosen in this grid to find
// the record in the same SessionRows; sorting or filtering here would return the wrong one.
windows::Grid sessionGrid(const SessionRows& rows, const QString& title) {
    return {title, columnNames(rows.columns), rows.rows};
}

QList<windows::Icon> iconsWithPictures(ServerState& server, const QString& group, const QStringList& icons) {
    QList<windows::Icon> result;
    for (const QString& icon : icons) {
        // An icon without a stored picture stays in the list with empty bytes, so the result has
        // one entry for each name, in the order given.
        const auto picture = server.store.selectValue(
            QStringLiteral("SELECT pict FROM qxdsk903 WHERE icgp = ? AND icon = ?"), {group, icon});
        result.append({icon, picture ? picture->toByteArray() : QByteArray()});
    }
    return result;
}

// The inner join leaves out a field that has no row in qxlmd308 and repeats one that stands in
// several groups. Forms whose codes differ only in the last character are listed together.
QList<QStringList> formViewRows(ServerState& server, const QString& sessionCode) {
    Statement fields(
        server.store,
        QStringLiteral("SELECT l.grpi, f.sequ, f.fldn, f.ypos, f.xpos FROM qxlmd301 f JOIN qxlmd308 l "
                       "ON l.clan = f.clan AND l.cpac = f.cpac AND l.vers = f.vers AND l.rele = f.rele "
                       "AND l.cust = f.cust AND l.cmod = f.cmod AND l.cfrm = f.cfrm AND l.sequ = f.sequ "
                       "WHERE f.cpac || f.cmod || substr(f.cfrm, 1, length(f.cfrm) - 1) = ? "
                       "ORDER BY l.grpi, f.ypos, f.xpos, f.sequ"));
    fields.bind(1, trimBlanks(sessionCode));
    QList<QStringList> rows;
    while (fields.step())
        rows.append({fields.text(0), fields.text(1), fields.text(2), fields.text(3), fields.text(4)});
    return rows;
}

// With the start values "A", "" and "3", a row "A", "x", "3", "y" is kept and "A", "x", "4", "y"
// is not. A start record that yields no values selects every row. The comparison is exact, so case
// and blanks count.
QList<QStringList> selectedRows(const SessionRows& rows, const QString& startRecord) {
    const QStringList start = sessionStartValues(rows.columns, startRecord);
    QList<QStringList> selected;
    for (const QStringList& row : rows.rows) {
        bool matches = true;
        // A row must have at least as many columns as there are start values, since it is indexed
        // by their position.
        for (qsizetype c = 0; c < start.size() && matches; ++c)
            matches = start[c].isEmpty() || row[c] == start[c];
        if (matches) selected.append(row);
    }
    return selected;
}

}  // namespace devserver
