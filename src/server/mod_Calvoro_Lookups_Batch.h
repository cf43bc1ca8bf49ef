#pragma once
// The batch scheme shared by the look-ups of mod_Calvoro (not part of the unit's interface).
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/mod_Global_TextPool.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

namespace lookups {

// What a look-up's answer becomes. A text (a label's description) only shows: one the server could
// not send is shown by its code. The table-field data, the domains and the constants of enumerations
// go into the design (its fields take their formats and lengths from them), so a failed call of such a
// look-up leaves the design unread: runBatches marks it (gCALV_DesignReadFailure).
enum class Answer { Text, Design };

// One batched look-up over the entries first..last of an array.
struct BatchLookup {
    // Every look-up says what its answer becomes, and which server function it calls.
    BatchLookup(Answer kind, QString function) : answer(kind), functionName(std::move(function)) {}
    Answer answer;
    QString functionName;
    QString set;  // the record set, named in the log
    int32_t first = 1;
    int32_t last = 0;
    // The entry still needs the look-up.
    std::function<bool(int32_t index)> needs;
    // The entry's request record; nullopt when it does not fit its fixed width (the entry is skipped).
    std::function<std::optional<QString>(int32_t index)> request;
    // The set function: the batch goes in, the reply comes back in its place. False: the call failed.
    std::function<bool(QString& batch)> send;
    // The call text that send makes of a batch, given only for a set function that reads and changes
    // nothing on the server: each batch after the first is then handed to the server ahead, to be answered
    // while the editor walks the reply before it, and send takes that answer.
    std::function<QString(const QString& batch)> callText;
    // Reads the reply: entries are the indexes whose records the batch holds, in order; firstIndex is
    // where the batch's range began (right after the previous batch's last entry).
    std::function<void(const QString& reply, const QList<int32_t>& entries, int32_t firstIndex)> walk;
    // Told of a failed set call with the batch as it was sent; the batches after it are not sent.
    std::function<void(const QString& batch)> failed;
};

// Collects the entries that need the look-up into batches and sends each. A record joins the batch
// as long as the batch stays within the buffer limit; a record longer than the limit goes alone. Each
// batch is collected before the batch before it is called, and with callText it is sent ahead as soon
// as that call has succeeded, before its reply is walked: whether an entry needs the look-up, and its
// request, never depend on the walk of an earlier batch.
void runBatches(const BatchLookup& lookup);

// A set call that answered 0 but left records as its request had them sent no answer for them. Such a
// record is told by a column that every answer fills (a domain's data type, an enumeration's yes value)
// standing blank. Nothing of it is taken: its entry stays unread, and the call counts as one that failed
// (gCALV_MarkDesignReadFailed), told once, by the first such record.
class UnfilledRecords {
  public:
    explicit UnfilledRecords(QString function) : function_(std::move(function)) {}
    // Whether the answer filled the record of the domain named, read from its column that every answer
    // fills; a record left unfilled is noted.
    bool filled(QStringView answeredColumn, const QString& domain);
    // Marks the call as failed when the answer left a record unfilled.
    void tell() const;

  private:
    QString function_;
    QString first_;  // the domain of the first record left unfilled
};

// Walks records that follow each other without gaps: each is read from its start for recordLength
// characters, and decode gives the position within it just behind its last column.
void walkRecords(const QString& reply, const QList<int32_t>& entries, int32_t recordLength,
                 const std::function<int32_t(int32_t index, const QString& record)>& decode);

// One record of a record set decoded at once on its layout's plan: the columns are read by index, and
// each column's start comes from the plan, never from a walk over the columns before it. The columns
// are views into the record: it must outlive their reading.
class SetRecord {
  public:
    explicit SetRecord(const QString& set) : plan_(gZGLOB_DecodePlan(set)) {}
    // The index of a column of the set (a fault of the caller when the set has none).
    int column(std::string_view name) const { return plan_.requireColumn(name); }
    // Decodes the record that begins at the first character of record; the position behind it.
    int32_t decode(const QString& record) {
        int32_t next = 1;
        gZGLOB_DecodeViewsAt(plan_, record, next, values_);
        return next;
    }
    int32_t decode(QString&&) = delete;  // the columns would outlive their record
    // A column of the record last decoded; Empty reads as the empty text.
    QString text(int column) const {
        const ColumnView& value = values_.at(column);
        return value.empty ? QStringLiteral("") : value.value();
    }
    // The same, as the copy that the pool holds of equal texts: a set that answers many entries repeats
    // its texts (a label, a domain) from entry to entry.
    QString text(int column, TextPool& pool) const {
        const ColumnView& value = values_.at(column);
        if (value.empty || value.quoted()) {
            QString copy = text(column);
            pool.share(copy);
            return copy;
        }
        return pool.share(value.text);
    }
    // A column's characters, for a number read in place.
    QStringView view(int column) const { return values_.at(column).text; }

  private:
    const DecodePlan& plan_;
    RecordViews values_;
};

// R of a set: its record length as the text service gives it.
int32_t recordLength(const QString& set);
// W of a column of a layout.
int32_t width(const QString& layout, const char* column);
// A whole number read from a decoded column; 0 when it is none or outside the 16-bit range.
int16_t integerOf(QStringView text);

}  // namespace lookups
