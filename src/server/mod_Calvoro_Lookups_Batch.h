#pragma once
// The batch scheme shared by the look-ups of mod_Calvoro (not part of the unit's interface).
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace lookups {

// One batched look-up over the entries first..last of an array.
struct BatchLookup {
    QString set;  // the record set, named in the log
    int32_t first = 1;
    int32_t last = 0;
    // The entry still needs the look-up.
    std::function<bool(int32_t index)> needs;
    // The entry's request record; nullopt when it does not fit its fixed width (the entry is skipped).
    std::function<std::optional<QString>(int32_t index)> request;
    // The set function: the batch goes in, the reply comes back in its place. False: the call failed.
    std::function<bool(QString& batch)> send;
    // Reads the reply: entries are the indexes whose records the batch holds, in order; firstIndex is
    // where the batch's range began (right after the previous batch's last entry).
    std::function<void(const QString& reply, const QList<int32_t>& entries, int32_t firstIndex)> walk;
    // Told of a failed set call with the batch as it was sent; the batches after it are not sent.
    std::function<void(const QString& batch)> failed;
};

// Collects the entries that need the look-up into batches and sends each. A record joins the batch
// as long as the batch stays within the buffer limit; a record longer than the limit goes alone.
void runBatches(const BatchLookup& lookup);

// Walks records that follow each other without gaps: each is read from its start for recordLength
// characters, and decode gives the position within it just behind its last column.
void walkRecords(const QString& reply, const QList<int32_t>& entries, int32_t recordLength,
                 const std::function<int32_t(int32_t index, const QString& record)>& decode);

// R of a set: its record length as the text service gives it.
int32_t recordLength(const QString& set);
// W of a column of a layout.
int32_t width(const QString& layout, const char* column);
// A whole number read from a decoded column; 0 when it is none or outside the 16-bit range.
int16_t integerOf(const QString& text);

}  // namespace lookups
