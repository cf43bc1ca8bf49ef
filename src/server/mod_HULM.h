#pragma once
// The server's query interface and its transaction batch. Design tables are read through object
// sets and queries fetched in blocks of fixed-width records; every change goes back as a record of
// one mutation batch, sent in parts inside one open transaction and committed at the end.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

// --- Query layer ---------------------------------------------------------------------------

// Every exchange of records with the server stays within this many characters.
constexpr int32_t kHulmBufferLimit = 4050;

// Fetch modes of am_query_fetch.
constexpr int32_t kFetchFirst = 1;
constexpr int32_t kFetchNext = 2;
// The fetch answer of a query text the server could not read.
constexpr int32_t kQuerySyntaxError = -302;

// The object set every query of the editor runs on (opened at start-up on qxlmd301).
extern int32_t glQueryObjectSet;
// The call text of the last query definition, shown when the server cannot read it.
extern QString gsLastQuery;
// The return value of the last call of the query layer.
extern QVariant gvCallResult;

int32_t gHULM_OpenObjectSet(const QString& table);
// The same, as the start-up's first call of the query layer (gZINT_FirstCall): a server error, or an
// answer that is no object set (no whole number above 0: "1x" is none), ends the run.
[[nodiscard]] int32_t gHULM_OpenObjectSetAtStart(const QString& table);
int32_t gHULM_CloseObjectSet(int32_t objectSet);
// The query id, above 0 for a query the server accepted; 0 when the call failed.
int32_t gHULM_DefineFullQuery(int32_t objectSet, const QString& fields, const QString& tables,
                              const QString& where, const QString& order);
// buffer goes into the call as it is (already a literal) and receives the fetched records. Returns the
// number of records, a negative error value (shown in a box), or 0 when the call failed.
int32_t gHULM_QueryFetch(int32_t objectSet, int32_t queryId, int32_t mode, int32_t rows, int32_t fifth,
                         QString& buffer);
int32_t gHULM_QueryClose(int32_t objectSet, int32_t queryId);
// Cancels everything of the open transaction; a fresh batch is started whatever the answer.
int32_t gHULM_AbortTransaction();

// Values inside a query condition: each between single quotes, a single quote inside written twice,
// joined by ",". A value can then never end its literal early and change the condition.
QString gHULM_QueryValues(const QStringList& values);

// Receives one fetched block: the records back to back, and how many there are. Returns false to stop
// the fetch (the query is still closed).
using FetchBlockHandler = std::function<bool(const QString& records, int32_t count)>;

// How a fetch ended.
enum class FetchEnd {
    Complete,    // every block was fetched and handled
    Stopped,     // the handler stopped it
    NotDefined,  // the server answered the query's definition with no query id
    Failed,      // a call failed (an error, or an answer of another shape than its call's) or the server
                 // refused a block; its message box has been shown
    NoAnswer,    // a fetch answered with more records than the block asked, or with none at first and rows
                 // when asked again: its rows are not handled, and no box has told it
};
struct FetchResult {
    int32_t queryId = 0;  // 0 or below: nothing was fetched or closed
    FetchEnd end = FetchEnd::NotDefined;
    // Unless Complete or Stopped: the call that ended the fetch, and what the server answered to it and
    // where ("it returned x while reading qxlmd315"), for the caller's box.
    QString call;
    QString said;
};

// What the handler of a block does. Only a handler that calls the server for nothing lets the next
// block go to the server ahead, while it reads the block before: a call it made meanwhile would drop
// that block's answer (a call sent ahead answers only while nothing came between), and the fetch, sent
// again, would read the block after it. Such a handler shows a status text through a StatusLine made
// before the fetch, which has its text already.
enum class BlockReader {
    CallsTheServer,  // the blocks are fetched one after the other
    ReadsOnly,       // the next block is fetched while this one is read
};

// The fetch protocol: defines the query on glQueryObjectSet, fetches it in blocks of as many whole
// records of recordLength characters as fit in the buffer limit (first block, then next blocks while a
// block comes back full), hands each block to handle, and closes the query once it was defined. A
// handler declared ReadsOnly that calls the server all the same fails the fetch, with its rows cut
// short, instead of skipping a block unseen. Each fetch must answer a count of the block asked (a
// whole number up to the rows asked, or a negative error): any other answer is none. A first block of
// no records, from which a reader would conclude that the table holds none, is asked for once more:
// when it then comes with records, the first answer was none, and nothing of either is handled.
FetchResult gHULM_FetchAll(int32_t recordLength, const QString& fields, const QString& tables,
                           const QString& where, const QString& order, const FetchBlockHandler& handle,
                           BlockReader reader = BlockReader::CallsTheServer);
// Records per block for a record length (at least one).
int32_t gHULM_RecordsPerBlock(int32_t recordLength);

// --- Mutation batch ------------------------------------------------------------------------

// A record of this many characters or more is refused.
constexpr int32_t kHulmRecordLimit = 1000;
// The object sets a record can carry (in three digits); 0 is what a failed open returns.
constexpr int32_t kHulmLargestObjectSet = 999;

extern QString gsHulmSet;
extern QString gsKeyPrefix;
extern int32_t giKeyPrefixLen;  // 0: the prefix is not built yet

// Starts a new batch holding the header record; builds the key prefix on its first call.
void gHULM_InitBatch();
// The add operations send the batch first when the record would take it past the limit. False when
// that send failed, when the record (or key) is too large for a batch record, or when the object set
// is not a number the batch can carry: the caller's store then fails and aborts.
bool gHULM_AddUpdate(int32_t objectSet, const QString& key, const QString& record);
bool gHULM_AddInsert(int32_t objectSet, const QString& record);
bool gHULM_AddDelete(int32_t objectSet, const QString& key);
// Sends the batch inside the open transaction (flush) or as its commit; 0 when the server took it,
// 1 when not. Both start a fresh batch.
int32_t gHULM_FlushBatch();
int32_t gHULM_CommitBatch();

// Back to the state of a fresh run (tests).
void gHULM_ResetState();
