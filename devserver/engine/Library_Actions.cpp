// Libraries "oqxdllextint" and "oqxdlllabels": the server's actions (see Library_Actions.h).
#include "engine/Library_Actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/FixedText.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"
#include "engine/SessionWindows.h"
#include "engine/Store.h"
#include "platform/SafeFile.h"

namespace devserver {

namespace {

using fixedtext::trimRight;

constexpr qint32 kRefused = 1;           // the return value of a write the server refuses
constexpr qint32 kTooLong = 2;           // ... of a value longer than its column
constexpr qint32 kDocumentTextKind = 4;  // qxlmd150.ktex of a field's technical documentation
constexpr qint32 kDocumentHeader = 2;    // qxlmd150.hdre of it

QString trimmed(const CallContext& call, int position) {
    return trimRight(call.text(position));
}

QVariantList trimmedTexts(const CallContext& call, int first, int last) {
    QVariantList values;
    for (int p = first; p <= last; ++p) values << trimmed(call, p);
    return values;
}

bool exists(Store& store, const QString& sql, const QVariantList& values) {
    return store.selectValue(sql, values).has_value();
}

// A table name of the server's dictionary, safe to stand in SQL as an identifier.
bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QList<DictionaryColumn> layoutColumns(Store& store, const QString& layout,
                                      ColumnChoice choice = ColumnChoice::InRecord) {
    return dictionaryColumns(store, layout, readServerSettings(store).lengthFactor, choice);
}

// A column of a layout as the dictionary gives it; of no catalogued width (fixedtext::kUncatalogued)
// when the dictionary does not list it.
DictionaryColumn layoutColumn(Store& store, const QString& layout, const QString& column) {
    return findColumn(layoutColumns(store, layout, ColumnChoice::All), column)
        .value_or(DictionaryColumn{column});
}

// Compares a row's value with a start record's value of one column: texts trimmed, numbers by value;
// a blank start value lies before everything.
int compareColumn(const DictionaryColumn& column, const QString& rowValue, const QString& startValue) {
    if (startValue.isEmpty()) return rowValue.isEmpty() ? 0 : 1;
    if (!column.number) return QString::compare(rowValue, startValue);
    const qint64 a = rowValue.toLongLong();
    const qint64 b = startValue.toLongLong();
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

QStringList sessionStartValues(const QList<DictionaryColumn>& columns, const QString& startRecord) {
    QStringList values;
    qsizetype position = 1;
    for (const DictionaryColumn& c : columns) {
        if (position > startRecord.size()) break;
        values << trimBlanks(fixedtext::columns(startRecord, position, c.width));
        position += c.width;
    }
    return values;
}

namespace {

qsizetype startRowOf(const SessionRows& rows, const QStringList& start) {
    for (qsizetype r = 0; r < rows.rows.size(); ++r) {
        int order = 0;
        for (qsizetype c = 0; c < start.size() && order == 0; ++c)
            order = compareColumn(rows.columns[c], rows.rows[r][c], start[c]);
        if (order >= 0) return r;
    }
    return rows.rows.size();
}

// Appends a row's value at its column of a returned record. The session fills the record with every
// column at its width, a multibyte text padded before its terminator as well, and a number right-aligned.
void renderReturned(QString& record, const QString& table, const DictionaryColumn& column,
                    const QString& value) {
    const QString text = column.number      ? value.rightJustified(column.width, QLatin1Char(' '))
                         : column.multibyte ? fixedtext::padded(value, column.width)
                                            : value;
    if (!renderColumn(record, text, column.width, column.multibyte)) valueTooWide(table, column.name);
}

// --- Sessions ------------------------------------------------------------------------------

// A window waits on a person: the call lets other editors write meanwhile.
void beforeWindow(ServerState& server) {
    server.store.yieldLock();
}

std::optional<SessionAnswer> nextAnswer(ServerState& server, const SessionRequest& request) {
    if (!server.options.headless) {
        beforeWindow(server);
        return askPerson(server, request);
    }
    return server.sessions.take(request.session);
}

SessionRequest sessionRequest(const CallContext& call) {
    return SessionRequest{call.text(1), trimmed(call, 2), call.text(3), call.integer(4),
                          call.text(5), call.text(6),     call.text(7)};
}

void answerRow(CallContext& call, const SessionRequest& request, qint32 row) {
    if (trimBlanks(request.returnFields).isEmpty()) return call.setReturnValue(0);
    const auto rows = loadSessionRows(call.server(), request.table, request.startRecord);
    if (!rows) return call.fail(server_error::kSessionTable);
    const qsizetype index = rows->startRow + row - 1;
    if (row < 1 || index >= rows->rows.size()) return call.fail(server_error::kSessionAnswer);
    const auto record = renderReturnedRecord(*rows, index, request.returnFields, request.record.size());
    if (!record) return call.fail(server_error::kSessionTable);
    call.setText(6, *record);
    call.setReturnValue(0);
}

// start.zarn.session(session, table, start record, mode, return fields, return record, extra): the
// returned record comes back in argument 6; -1 says nothing was chosen, and the record goes back as
// it came.
void startSession(CallContext& call) {
    const SessionRequest request = sessionRequest(call);
    const auto answer = nextAnswer(call.server(), request);
    if (!answer || answer->kind == SessionAnswerKind::Cancel) return call.setReturnValue(-1);
    switch (answer->kind) {
        case SessionAnswerKind::Error:
            return call.fail(answer->value.toInt());
        case SessionAnswerKind::Blank:
            call.setText(6, fixedtext::blanks(request.record.size()));
            return call.setReturnValue(0);
        case SessionAnswerKind::Record:
            call.setText(6, answer->value);
            return call.setReturnValue(0);
        case SessionAnswerKind::Row:
            return answerRow(call, request, answer->value.toInt());
        case SessionAnswerKind::Cancel:
            break;
    }
    call.setReturnValue(-1);
}

// --- Form-level actions --------------------------------------------------------------------

// The design tables' key of a form from arguments package, module, form, language, vers, rele, cust.
QVariantList formKey(const CallContext& call) {
    return {trimmed(call, 4), trimmed(call, 1), trimmed(call, 2), trimmed(call, 3),
            trimmed(call, 5), trimmed(call, 6), trimmed(call, 7)};
}

qint64 countFormRows(Store& store, const QString& table, const QVariantList& key) {
    return store
        .selectValue(
            QStringLiteral("SELECT count(*) FROM %1 WHERE clan = ? AND cpac = ? AND cmod = ? AND cfrm = ? "
                           "AND vers = ? AND rele = ? AND cust = ?")
                .arg(table),
            key)
        .value_or(0)
        .toLongLong();
}

// ext.dump.form(package, module, form, language, vers, rele, cust): 0 when the stored form was dumped.
// A form missing from the table of forms has a design at most, which the dump does not take for a form.
void dumpForm(CallContext& call) {
    Store& store = call.server().store;
    const QVariantList key = formKey(call);
    const bool known =
        exists(store,
               QStringLiteral("SELECT 1 FROM qxlmd300 WHERE clan = ? AND cpac = ? AND cmod = ? AND "
                              "cfrm = ? AND vers = ? AND rele = ? AND cust = ?"),
               key);
    if (!known) return call.fail(server_error::kFormNotHeld, QStringLiteral("qxlmd300"));
    store.exec(
        QStringLiteral("INSERT INTO zz_form_dumps (clan, cpac, cmod, cfrm, vers, rele, cust, groups, fields) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        key + QVariantList{countFormRows(store, QStringLiteral("qxlmd315"), key),
                           countFormRows(store, QStringLiteral("qxlmd301"), key)});
    call.setReturnValue(0);
}

// ext.edit.script(package, module, script): 0 when the script exists; a new source is kept. A person
// edits it in a window that stays open while the database refuses the source.
void editScript(CallContext& call) {
    Store& store = call.server().store;
    const QVariantList key = trimmedTexts(call, 1, 3);
    if (!exists(store, QStringLiteral("SELECT 1 FROM qxlmd230 WHERE cpac = ? AND cmod = ? AND cprs = ?"),
                key))
        return call.setReturnValue(kRefused);
    const QString session = QStringLiteral("ext.edit.script");
    ServerState& server = call.server();
    const auto writeSource = [&](const QString& source) {
        store.exec(QStringLiteral("UPDATE qxlmd230 SET srce = ? WHERE cpac = ? AND cmod = ? AND cprs = ?"),
                   QVariantList{source} + key);
    };
    if (!server.options.headless) {
        beforeWindow(server);
        const QString source =
            store
                .selectValue(
                    QStringLiteral("SELECT srce FROM qxlmd230 WHERE cpac = ? AND cmod = ? AND cprs = ?"), key)
                .value_or(QString())
                .toString();
        editText(server, session, source, writeSource);
        return call.setReturnValue(0);
    }
    const auto answer = server.sessions.take(session);
    if (answer && answer->kind == SessionAnswerKind::Error) return call.fail(answer->value.toInt());
    if (answer && answer->kind == SessionAnswerKind::Record) writeSource(answer->value);
    call.setReturnValue(0);
}

// check.runtime.form.vrc(session code, vers, rele, cust): 1 when the runtime session exists.
void checkRuntimeFormVrc(CallContext& call) {
    const bool known =
        exists(call.server().store, QStringLiteral("SELECT 1 FROM qxlmd200 WHERE cpac || cmod || cses = ?"),
               {trimmed(call, 1)});
    call.setReturnValue(known ? 1 : 0);
}

// zarn.format(data type, format, max display, max input): the display length of the format. A
// format's length is that of its text; without one, the display length and the input length with
// its separator.
void formatValue(CallContext& call) {
    const QString format = trimBlanks(call.text(2));
    if (!format.isEmpty()) return call.setReturnValue(format.size());
    const qint64 input = call.integer(4);
    call.setReturnValue(call.integer(3) + (input > 0 ? input + 1 : 0));
}

// --- Labels --------------------------------------------------------------------------------

// comp.seak(description): the search key, its letters and digits in upper case.
void compSeak(CallContext& call) {
    QString key;
    for (const QChar c : call.text(1))
        if (c.isLetterOrNumber()) key += c.toUpper();
    call.setReturnValue(fixedtext::upToWidth(
        key, layoutColumn(call.server().store, QStringLiteral("qxlmd140"), QStringLiteral("seak")).width));
}

// comp.label.dims(description, height, length): the length goes back in argument 2, the height in 3.
void compLabelDims(CallContext& call) {
    call.setNumber(2, trimRight(call.text(1)).size());
    call.setNumber(3, 1);
    call.setReturnValue(0);
}

// Whether every value a write function stores fits its column as the server's dictionary gives it
// (a text by its length without trailing blanks, a number by its digits and sign); a column the
// dictionary gives no width is not limited.
bool fitsDictionary(Store& store, const QString& table, const QList<QPair<QString, QVariant>>& values) {
    QHash<QString, qint64> widthOf;
    for (const DictionaryColumn& c : layoutColumns(store, table, ColumnChoice::All))
        widthOf.insert(c.name, c.width);
    for (const auto& [column, value] : values) {
        const qsizetype length = value.typeId() == QMetaType::QString
                                     ? trimRight(value.toString()).size()
                                     : fixedtext::decimalWidth(value.toLongLong());
        if (!fixedtext::fitsWidth(length, widthOf.value(column, fixedtext::kUncatalogued))) return false;
    }
    return true;
}

// insert.qxlmd140(language, package, code, length, height, vers, rele, cust, description, search key).
void insertLabel(CallContext& call) {
    Store& store = call.server().store;
    const QVariantList key{trimmed(call, 1), trimmed(call, 2), trimmed(call, 3), call.integer(5),
                           call.integer(4)};
    const QVariantList rest = trimmedTexts(call, 6, 10);
    const QStringList columns{"clan", "cpac", "clab", "lhgt", "leng", "vers", "rele", "cust", "desc", "seak"};
    QList<QPair<QString, QVariant>> written;
    for (qsizetype i = 0; i < columns.size(); ++i)
        written.append({columns[i], i < key.size() ? key[i] : rest[i - key.size()]});
    if (!fitsDictionary(store, QStringLiteral("qxlmd140"), written)) return call.setReturnValue(kTooLong);
    if (exists(
            store,
            QStringLiteral("SELECT 1 FROM qxlmd140 WHERE clan = ? AND cpac = ? AND clab = ? AND lhgt = ? AND "
                           "leng = ?"),
            key))
        return call.setReturnValue(kRefused);
    store.exec(QStringLiteral(
                   "INSERT INTO qxlmd140 (clan, cpac, clab, lhgt, leng, vers, rele, cust, \"desc\", seak) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               key + rest);
    call.setReturnValue(0);
}

// search.existing.labels(language, package, text, code, height, length, found): the first label of
// the language and package whose description is the text, ignoring case and trailing blanks.
void searchExistingLabels(CallContext& call) {
    Statement label(
        call.server().store,
        QStringLiteral("SELECT \"desc\", clab, lhgt, leng FROM qxlmd140 WHERE clan = ? AND cpac = ? AND "
                       "lower(\"desc\") = lower(?) ORDER BY clab, lhgt, leng"));
    label.bindAll({trimmed(call, 1), trimmed(call, 2), trimmed(call, 3)});
    call.setReturnValue(0);
    if (!label.step()) return call.setNumber(7, 0);
    call.setText(3, fixedtext::fit(label.text(0), std::max(call.text(3).size(), label.text(0).size())));
    call.setText(4, valueInColumn(label.text(1), QStringLiteral("qxlmd140"),
                                  layoutColumn(call.server().store, QStringLiteral("qxlmd140"),
                                               QStringLiteral("clab"))));
    call.setNumber(5, label.integer(2));
    call.setNumber(6, label.integer(3));
    call.setNumber(7, 1);
}

// --- Technical documentation ---------------------------------------------------------------

// The key of a field's documentation from package, module, form, vers, rele, cust and field name
// at the given first argument position.
QVariantList documentKey(const CallContext& call, int first) {
    const QString recordKey = fixedtext::fit(trimmed(call, first + 1), 3) +
                              fixedtext::fit(trimmed(call, first + 2), 9) + trimBlanks(call.text(first + 6));
    return {trimmed(call, first),     trimmed(call, first + 3), trimmed(call, first + 4),
            trimmed(call, first + 5), kDocumentTextKind,        recordKey,
            kDocumentHeader};
}

const QString kDocumentWhere = QStringLiteral(
    " WHERE cpac = ? AND vers = ? AND rele = ? AND cust = ? AND ktex = ? AND rkey = ? AND hdre = ?");

// check.tech.doc.exists(package, module, form, vers, rele, cust, field): 1 when a text exists.
void techDocExists(CallContext& call) {
    const bool known = exists(call.server().store, QStringLiteral("SELECT 1 FROM qxlmd150") + kDocumentWhere,
                              documentKey(call, 1));
    call.setReturnValue(known ? 1 : 0);
}

// read.tech.doc(language, package, module, form, vers, rele, cust, field): shows the text.
void readTechDoc(CallContext& call) {
    if (!call.server().options.headless) {
        beforeWindow(call.server());
        showDocument(call.server(), documentKey(call, 2));
    }
    call.setReturnValue(0);
}

// The old document and the new text are replaced as one: a rewrite that fails (a full disk, a lock
// held past the wait) leaves the old document as it was.
void writeDocument(Store& store, const QVariantList& key, const QString& language, const QString& text) {
    store.writeAsOne([&] {
        store.exec(QStringLiteral("DELETE FROM qxlmd150") + kDocumentWhere, key);
        if (text.isEmpty()) return;
        store.exec(
            QStringLiteral("INSERT INTO qxlmd150 (cpac, vers, rele, cust, ktex, rkey, hdre, clan, txta) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{language, text});
    });
}

// write.tech.doc(language, package, module, form, vers, rele, cust, field): edits the text; an
// emptied text removes the record, so that check.tech.doc.exists then answers 0. A person edits it in
// a window that stays open while the database refuses the text.
void writeTechDoc(CallContext& call) {
    ServerState& server = call.server();
    const QVariantList key = documentKey(call, 2);
    const QString language = trimmed(call, 1);
    const auto write = [&](const QString& text) { writeDocument(server.store, key, language, text); };
    call.setReturnValue(0);
    if (!server.options.headless) {
        beforeWindow(server);
        editDocument(server, key, write);
        return;
    }
    const auto answer = server.sessions.take(QStringLiteral("write.tech.doc"));
    if (!answer) return;
    if (answer->kind == SessionAnswerKind::Error) return call.fail(answer->value.toInt());
    if (answer->kind == SessionAnswerKind::Record) write(answer->value);
    if (answer->kind == SessionAnswerKind::Blank) write({});
}

// --- Direct writes of table-field defaults -------------------------------------------------

// The key of a qxlmd302 row from language, package, module, form, vers, rele, cust and sequence.
QVariantList defaultsKey(const CallContext& call) {
    return {trimmed(call, 1), trimmed(call, 2), trimmed(call, 5), trimmed(call, 6),
            trimmed(call, 7), trimmed(call, 3), trimmed(call, 4), call.integer(8)};
}

const QString kDefaultsWhere = QStringLiteral(
    " WHERE clan = ? AND cpac = ? AND vers = ? AND rele = ? AND cust = ? AND cmod = ? AND cfrm = ? AND sequ "
    "= ?");

// The refusal of a direct qxlmd302 write, or 0 when its values fit. The writes join the open
// transaction, if any, so that a later abort takes them back with the rest.
qint32 checkDefaults(CallContext& call) {
    Store& store = call.server().store;
    const qint32 sync = call.integer(9);
    if (sync != 1 && sync != 2) return kRefused;
    const QVariantList key = defaultsKey(call);
    const QStringList keyColumns{"clan", "cpac", "vers", "rele", "cust", "cmod", "cfrm", "sequ"};
    QList<QPair<QString, QVariant>> written;
    for (qsizetype i = 0; i < keyColumns.size(); ++i) written.append({keyColumns[i], key[i]});
    written.append({QStringLiteral("za_prop"), sync});
    written.append({QStringLiteral("inpc"), trimmed(call, 10)});
    written.append({QStringLiteral("defa"), trimmed(call, 11)});
    return fitsDictionary(store, QStringLiteral("qxlmd302"), written) ? 0 : kTooLong;
}

// update.qxlmd302.hulm(language, package, module, form, vers, rele, cust, sequence, sync, input
// reference, default).
void updateDefaults(CallContext& call) {
    if (const qint32 refusal = checkDefaults(call)) return call.setReturnValue(refusal);
    const int changed = call.server().store.exec(
        QStringLiteral("UPDATE qxlmd302 SET za_prop = ?, inpc = ?, defa = ?") + kDefaultsWhere,
        QVariantList{call.integer(9), trimmed(call, 10), trimmed(call, 11)} + defaultsKey(call));
    call.setReturnValue(changed == 1 ? 0 : kRefused);
}

// insert.qxlmd302: the same arguments; refused when the row exists.
void insertDefaults(CallContext& call) {
    if (const qint32 refusal = checkDefaults(call)) return call.setReturnValue(refusal);
    Store& store = call.server().store;
    const QVariantList key = defaultsKey(call);
    if (exists(store, QStringLiteral("SELECT 1 FROM qxlmd302") + kDefaultsWhere, key))
        return call.setReturnValue(kRefused);
    store.exec(
        QStringLiteral("INSERT INTO qxlmd302 (clan, cpac, vers, rele, cust, cmod, cfrm, sequ, za_prop, inpc, "
                       "defa) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        key + QVariantList{call.integer(9), trimmed(call, 10), trimmed(call, 11)});
    call.setReturnValue(0);
}

// --- Validation ----------------------------------------------------------------------------

// validate.iconname(group, icon): 1 when the icon exists.
void validateIconName(CallContext& call) {
    const bool known =
        exists(call.server().store, QStringLiteral("SELECT 1 FROM qxdsk903 WHERE icgp = ? AND icon = ?"),
               trimmedTexts(call, 1, 2));
    call.setReturnValue(known ? 1 : 0);
}

constexpr qint32 kSearchFieldUnknown = -1;
constexpr qint32 kSearchFieldNotText = -2;

// validate.searchdesc(package, module, table, vers, rele, cust, field): -1 when the field is not one
// of the table's, -2 when it holds no text (its domain is not a string), 0 otherwise. The field may
// be named with its table in front ("tcdem002.desc").
void validateSearchDesc(CallContext& call) {
    QString field = trimBlanks(call.text(7));
    if (const qsizetype point = field.indexOf(QLatin1Char('.')); point >= 0) field = field.mid(point + 1);
    const auto type = call.server().store.selectValue(
        QStringLiteral(
            "SELECT coalesce(d.dtyp, 0) FROM qxlmd422 f LEFT JOIN qxlmd400 d ON d.cpac = f.pacd AND "
            "d.cdom = f.cdom WHERE f.cpac = ? AND f.cmod = ? AND f.flno = ? AND f.fdnm = ?"),
        {trimmed(call, 1), trimmed(call, 2), trimmed(call, 3), field});
    if (!type) return call.setReturnValue(kSearchFieldUnknown);
    const qint64 dataType = type->toLongLong();
    call.setReturnValue(dataType == 6 || dataType == 11 ? 0 : kSearchFieldNotText);
}

// --- Icons ---------------------------------------------------------------------------------

QString pictureDir(const ServerState& server) {
    if (!server.pictureDir.isEmpty()) return server.pictureDir;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../tmp")).absolutePath();
}

// A bare file name for an icon: no folder part can come from the icon's name, and two icon names
// never share a file. ASCII letters, digits, '-' and '.' stand as they are (but a leading '.', which
// would hide the file); '_' is doubled and every other character becomes '_' with its four hex
// digits, so that a file name can be read back into one icon name only.
QString pictureFileName(const QString& icon) {
    QString name;
    for (const QChar c : icon) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'-' || (u == u'.' && !name.isEmpty());
        if (plain)
            name += c;
        else if (u == u'_')
            name += QStringLiteral("__");
        else
            name += QStringLiteral("_%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return name + QStringLiteral(".bmp");
}

// get.picture(group, icon, folder, file name): writes the icon's picture into the server's tmp
// folder and answers its bare file name in argument 4.
void getPicture(CallContext& call) {
    ServerState& server = call.server();
    const auto picture = server.store.selectValue(
        QStringLiteral("SELECT pict FROM qxdsk903 WHERE icgp = ? AND icon = ?"), trimmedTexts(call, 1, 2));
    if (!picture) return call.setReturnValue(kRefused);
    const QString folder = pictureDir(server);
    const QString name = pictureFileName(trimmed(call, 2));
    // Made anew and whole; a link planted at its place gives way and is never written through.
    if (!platform::writeFileWhole(folder + QLatin1Char('/') + name, picture->toByteArray(),
                                  {.replaceLink = true}))
        return call.setReturnValue(kTooLong);
    server.servedPictures.insert(name);
    call.setText(4, name);
    call.setReturnValue(0);
}

// remove.file.from.server(path, name): deletes a picture that get.picture wrote, named without its
// extension; nothing else is ever deleted.
void removeFileFromServer(CallContext& call) {
    ServerState& server = call.server();
    const QString name = trimRight(call.text(2)) + QStringLiteral(".bmp");
    if (!server.servedPictures.contains(name)) return call.setReturnValue(kRefused);
    QFile::remove(pictureDir(server) + QLatin1Char('/') + name);
    server.servedPictures.remove(name);
    call.setReturnValue(0);
}

QStringList iconsOf(Store& store, const QString& group) {
    Statement icons(store, QStringLiteral("SELECT icon FROM qxdsk903 WHERE icgp = ? ORDER BY icon"));
    icons.bind(1, group);
    QStringList names;
    while (icons.step()) names << icons.text(0);
    return names;
}

// select.icon(group, icon): the chosen icon in argument 2 at the width of the icon column; 0 when
// one was chosen.
void selectIcon(CallContext& call) {
    ServerState& server = call.server();
    const QString group = trimmed(call, 1);
    const QStringList icons = iconsOf(server.store, group);
    const QString current = trimmed(call, 2);
    std::optional<SessionAnswer> answer;
    if (server.options.headless)
        answer = server.sessions.take(QStringLiteral("select.icon"));
    else {
        beforeWindow(server);
        answer = chooseIcon(server, group, icons, current);
    }
    if (!answer || answer->kind == SessionAnswerKind::Cancel) return call.setReturnValue(kRefused);
    if (answer->kind == SessionAnswerKind::Error) return call.fail(answer->value.toInt());
    QString chosen;
    if (answer->kind == SessionAnswerKind::Record) chosen = answer->value;
    if (answer->kind == SessionAnswerKind::Row) {
        qsizetype index = 0;
        while (index < icons.size() && icons[index] < current) ++index;
        index += answer->value.toInt() - 1;
        if (index < 0 || index >= icons.size()) return call.fail(server_error::kSessionAnswer);
        chosen = icons[index];
    }
    call.setText(2, fixedtext::fit(chosen, std::max<qsizetype>(call.text(2).size(), chosen.size())));
    call.setReturnValue(0);
}

using K = ArgKind;
const QList<ArgKind> kSevenTexts{K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Text};
const QList<ArgKind> kEightTexts = kSevenTexts + QList<ArgKind>{K::Text};
const QList<ArgKind> kDefaultsArguments =
    kSevenTexts + QList<ArgKind>{K::Integer, K::Integer, K::Text, K::Text};

}  // namespace

std::optional<SessionRows> loadSessionRows(ServerState& server, const QString& table,
                                           const QString& startRecord) {
    Store& store = server.store;
    const auto base = store.selectValue(
        QStringLiteral("SELECT base_table FROM zz_dict_layout WHERE layout = ? AND kind = 'table'"), {table});
    if (!base || base->toString() != table || !isPlainName(table)) return std::nullopt;
    SessionRows rows;
    rows.table = table;
    rows.columns = layoutColumns(store, table);
    if (rows.columns.isEmpty()) return std::nullopt;
    QStringList names;
    for (const DictionaryColumn& c : rows.columns) names << QLatin1Char('"') + c.name + QLatin1Char('"');
    const QString list = names.join(QStringLiteral(", "));
    Statement select(store, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(list, table));
    while (select.step()) {
        QStringList row;
        for (int c = 0; c < rows.columns.size(); ++c) row << trimRight(select.text(c));
        rows.rows.append(row);
    }
    rows.startRow = startRowOf(rows, sessionStartValues(rows.columns, startRecord));
    return rows;
}

std::optional<QString> renderReturnedRecord(const SessionRows& rows, qsizetype row,
                                            const QString& returnFields, qsizetype minimumLength) {
    QString record;
    for (const QString& asked : returnFields.split(QLatin1Char(','))) {
        const QString name = trimBlanks(asked);
        qsizetype column = 0;
        while (column < rows.columns.size() && rows.columns[column].name != name) ++column;
        if (column == rows.columns.size()) return std::nullopt;
        renderReturned(record, rows.table, rows.columns[column], rows.rows[row][column]);
    }
    return record.size() >= minimumLength ? record : fixedtext::fit(record, minimumLength);
}

void registerActionsLibrary(FunctionRegistry& registry) {
    const QString& ext = library::kExtInt;
    const QString& labels = library::kLabels;
    registry.add(ext, QStringLiteral("start.zarn.session"),
                 {K::Text, K::Text, K::Text, K::Integer, K::Text, K::Text, K::Text}, startSession);
    registry.add(ext, QStringLiteral("ext.dump.form"), kSevenTexts, dumpForm);
    registry.add(ext, QStringLiteral("ext.edit.script"), {K::Text, K::Text, K::Text}, editScript);
    registry.add(ext, QStringLiteral("check.runtime.form.vrc"), {K::Text, K::Text, K::Text, K::Text},
                 checkRuntimeFormVrc);
    registry.add(ext, QStringLiteral("zarn.format"), {K::Integer, K::Text, K::Integer, K::Integer},
                 formatValue);
    registry.add(labels, QStringLiteral("comp.seak"), {K::Text}, compSeak);
    registry.add(labels, QStringLiteral("comp.label.dims"), {K::Text, K::Integer, K::Integer}, compLabelDims);
    registry.add(
        ext, QStringLiteral("insert.qxlmd140"),
        {K::Text, K::Text, K::Text, K::Integer, K::Integer, K::Text, K::Text, K::Text, K::Text, K::Text},
        insertLabel);
    registry.add(labels, QStringLiteral("search.existing.labels"),
                 {K::Text, K::Text, K::Text, K::Text, K::Integer, K::Integer, K::Integer},
                 searchExistingLabels);
    registry.add(ext, QStringLiteral("read.tech.doc"), kEightTexts, readTechDoc);
    registry.add(ext, QStringLiteral("write.tech.doc"), kEightTexts, writeTechDoc);
    registry.add(ext, QStringLiteral("check.tech.doc.exists"), kSevenTexts, techDocExists);
    registry.add(ext, QStringLiteral("update.qxlmd302.hulm"), kDefaultsArguments, updateDefaults);
    registry.add(ext, QStringLiteral("insert.qxlmd302"), kDefaultsArguments, insertDefaults);
    registry.add(ext, QStringLiteral("validate.iconname"), {K::Text, K::Text}, validateIconName);
    registry.add(ext, QStringLiteral("validate.searchdesc"), kSevenTexts, validateSearchDesc);
    registry.add(ext, QStringLiteral("get.picture"), {K::Text, K::Text, K::Text, K::Text}, getPicture);
    registry.add(ext, QStringLiteral("select.icon"), {K::Text, K::Text}, selectIcon);
    registry.add(ext, QStringLiteral("remove.file.from.server"), {K::Text, K::Text}, removeFileFromServer);
}

}  // namespace devserver
