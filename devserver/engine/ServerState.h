#pragma once
#include <QSet>
#include <QString>
#include <array>
#include <memory>

#include "engine/Batch.h"
#include "engine/DatabaseEpoch.h"
#include "engine/Faults.h"
#include "engine/Journal.h"
#include "engine/Query.h"
#include "engine/Sessions.h"

namespace devserver {

class Store;
struct LookupMemo;

struct ServerOptions {
    bool testMode = false;  // the control library answers only in a test run, and calls are journaled
    bool headless = true;   // sessions answer from their script instead of showing windows
    qint64 journalCapBytes = Journal::kDefaultCapBytes;
    // False stands for an application server that keeps no form stamps: it has no get.form.stamp.
    bool keepsStamps = true;
};

// Everything the handlers of the server functions reach beyond their own arguments. The query
// engine, the batch engine and the sessions keep their state here as they arrive.
struct ServerState {
    ServerState(Store& store, const ServerOptions& options)
        : store(store),
          database(store),
          options(options),
          journal(options.testMode, options.journalCapBytes),
          transaction(store) {}
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    Store& store;
    // The epochs that every cache below is read in; it outlives them and the transaction's rollback.
    DatabaseWatch database;
    const ServerOptions options;
    Journal journal;
    FaultTable faults;
    SessionScript sessions;
    std::array<qint32, 2> numericSettings{0, 0};
    QueryState queries;
    Transaction transaction;  // destroyed before the store: an open transaction is rolled back
    // The batch engine's table writers with their prepared statements, made on first use and again in
    // a new epoch.
    std::shared_ptr<BatchWriters> batchWriters;
    // Where get.picture writes the icon files it hands out (empty: the tmp folder beside the
    // server's own folder, which is the editor's base folder), and the files it wrote there, the
    // only ones remove.file.from.server will delete.
    QString pictureDir;
    QSet<QString> servedPictures;
    // What the set look-ups have read, in one epoch; made on first use and again in a new epoch.
    std::shared_ptr<LookupMemo> lookupMemo;
};

}  // namespace devserver
