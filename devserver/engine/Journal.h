#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

// One thing the client asked of the server: an executed call with what it answered, a write of one
// of the two numeric settings, or the quit.
struct JournalEntry {
    enum class Op { Execute, Set, Quit };

    Op op = Op::Execute;
    QString library;
    QString callText;
    qint32 zarnError = 0;
    QString returnValue;
    QString returnCall;
    qint32 setting = 0;  // Set: 1 or 2
    qint32 value = 0;    // Set: the value written

    bool operator==(const JournalEntry&) const = default;

    static JournalEntry execute(const QString& library, const QString& callText, qint32 zarnError,
                                const QString& returnValue, const QString& returnCall);
    static JournalEntry set(qint32 setting, qint32 value);
    static JournalEntry quit();

    // {"op":"execute","library","call","zarnError","returnValue","returnCall"},
    // {"op":"set","setting","value"} or {"op":"quit"}.
    QJsonObject toJson() const;
    static std::optional<JournalEntry> fromJson(const QJsonObject& object);
};

// The calls of a server started for tests, newest last. It holds at most its cap in bytes of text:
// when an entry would take it past the cap, the oldest entries make room, so that a long run keeps
// what happened last within bounded memory. A journal that is off keeps nothing.
class Journal {
  public:
    static constexpr qint64 kDefaultCapBytes = 16 * 1024 * 1024;

    explicit Journal(bool on = true, qint64 capBytes = kDefaultCapBytes) : mOn(on), mCapBytes(capBytes) {}
    void append(const JournalEntry& entry);
    void reset() {
        mEntries.clear();
        mBytes = 0;
    }
    const QList<JournalEntry>& entries() const { return mEntries; }
    bool isOn() const { return mOn; }
    qint64 bytes() const { return mBytes; }

    // The journal as the control library hands it out: a JSON array of the entries' objects.
    QString toText() const;
    // Reads that text back; nullopt when it is not such an array.
    static std::optional<QList<JournalEntry>> fromText(const QString& text);

  private:
    bool mOn;
    qint64 mCapBytes;
    qint64 mBytes = 0;
    QList<JournalEntry> mEntries;
};

}  // namespace devserver
