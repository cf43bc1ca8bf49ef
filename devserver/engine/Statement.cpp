/*
 * Carries one prepared SQLite statement from its making or reuse, through binding and stepping,
 * back to the store. The constructor takes an idle statement with the same SQL text or prepares a
 * new one, and lets the store get ready before a statement that writes. Columns may be read only
 * after a step that returned true, and once stepping has begun, new values can be bound only after
 * reset or rewind. Failures of SQLite while preparing, binding or stepping are thrown as
 * StoreError.
 */
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "engine/Store.h"
#include "engine/StoreDetail.h"

namespace devserver {

Statement::Statement(Store& store, const QString& sql) : mStore(store), mSql(sql) {
    mStmt = store.takeStatement(sql);
    if (!mStmt) prepare();
    // A reading statement stops here, because beforeWrite can turn the call's read transaction
    // into a write one, which takes the write lock.
    if (sqlite3_stmt_readonly(mStmt)) return;
    // A write may open the database again, which it does only with nothing of it in use: the statement
    // is prepared anew on the connection that takes the write.
    const bool mayReopen = !store.readOnlyCause().isEmpty();
    if (mayReopen) {
        sqlite3_finalize(mStmt);
        mStmt = nullptr;
    }
    try {
        store.beforeWrite();
    } catch (const StoreError&) {
        // The destructor does not run for an object whose constructor throws, so the statement is
        // finalized here. Where it was already finalized above, the pointer is null and the call
        // does nothing.
        sqlite3_finalize(mStmt);
        mStmt = nullptr;
        throw;
    }
    if (mayReopen) prepare();
}

void Statement::prepare() {
    const QByteArray utf8 = mSql.toUtf8();
    if (sqlite3_prepare_v2(mStore.openedHandle(), utf8.constData(), static_cast<int>(utf8.size()), &mStmt,
                           nullptr) != SQLITE_OK)
        raise(QStringLiteral("prepare"));
    // A COMMIT or SAVEPOINT run from here would change the transaction without the store's own
    // record of it following, so such a statement is refused before it can be stepped or kept.
    if (detail::controlsTransaction(sqlite3_sql(mStmt))) {
        sqlite3_finalize(mStmt);
        mStmt = nullptr;
        throw detail::transactionOutsideTheStore(mSql);
    }
}

Statement::~Statement() {
    if (!mStmt) return;
    // Reset, it holds no lock and no value of this use.
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
    // The store owns the statement from here on: it keeps it under its SQL text, or finalizes it
    // when it has one for that text or enough idle ones already.
    mStore.keepStatement(mSql, mStmt);
}

// SQLite's message and code belong to the latest call on the connection, so this must follow the
// failed call directly.
void Statement::raise(const QString& what) const {
    throw StoreError(QStringLiteral("%1: %2").arg(what, mStore.lastError()), mStore.errorCode());
}

Statement& Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(mStmt, position);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(mStmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(mStmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this block ends;
            // the text below is copied for the same reason.
            rc = sqlite3_bind_blob64(mStmt, position, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(mStmt, position);
                break;
            }
            const QString text = value.toString();
            // The length is in bytes, two for each UTF-16 unit: "abc" is passed as 6.
            rc = sqlite3_bind_text16(mStmt, position, text.utf16(), static_cast<int>(text.size() * 2),
                                     SQLITE_TRANSIENT);
        }
    }
    if (rc != SQLITE_OK) raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

// A text beyond ASCII is not copied: SQLite reads it from the caller's memory, which must stay
// unchanged until the statement has finished with it or the position is bound anew.
Statement& Statement::bindText(int position, QStringView text) {
    // Checked before SQLite could refuse it, because the position is used as an index into
    // mTextBytes first.
    if (position < 1 || position > sqlite3_bind_parameter_count(mStmt))
        raise(QStringLiteral("bind %1").arg(position));
    // The rooms are made at once for every position: a room that moved would leave SQLite reading
    // where a text no longer is.
    if (mTextBytes.empty()) mTextBytes.resize(size_t(sqlite3_bind_parameter_count(mStmt)));
    std::string& bytes = mTextBytes[size_t(position - 1)];
    bytes.resize(size_t(text.size()));
    qsizetype i = 0;
    // Copies up to the first character outside ASCII. "abc" is copied whole and bound as 3 bytes;
    // "añb" stops at i = 1 and is bound as 6 bytes of UTF-16.
    for (; i < text.size() && text[i].unicode() < 0x80; ++i) bytes[size_t(i)] = char(text[i].unicode());
    // std::string ends in a NUL of its own, so that an empty text is bound as a text.
    int rc = SQLITE_OK;
    if (i == text.size()) {
        rc = sqlite3_bind_text(mStmt, position, bytes.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
        rc = sqlite3_bind_text16(mStmt, position, text.utf16(), static_cast<int>(text.size() * 2),
                                 SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindInteger(int position, qint64 value) {
    if (sqlite3_bind_int64(mStmt, position, value) != SQLITE_OK)
        raise(QStringLiteral("bind %1").arg(position));
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise(QStringLiteral("step"));
}

void Statement::reset() {
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
}

// Keeps the bound values, unlike reset, so the same query can run again without binding.
void Statement::rewind() {
    sqlite3_reset(mStmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(mStmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const {
    return sqlite3_column_type(mStmt, column) == SQLITE_INTEGER;
}

QString Statement::text(int column) const {
    // The text is fetched before its size, so that the size is that of the UTF-16 form just made.
    const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(mStmt, column));
    const int bytes = sqlite3_column_bytes16(mStmt, column);
    return chars ? QString::fromUtf16(chars, bytes / 2) : QString();
}

void Statement::readText(int column, QString& into) const {
    if (sqlite3_column_type(mStmt, column) == SQLITE_INTEGER) {
        // 24 characters are enough: the longest 64-bit integer takes 20 with its minus sign.
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<long long>(sqlite3_column_int64(mStmt, column)));
        into = QLatin1StringView(digits.data(), end.ptr);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    const int size = sqlite3_column_bytes(mStmt, column);
    if (!bytes) {
        // Empties the caller's string, which may still hold the text of an earlier row.
        into.resize(0);
        return;
    }
    // ASCII bytes mean the same in Latin-1, so they need no UTF-8 decoding. Otherwise text()
    // fetches the value as UTF-16, after which bytes may no longer be valid and is not used again.
    if (std::all_of(bytes, bytes + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        into = QLatin1StringView(bytes, size);
    else
        into = text(column);
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(mStmt, column);
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(mStmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant::fromValue(integer(column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(mStmt, column);
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(mStmt, column));
            // QByteArray copies the bytes, so the value outlives the next step, which ends
            // SQLite's own.
            return QByteArray(bytes, sqlite3_column_bytes(mStmt, column));
        }
        default:
            return text(column);
    }
}

}  // namespace devserver
