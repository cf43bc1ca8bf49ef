/*
 * Builds a database with a large generated form, drives the server over it as a separate process
 * or in this one, and measures lower bounds for its costs. FormDatabase copies demo rows into the
 * bench form, whose fixed key the queries, DirectReader and DirectWriter then use. Round trips
 * recorded by the relay are replayed by echoRuns through two pipes to a forked child. The timing
 * helpers all rest on nowNs, and interleavedMs pairs a figure with its floor round by round.
 * Probes run in a fresh child of the same program, chosen by an environment variable, and report
 * peak memory as a line of output.
 */
#include "BenchForm.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "core/mod_Global_State.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Dialogs.h"
#include "platform/ProcessAutomation.h"
#include "platform/Services.h"
#include "platform_qt/QtServices.h"
#include "server/mod_ZarnGlobal_Layouts.h"

namespace bench {

// The form code and main table here must agree with kBench, kKeyValues, kFormKey and
// setFormIdentity, which spell the same key separately.
const QString kFormLine = QStringLiteral("tc dem 1900m0001 2 2 2 7.0  b  dev  tcdem001  1n,Bench form");

namespace {

// Both codes carry their own SQL quotes because they are pasted into statements as literals, not
// bound.
const QString kDemo = QStringLiteral("'1100m0001'");
const QString kBench = QStringLiteral("'1900m0001'");

// The demo form's fields a bench field is copied from: every kind but the follow-up and the
// pictures, so that each copy stands alone in its group's chain.
const char* const kSourceFields =
    "(0,1),(1,2),(2,3),(3,4),(4,5),(5,6),(6,7),(7,8),(8,10),(9,11),(10,12),"
    "(11,13),(12,14),(13,15),(14,16),(15,17),(16,18),(17,19)";
// Must equal the number of pairs in kSourceFields: field n takes pair (n - 1) % 18, so field 1
// uses index 0, field 18 index 17 and field 19 index 0 again. With a larger count some fields
// would find no pair and drop out of the join.
constexpr int kSourceCount = 18;

// Column names in table order, read from the database itself, so copyRows follows the table's
// definition without a list of its own.
QStringList columnsOf(devserver::Store& store, const QString& table) {
    devserver::Statement columns(store,
                                 QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    columns.bind(1, table);
    QStringList names;
    while (columns.step()) names << columns.text(0);
    return names;
}

// INSERT INTO table SELECT ... FROM the numbered copies of the demo form's rows, with some columns
// given by expressions of the field number n.s.
void copyRows(devserver::Store& store, const QString& table, const QHash<QString, QString>& replaced,
              const QString& numbers) {
    // The same list gives the INSERT columns and, in the same order, the SELECT expressions, so
    // the two stay matched by position. A column not in replaced is copied from the demo row d.
    const QStringList columns = columnsOf(store, table);
    QStringList select;
    for (const QString& column : columns)
        select << replaced.value(column, QStringLiteral("d.\"%1\"").arg(column));
    // The join tests only package, module, form and sequ, so demo rows that differ in other key
    // columns are all copied. A source field with no row in the table simply yields none. The
    // five-string arg fills %1 to %5 in one pass, and the two later calls fill %6 and %7; the
    // modulo sign is followed by a blank so that it is not taken for a place marker.
    store.execScript(
        QStringLiteral("WITH RECURSIVE src(i, sequ) AS (VALUES %1), n(s) AS (%2) "
                       "INSERT INTO %3 (\"%4\") SELECT %5 FROM n JOIN src ON src.i = (n.s - 1) % %6 "
                       "JOIN %3 d ON d.cpac = 'tc' AND d.cmod = 'dem' AND d.cfrm = %7 AND d.sequ = src.sequ")
            .arg(QLatin1String(kSourceFields), numbers, table, columns.join(QStringLiteral("\",\"")),
                 select.join(QLatin1Char(',')))
            .arg(kSourceCount)
            .arg(kDemo));
}

// Writes every row of the bench form, to be called inside a write transaction. Both sizes must be
// at least 1, since the recursive queries give their first row whatever the bound. Group 1 is the
// root, so the field groups are numbered from 2 to groups + 1.
void addForm(devserver::Store& store, FormSize size) {
    const int fields = size.fields();
    const int perGroup = size.fieldsPerGroup;
    // Order numbers stay within 16 bits.
    const int step = fields * 10 <= 32000 ? 10 : 1;
    // Numbers the fields 1 to fields; each number becomes the sequ of its copy.
    const QString numbers = QStringLiteral("SELECT 1 UNION ALL SELECT s + 1 FROM n WHERE s < %1").arg(fields);
    const QString sequ = QStringLiteral("n.s");
    const QString inGroup = QStringLiteral("((n.s - 1) % %1)").arg(perGroup);
    copyRows(store, QStringLiteral("qxlmd301"),
             {{"cfrm", kBench},
              {"sequ", sequ},
              {"ypos", inGroup + QStringLiteral(" + 1")},
              {"omod", QStringLiteral("n.s * %1").arg(step)}},
             numbers);
    // Layout rows chain the fields of a group through next, which holds the omod of the following
    // field, 0 ending the chain. With 20 fields per group and step 10, field 19 is in group 2 and
    // points to 200, field 20 ends the chain, and field 21 starts group 3.
    copyRows(store, QStringLiteral("qxlmd308"),
             {{"cfrm", kBench},
              {"sequ", sequ},
              {"grpi", QStringLiteral("(n.s - 1) / %1 + 2").arg(perGroup)},
              {"pare", "0"},
              {"chld", "0"},
              {"fwup", "2"},
              {"colu", inGroup + QStringLiteral(" + 1")},
              {"next", QStringLiteral("CASE WHEN %1 < %2 THEN (n.s + 1) * %3 ELSE 0 END")
                           .arg(inGroup)
                           .arg(perGroup - 1)
                           .arg(step)}},
             numbers);
    // The sequence numbers match those of the two copies above, which is what ties the rows of one
    // field together across tables.
    copyRows(store, QStringLiteral("qxlmd302"), {{"cfrm", kBench}, {"sequ", sequ}}, numbers);

    // Values in the order of the first seven columns of both qxlmd315 inserts; changing that
    // column list means changing this.
    const QString key = QStringLiteral("'tc', 'dem', %1, '2', '7.0', 'b', 'dev'").arg(kBench);
    // The root has chld 2, its first group, and the groups are linked to each other by prev and
    // next with 0 at both ends. fld1 is the omod of a group's first field: for group 3, 20 fields
    // and step 10 it is ((3 - 2) * 20 + 1) * 10 = 210, the omod of field 21. Labels go round by x
    // % 6. Changing the numbering of omod or grpi in addForm must be matched here.
    store.execScript(
        QStringLiteral(
            "INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, "
            "inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, "
            "za_misc) VALUES (%1, 1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0);"
            "WITH RECURSIVE g(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM g WHERE x < %2), "
            "labl(i, code) AS (VALUES (0, 'tcdem.grp.item'), (1, 'tcdem.grp.details'), "
            "(2, 'tcdem.grp.amounts'), (3, 'tcdem.grp.notes'), (4, 'tcdem.grp.other'), (5, 'tcdem.grp.ref')) "
            "INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, "
            "inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, "
            "za_misc) SELECT %1, x, 2, 1, labl.code, 1, 1, 1, 1, CASE WHEN x = 2 THEN 0 ELSE x - 1 END, "
            "CASE WHEN x = %2 THEN 0 ELSE x + 1 END, 0, ((x - 2) * %3 + 1) * %4, -x, 2, 1, 8, 2, 2, 2, 0 "
            "FROM g JOIN labl ON labl.i = x % 6;"
            "INSERT INTO qxlmd300 (clan, cpac, cmod, cfrm, vers, rele, cust, lanl, \"desc\") VALUES "
            "('2', 'tc', 'dem', %5, '7.0', 'b', 'dev', '2', 'Bench form');"
            "INSERT INTO qxlmd200 (cpac, cmod, cses, vers, rele, cust, stsc, cmop, cprs, mpac, mmod, mfln, "
            "ftyp, \"desc\") VALUES ('tc', 'dem', '1900m000', '7.0', 'b', 'dev', 'rdy', 'dem', '1100m000', "
            "'tc', 'dem', '001', 1, 'Bench form');")
            .arg(key)
            .arg(size.groups + 1)
            .arg(perGroup)
            .arg(step)
            .arg(kBench));
}

}  // namespace

// path_ is made from dir_, so dir_ has to stay declared before it. The temporary folder goes with
// this object, which must therefore outlive every user of the path.
FormDatabase::FormDatabase(FormSize size) : path_(dir_.filePath(QStringLiteral("bench.db"))), size_(size) {
    devserver::createDatabase(path_);
    devserver::Store store(path_);
    // One transaction around all inserts, so that SQLite commits once instead of after each
    // statement.
    store.beginWrite();
    addForm(store, size);
    store.commitWrite();
}

void setFormIdentity() {
    gsPackage = QStringLiteral("tc");
    gsModule = QStringLiteral("dem");
    gsFormCode = QStringLiteral("1900m0001");
    gsFormLanguage = QStringLiteral("2");
    // Version, release and customization end in a blank here, while the key values in the rows do
    // not.
    gsVersion = QStringLiteral("7.0 ");
    gsRelease = QStringLiteral("b ");
    gsCustomization = QStringLiteral("dev ");
}

// The folder is put in the environment before the services are installed, and the silent dialogs
// are installed last.
void installSilentPlatform(const QString& configFolder) {
    qputenv("CALVORO_CONFIG_DIR", configFolder.toLocal8Bit());
    platform::installQtServices();
    platform::install(std::make_unique<SilentDialogs>());
}

namespace {

// A single arg call replaces every %1, so one alias qualifies all seven conditions.
const char* const kFormKey =
    " WHERE %1.clan = '2' AND %1.cpac = 'tc' AND %1.vers = '7.0' AND %1.rele = 'b' AND %1.cust = 'dev' "
    "AND %1.cmod = 'dem' AND %1.cfrm = '1900m0001'";

// Takes the columns from the decode plan of the layout, so the direct read asks for what the plan
// names, in the plan's order.
QString columnList(const QString& alias, const QString& layout) {
    QStringList names;
    for (const PlanColumn& c : gZGLOB_DecodePlan(layout).columns) names << alias + ".\"" + c.name + "\"";
    return names.join(',');
}

}  // namespace

// The USING join pairs each field with its layout row by the whole key and sequ. addForm writes no
// qxlmd316 rows, but that query is still prepared and run with the others.
QStringList designLoadQueries() {
    const QString key = QString::fromLatin1(kFormKey);
    return {
        "SELECT " + columnList("g", "qxlmd315") + " FROM qxlmd315 g" + key.arg("g") + " ORDER BY g.grpi",
        "SELECT " + columnList("f", "qxlmd301") + "," + columnList("l", "qxlmd308") +
            " FROM qxlmd301 f JOIN qxlmd308 l USING (clan, cpac, vers, rele, cust, cmod, cfrm, sequ)" +
            key.arg("f") + " ORDER BY f.omod",
        "SELECT " + columnList("d", "qxlmd302") + " FROM qxlmd302 d" + key.arg("d"),
        "SELECT " + columnList("c", "qxlmd316") + " FROM qxlmd316 c" + key.arg("c"),
    };
}

// The statements live on the store's connection, which the reader does not own, so the reader must
// be destroyed before that connection closes.
DirectReader::DirectReader(devserver::Store& store, const QStringList& queries) {
    for (const QString& sql : queries) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(store.openedHandle(), text.constData(), int(text.size()), &statement,
                               nullptr) != SQLITE_OK) {
            // A failed prepare leaves a null statement, on which finalize does nothing. One
            // failure makes every later read return -1, even though the remaining queries are
            // still prepared.
            sqlite3_finalize(statement);
            ok_ = false;
            continue;
        }
        statements_.push_back(statement);
    }
}

DirectReader::~DirectReader() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
}

namespace {

using DirectValue = std::variant<std::monostate, qint64, double, std::string>;
using DirectRow = std::vector<DirectValue>;

// Copies the value out, because SQLite's text pointer lasts only until the statement moves on.
// Text and blobs both take the default branch, with their length in bytes, so embedded zeros are
// kept.
DirectValue columnValue(sqlite3_stmt* statement, int c) {
    switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(statement, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, c);
        case SQLITE_NULL:
            return std::monostate{};
        default:
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                               size_t(sqlite3_column_bytes(statement, c)));
    }
}

// Steps a statement to its end, every row kept; false when a step failed.
bool readRows(sqlite3_stmt* statement, std::vector<DirectRow>& rows) {
    const int columns = sqlite3_column_count(statement);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        DirectRow row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) row.push_back(columnValue(statement, c));
        rows.push_back(std::move(row));
    }
    // Step ends with SQLITE_DONE after the last row and with another code on an error; rows read
    // before the error stay in the list.
    return rc == SQLITE_DONE;
}

}  // namespace

// Can be called again and again: the reset rewinds each statement, and the rows are collected
// anew, so their allocation is part of the cost measured.
qint64 DirectReader::read() {
    if (!ok_) return -1;
    std::vector<DirectRow> rows;
    for (sqlite3_stmt* statement : statements_) {
        sqlite3_reset(statement);
        if (!readRows(statement, rows)) return -1;
    }
    qint64 values = 0;
    for (const DirectRow& row : rows) values += qint64(row.size());
    // Keeps the compiler from dropping the copies, whose contents are otherwise never looked at.
    benchmark::DoNotOptimize(rows.data());
    return values;
}

namespace {

// The bench form's key, as its rows hold it.
const char* const kKeyColumns[] = {"clan", "cpac", "vers", "rele", "cust", "cmod", "cfrm"};
// Runs parallel to kKeyColumns: entry i is bound to parameter i + 1. A change in the number of
// entries also changes the 7 in both loops below and the parameter numbers 8 and 9 used by
// DirectWriter::write.
const char* const kKeyValues[] = {"2", "tc", "7.0", "b", "dev", "dem", "1900m0001"};

void bindKey(sqlite3_stmt* statement) {
    // SQLITE_STATIC spares a copy; the literals live as long as the program.
    for (int i = 0; i < 7; ++i) sqlite3_bind_text(statement, i + 1, kKeyValues[i], -1, SQLITE_STATIC);
}

// Gives " WHERE t.clan=?1 AND t.cpac=?2" and so on to ?7, the numbers bindKey fills.
std::string keyWhere(const std::string& table) {
    std::string where;
    for (int i = 0; i < 7; ++i)
        where += std::string(i ? " AND " : " WHERE ") + table + "." + kKeyColumns[i] + "=?" +
                 std::to_string(i + 1);
    return where;
}

// Text is bound without a copy, so the value must stay unchanged until the statement has been
// stepped. An empty variant becomes NULL.
bool bindValue(sqlite3_stmt* statement, int i, const DirectValue& value) {
    if (const auto* n = std::get_if<qint64>(&value)) return sqlite3_bind_int64(statement, i, *n) == SQLITE_OK;
    if (const auto* d = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, i, *d) == SQLITE_OK;
    if (const auto* t = std::get_if<std::string>(&value))
        return sqlite3_bind_text(statement, i, t->data(), int(t->size()), SQLITE_STATIC) == SQLITE_OK;
    return sqlite3_bind_null(statement, i) == SQLITE_OK;
}

}  // namespace

// Entry c of a row belongs to entry c of columns, so a row is one longer than columns. The header
// only declares this type, which is why the constructor and destructor are defined after it.
struct DirectWriter::Table {
    std::string name;
    std::vector<std::string> columns;  // every column but the key and the sequence number
    std::vector<DirectRow> rows;       // those columns, then the sequence number
};

// When the open fails, tables_ stays empty, so rows gives 0 and write gives -1.
DirectWriter::DirectWriter(const QString& databasePath) {
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    sqlite3_busy_timeout(db_, devserver::kBusyTimeoutMs);
    // qxlmd301 has to stay first: write looks for the position column in tables_[0].
    for (const char* name : {"qxlmd301", "qxlmd302", "qxlmd308"}) {
        Table& table = tables_.emplace_back();
        table.name = name;
        sqlite3_stmt* columns = nullptr;
        const std::string info = "SELECT name FROM pragma_table_info('" + table.name + "') ORDER BY cid";
        if (sqlite3_prepare_v2(db_, info.c_str(), -1, &columns, nullptr) == SQLITE_OK)
            while (sqlite3_step(columns) == SQLITE_ROW) {
                const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
                // The key columns stay out because the UPDATE has them in its WHERE clause, and
                // sequ because the SELECT appends it last.
                if (column != "sequ" && std::find(std::begin(kKeyColumns), std::end(kKeyColumns), column) ==
                                            std::end(kKeyColumns))
                    table.columns.push_back(column);
            }
        sqlite3_finalize(columns);
        std::string select = "SELECT ";
        for (const std::string& column : table.columns) select += table.name + ".\"" + column + "\",";
        select += "sequ FROM " + table.name + keyWhere(table.name) + " ORDER BY sequ";
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db_, select.c_str(), -1, &rows, nullptr) == SQLITE_OK) {
            bindKey(rows);
            // A read that broke off keeps nothing, so no partly read table is written back.
            if (!readRows(rows, table.rows)) table.rows.clear();
        }
        sqlite3_finalize(rows);
    }
}

DirectWriter::~DirectWriter() {
    // The constructor and write finalize their own statements, so none keeps the connection from
    // closing. Closing a null handle does nothing.
    sqlite3_close(db_);
}

qint64 DirectWriter::rows() const {
    qint64 n = 0;
    for (const Table& table : tables_) n += qint64(table.rows.size());
    return n;
}

// Prepares one UPDATE per table and runs it for each kept row, all in one transaction; the first
// failure stops the loops and rolls back.
double DirectWriter::write() {
    if (tables_.empty() || rows() == 0) return -1;
    // A changed position in every field, as the store's change makes it: outside the clock.
    const std::vector<std::string>& fieldColumns = tables_[0].columns;
    const size_t xpos =
        size_t(std::find(fieldColumns.begin(), fieldColumns.end(), "xpos") - fieldColumns.begin());
    // The shift stays in the kept rows, so successive calls write different positions: 5 becomes
    // 6, then 7, and 79 goes back to 0. Values that are not integers are left as they are.
    for (DirectRow& row : tables_[0].rows)
        if (xpos < row.size())
            if (auto* x = std::get_if<qint64>(&row[xpos])) *x = (*x + 1) % 80;
    const qint64 start = nowNs();
    std::vector<sqlite3_stmt*> updates;
    bool ok = true;
    for (const Table& table : tables_) {
        std::string sql = "UPDATE " + table.name + " SET ";
        // Parameters 1 to 7 are the key and 8 is sequ, so column i is bound at i + 9: the first
        // column is ?9.
        for (size_t i = 0; i < table.columns.size(); ++i)
            sql += (i ? ",\"" : "\"") + table.columns[i] + "\"=?" + std::to_string(i + 9);
        sql += keyWhere(table.name) + " AND " + table.name + ".sequ=?8";
        sqlite3_stmt* update = nullptr;
        // ok stands last so that the prepare runs even after an earlier failure. A null statement
        // is pushed too, keeping updates aligned with tables_ by index.
        ok = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &update, nullptr) == SQLITE_OK && ok;
        updates.push_back(update);
    }
    // Takes the write lock at once, so waiting for another writer happens here, under the busy
    // timeout, and not at the first update.
    ok = ok && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (size_t t = 0; ok && t < tables_.size(); ++t)
        for (const DirectRow& row : tables_[t].rows) {
            sqlite3_stmt* update = updates[t];
            bindKey(update);
            ok = bindValue(update, 8, row.back());
            for (size_t c = 0; ok && c + 1 < row.size(); ++c) ok = bindValue(update, int(c + 9), row[c]);
            // An update that matches no row is still a success to SQLite, so the change count is
            // what shows a missing row.
            ok = ok && sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db_) == 1;
            // Needed before the next row, since SQLite refuses to bind to a statement that has
            // been stepped and not reset.
            sqlite3_reset(update);
            if (!ok) break;
        }
    // The trailing ok keeps a successful rollback from counting as a successful write.
    ok = sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    for (sqlite3_stmt* update : updates) sqlite3_finalize(update);
    const double ms = double(nowNs() - start) / 1e6;
    return ok ? ms : -1;
}

// On Linux the steady clock has one starting point for all processes, so times stamped in another
// process can be compared with these.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only names the file; its appearance is what between waits for.
FrameRecording::FrameRecording() : path_(dir_.filePath(QStringLiteral("frames.txt"))) {}

// Both ends of the span are included. After at most 500 waits of 10 ms, about 5 seconds, a file
// that cannot be opened gives an empty list.
QList<Exchange> FrameRecording::between(qint64 fromNs, qint64 toNs) const {
    QFile file(path_);
    // The relay writes its file once the editor has closed its side; give it a moment.
    for (int wait = 0; !file.exists() && wait < 500; ++wait) QThread::msleep(10);
    QList<Exchange> exchanges;
    if (!file.open(QIODevice::ReadOnly)) return exchanges;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Skips lines without exactly three parts, among them the empty piece after a final
        // newline. The order is request, reply, start.
        if (parts.size() != 3) continue;
        const Exchange e{parts[0].toLongLong(), parts[1].toLongLong(), parts[2].toLongLong()};
        if (e.startNs >= fromNs && e.startNs <= toNs) exchanges.append(e);
    }
    return exchanges;
}

std::unique_ptr<platform::AutomationObject> startServerProcess(const QString& database,
                                                               const FrameRecording* recording) {
    const QString bin = QCoreApplication::applicationDirPath();
    // The editor's own command line for it: no --headless, so that the server makes its application
    // as it does for a user.
    const QStringList server{bin + QStringLiteral("/calvoro-devserver"), QStringLiteral("--db"), database};
    // With a recording, the relay gets the output path first and then the server's whole command
    // line, program included; without one, the server is started directly with the same arguments.
    const platform::LaunchSpec launch =
        recording ? platform::LaunchSpec{bin + QStringLiteral("/calvoro-bench-relay"),
                                         QStringList{recording->path()} + server}
                  : platform::LaunchSpec{server.front(), server.mid(1)};
    return std::make_unique<platform::ProcessAutomationObject>(launch, QStringLiteral("Zarn.Application"));
}

qint32 RecordingObject::execute(const QString& library, const QString& callText) {
    // The return value is fetched right after the call, before another call can replace it.
    const qint32 result = inner_->execute(library, callText);
    calls.append({library, callText, result, inner_->returnValue()});
    return result;
}

namespace {

// A pipe may take fewer bytes than offered, so this goes on until all are written. An interrupted
// call is repeated; any other failure gives false.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// End of file also gives false, which is how the echo child learns that the parent has finished.
bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A message of the echo: four bytes of its length after them, four of the length of the answer
// wanted, then filler up to the recorded size.
bool sendEcho(int fd, std::vector<char>& buffer, quint32 total, quint32 answer) {
    // The two header numbers need 8 bytes, so shorter messages are raised to that. A total of 100
    // sends a body length of 96, the answer length and 92 bytes of filler. The buffer must hold at
    // least total bytes.
    total = std::max<quint32>(total, 8);
    const quint32 body = total - 4;
    std::memcpy(buffer.data(), &body, 4);
    std::memcpy(buffer.data() + 4, &answer, 4);
    return writeAll(fd, buffer.data(), total);
}

// The length of the message read, or -1.
qint64 receiveEcho(int fd, std::vector<char>& buffer) {
    // The length goes into its own variable and the body to the start of the buffer, so the wanted
    // answer length is then at offset 0. A body longer than the buffer is refused before it is
    // read.
    quint32 body = 0;
    if (!readAll(fd, reinterpret_cast<char*>(&body), 4) || body > buffer.size() ||
        !readAll(fd, buffer.data(), body))
        return -1;
    return qint64(body) + 4;
}

}  // namespace

std::vector<double> echoRuns(const QList<Exchange>& exchanges, int runs, qint64* bytesMoved) {
    // Starts at 8, the least message sendEcho writes, so the buffer is large enough even with no
    // exchanges.
    qint64 longest = 8;
    for (const Exchange& e : exchanges) longest = std::max({longest, e.request, e.reply});
    // Made before the child: the child only reads, writes and ends.
    std::vector<char> buffer(size_t(longest) + 8, 'x');
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0) return {};
    if (::pipe(fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return {};
    }
    // Each side closes the pipe ends it does not use. Otherwise the child would hold the writing
    // end of its own input open and never see end of file.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // Ends when the parent closes its side, and then exits with 0; _exit skips the exit
        // handlers and buffers inherited from the parent.
        while (receiveEcho(toChild[0], buffer) >= 0) {
            quint32 answer = 0;
            std::memcpy(&answer, buffer.data(), 4);
            if (!sendEcho(fromChild[1], buffer, answer, 0)) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // A failed fork gives -1: no run is made, only the pipes are closed, and the result is empty.
    bool ok = child > 0;
    std::vector<double> times;
    for (int run = 0; ok && run < runs; ++run) {
        qint64 moved = 0;
        const qint64 start = nowNs();
        for (const Exchange& e : exchanges) {
            // Strictly one message at a time: the child reads the whole request before it answers,
            // so messages larger than the pipe's capacity cannot block both sides.
            const qint64 back = sendEcho(toChild[1], buffer, quint32(e.request), quint32(e.reply))
                                    ? receiveEcho(fromChild[0], buffer)
                                    : -1;
            ok = back >= 0;
            if (!ok) break;
            // Counts what really went through: a request of 100 and a reply of 3 give 100 + 8 =
            // 108. The sum starts anew in each run, so bytesMoved gets that of the last one, not a
            // total.
            moved += std::max<qint64>(e.request, 8) + back;
        }
        times.push_back(double(nowNs() - start) / 1e6);
        if (bytesMoved) *bytesMoved = moved;
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    int status = 0;
    // Must follow the closing of the pipe, as the child waits for end of file before it exits.
    if (child > 0) ::waitpid(child, &status, 0);
    // One failed exchange or a bad exit discards all runs, including those already timed.
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? times : std::vector<double>{};
}

double echoFrames(const QList<Exchange>& exchanges, qint64* bytesMoved) {
    const std::vector<double> times = echoRuns(exchanges, 1, bytesMoved);
    return times.empty() ? -1 : times.front();
}

double leastEchoMs(const QList<Exchange>& exchanges, int runs) {
    const std::vector<double> times = echoRuns(exchanges, runs);
    return times.empty() ? -1 : *std::min_element(times.begin(), times.end());
}

// Needs at least one run. For an even number it takes the upper of the two middle times: the third
// of four.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const qint64 start = nowNs();
        work();
        times.push_back(double(nowNs() - start) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double leastMs(int runs, const std::function<void()>& work) {
    // A value below zero marks that nothing was timed yet, and is also the result for no runs.
    double least = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = medianMs(1, work);
        least = least < 0 ? ms : std::min(least, ms);
    }
    return least;
}

Pair interleaved(int rounds, const std::function<void()>& figure, const std::function<void()>& floor) {
    return interleavedMs(
        rounds, [&] { return medianMs(1, figure); }, [&] { return medianMs(1, floor); });
}

// Needs at least one round, as the minima are read from the lists. The median of the ratios is not
// the ratio of the medians: figures 10, 12, 30 over floors 5, 4, 10 give ratios 2, 3, 3 and so 3,
// while 12 / 5 is 2.4.
Pair interleavedMs(int rounds, const std::function<double()>& figure, const std::function<double()>& floor) {
    std::vector<double> figures;
    std::vector<double> floors;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        figures.push_back(figure());
        floors.push_back(floor());
        // A floor of 0 or -1 gives no ratio for its round; with no ratios at all the median is 0.
        if (floors.back() > 0) ratios.push_back(figures.back() / floors.back());
    }
    // Takes its list by value, so sorting leaves the caller's in the order of the rounds.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    return {median(figures), median(floors), *std::min_element(figures.begin(), figures.end()),
            *std::min_element(floors.begin(), floors.end()), median(ratios)};
}

void report(benchmark::State& state, const Pair& pair) {
    state.counters["figure_ms"] = pair.figureMs;
    state.counters["floor_ms"] = pair.floorMs;
    // The median of the per-round ratios, so it may differ from figure_ms divided by floor_ms.
    state.counters["x_floor"] = pair.ratio();
}

namespace {

std::map<QString, std::function<void(const QString&)>>& probes() {
    // Made at first use, so probes can be registered from static initialisers in other source
    // files, whatever their order.
    static std::map<QString, std::function<void(const QString&)>> registered;
    return registered;
}

// Reads the high-water mark of resident memory from Linux's process status, whose line has the
// form "VmHWM: 1234 kB"; -1 when it is not there.
double peakKiBOfThisProcess() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return -1;
}

}  // namespace

void addProbe(const QString& name, std::function<void(const QString& argument)> work) {
    // A second probe of the same name replaces the first.
    probes()[name] = std::move(work);
}

std::optional<int> runProbeOfEnvironment() {
    if (!qEnvironmentVariableIsSet("CALVORO_BENCH_PROBE")) return std::nullopt;
    const QString asked = qEnvironmentVariable("CALVORO_BENCH_PROBE");
    // Splits at the first colon only: "load:a:b" runs the probe load with the argument "a:b". An
    // unknown name gives status 2, which probePeakKiB turns into -1.
    const auto probe = probes().find(asked.section(QLatin1Char(':'), 0, 0));
    if (probe == probes().end()) return 2;
    probe->second(asked.section(QLatin1Char(':'), 1));
    // probePeakKiB searches the output for this prefix, so the two must change together. It is
    // printed after the work, when the peak includes it.
    std::printf("peak_kib %.0f\n", peakKiBOfThisProcess());
    return 0;
}

// Starts this same executable with the probe variable added to the current environment, and allows
// it five minutes. Other output lines of the probe are passed over.
double probePeakKiB(const QString& name, const QString& argument) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALVORO_BENCH_PROBE"), name + QLatin1Char(':') + argument);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("peak_kib ")) return line.mid(9).toDouble();
    return -1;
}

// The requested name is ignored; each call makes a new object on the same database.
std::unique_ptr<platform::AutomationObject> InProcessServers::create(const QString&) {
    return std::make_unique<devserver::InProcessAutomation>(database_, devserver::ServerOptions{});
}

}  // namespace bench
