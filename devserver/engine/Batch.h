#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <variant>

#include "engine/Store.h"

// The mutation batch of execute.hulm.set, as the server receives it (one level of quoting already
// removed): records back to back, each a kind letter, two three-digit lengths, a three-digit object set
// and its payload. The lengths count the characters received. "f" sets the key prefix of the open
// transaction, which the upper-case kinds put in front of their payload.
namespace devserver {

struct ServerState;

enum class BatchOperation { Insert, Update, Delete };

// One name/value pair of a record text or key: a text value or a whole number.
struct BatchPair {
    QString name;
    std::variant<QString, qint64> value;
};

struct BatchRecord {
    BatchOperation operation = BatchOperation::Insert;
    qint32 objectSet = 0;
    QList<BatchPair> key;     // updates and deletes
    QList<BatchPair> values;  // inserts and updates
};

struct BatchParse {
    std::optional<QList<BatchRecord>> records;
    QString error;
};

// Reads a batch. keyPrefix is the prefix of the open transaction; an "f" record replaces it.
BatchParse parseBatch(const QString& batch, QString& keyPrefix);

// The pairs of a record text: "name", value { ", " "name", value }.
std::optional<QList<BatchPair>> parsePairs(QStringView text);

// Answers of execute.hulm.set (its return value); 0 is applied.
enum BatchAnswer : qint32 {
    kBatchApplied = 0,
    kBatchMalformed = 1,            // the batch text does not read
    kBatchUnknownSet = 2,           // an object set that is not open
    kBatchBadColumn = 3,            // a column the table lacks, a value of the wrong kind or too wide
    kBatchRowMissing = 4,           // an update of a row that does not exist
    kBatchRowRefused = 5,           // the table refused the row (a second row with one key, a trigger)
    kBatchBadFlag = 6,              // a flag other than 0 and 1
    kBatchPartialKey = 7,           // an update or delete whose key leaves out a column of the primary key
    kBatchFormStoredElsewhere = 8,  // the form's stamp is not the one the batch expects (kFormStampTable)
    // The database could not take the batch; nothing of it is stored, and the editor can store the same
    // batch again once the cause is mended.
    kBatchReadOnlyFile = 9,       // the database file cannot be written
    kBatchReadOnlyFolder = 10,    // the folder of the database file cannot be written (its journal)
    kBatchNoSpace = 11,           // the disk or the database is full
    kBatchLocked = 12,            // another program held the database locked for longer than the wait
    kBatchTableLacksColumn = 13,  // the table lacks a column the dictionary lists, or the table is missing
    kBatchValueRefused = 14,      // a check of the table refused a value (CHECK, NOT NULL)
    kBatchStoreFailed = 15,       // any other failure of the database
    kBatchStampAtLimit = 16,      // the form's stamp would pass kMaxFormStamp (core/FormStamp.h)
};

// The answer of a batch that the database failed, and the server error number of any other call.
qint32 batchAnswerOf(StoreFailure failure);
qint32 serverErrorOf(StoreFailure failure);

// What a database lacking a table or column lacks, for the editor's box: "table.column", or "table"
// when the table itself is missing; empty when the failure names neither. SQLite names a missing
// column without its table: the table is the one whose dictionary rows list the column while the table
// lacks it. The answer of such a batch, and the return value of such a failed call, carry it: a batch
// answers kBatchTableLacksColumn followed by a blank and the name.
QString missingNameOf(Store& store, const StoreError& error);

// What the editor's box names for a batch that the database failed: what it lacks (missingNameOf), the
// folder it cannot write in or whose disk is full, or the files it cannot write (the file itself, its
// log, its index; several as textlist::ofFiles writes them, so that no name can change their number);
// empty for any other failure. Such a batch answers its number followed by a blank and this text, which
// may hold blanks.
QString failureSubjectOf(Store& store, const StoreError& error);

// One row per stored form: its stamp, which every store of the form moves on by one. An editor learns
// the stamp with the form (get.form.stamp) and puts a record of this table first in the batch that
// stores the form: an update from the stamp it loaded to the next one, or an insert of stamp 1 where it
// loaded none. The stamp belongs to the row's key, so the update finds no row and the insert meets the
// form's one row once another editor has stored the form since: the batch is then refused with
// kBatchFormStoredElsewhere and stores nothing. Nothing here is held while a form is open, so an editor
// that ends without saving, or crashes, leaves nothing that stands in the next one's way.
inline const QString kFormStampTable = QStringLiteral("zzstm001");

// The table writers of one connection (Batch.cpp), kept between calls.
class BatchWriters;

// The one open transaction of a connection. Writes join it; it ends by a commit or a rollback, and a
// connection that goes away with it open leaves the database as it was before it.
class Transaction {
  public:
    explicit Transaction(Store& store) : mStore(store) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Begins the transaction (BEGIN IMMEDIATE) unless one is open.
    void join();
    void commit();
    void rollback();
    bool isOpen() const;

    QString keyPrefix;  // of the batch sends of this transaction

  private:
    Store& mStore;
};

// Applies a batch inside the open transaction (and commits it when commit is set). A batch that fails
// leaves none of its own records behind; what earlier sends wrote stays open for an abort.
// subject, when given, names what the failure of the database is about (see failureSubjectOf).
qint32 applyBatch(ServerState& server, const QString& batch, bool commit, QString* subject = nullptr);

}  // namespace devserver
