/*
 * Turns journal entries into JSON and back, and keeps the list of them within a byte cap. The
 * three factories build every entry, also when fromJson reads one, so fields foreign to an
 * operation keep their defaults. Journal::append does the size accounting, while toText and
 * fromText wrap the per-entry conversions in one array.
 */
#include "engine/Journal.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace devserver {

namespace {

const QString kOp = QStringLiteral("op");
const QString kExecute = QStringLiteral("execute");
const QString kSet = QStringLiteral("set");
const QString kQuit = QStringLiteral("quit");

}  // namespace

JournalEntry JournalEntry::execute(const QString& library, const QString& callText, qint32 zarnError,
                                   const QString& returnValue, const QString& returnCall) {
    // The operation is not assigned because a new entry already starts as Op::Execute.
    JournalEntry entry;
    entry.library = library;
    entry.callText = callText;
    entry.zarnError = zarnError;
    entry.returnValue = returnValue;
    entry.returnCall = returnCall;
    return entry;
}

JournalEntry JournalEntry::set(qint32 setting, qint32 value) {
    JournalEntry entry;
    entry.op = Op::Set;
    entry.setting = setting;
    entry.value = value;
    return entry;
}

JournalEntry JournalEntry::quit() {
    JournalEntry entry;
    entry.op = Op::Quit;
    return entry;
}

QJsonObject JournalEntry::toJson() const {
    switch (op) {
        case Op::Set:
            return {{kOp, kSet}, {"setting", setting}, {"value", value}};
        case Op::Quit:
            return {{kOp, kQuit}};
        case Op::Execute:
            break;
    }
    return {{kOp, kExecute},          {"library", library},         {"call", callText},
            {"zarnError", zarnError}, {"returnValue", returnValue}, {"returnCall", returnCall}};
}

std::optional<JournalEntry> JournalEntry::fromJson(const QJsonObject& object) {
    // A missing or non-string "op" reads as an empty text and so ends in nullopt; other missing
    // fields become empty texts or 0.
    const QString op = object.value(kOp).toString();
    if (op == kQuit) return quit();
    if (op == kSet) return set(object.value("setting").toInt(), object.value("value").toInt());
    if (op != kExecute) return std::nullopt;
    return execute(object.value("library").toString(), object.value("call").toString(),
                   object.value("zarnError").toInt(), object.value("returnValue").toString(),
                   object.value("returnCall").toString());
}

namespace {

qint64 sizeOf(const JournalEntry& entry) {
    const qsizetype characters =
        entry.library.size() + entry.callText.size() + entry.returnValue.size() + entry.returnCall.size();
    // The struct itself counts too, so entries without text still use up the cap; ten characters
    // add 20 bytes to it.
    return qint64(characters) * qint64(sizeof(QChar)) + qint64(sizeof(JournalEntry));
}

}  // namespace

void Journal::append(const JournalEntry& entry) {
    if (!mOn) return;
    const qint64 size = sizeOf(entry);
    // An entry larger than the whole cap is not kept at all.
    if (size > mCapBytes) return;
    // With a cap of 1000, 900 bytes held and 200 to add, a front entry of 300 goes, leaving 800.
    // Subtracting the same sizeOf that was added keeps mBytes exact.
    while (!mEntries.isEmpty() && mBytes + size > mCapBytes) {
        mBytes -= sizeOf(mEntries.front());
        mEntries.removeFirst();
    }
    mEntries.append(entry);
    mBytes += size;
}

QString Journal::toText() const {
    QJsonArray array;
    for (const JournalEntry& entry : mEntries) array.append(entry.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QList<JournalEntry>> Journal::fromText(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) return std::nullopt;
    QList<JournalEntry> entries;
    for (const QJsonValue& value : document.array()) {
        // An element that is no object becomes an empty one, has no "op" and rejects the whole
        // text; an empty array gives an empty list.
        const auto entry = JournalEntry::fromJson(value.toObject());
        if (!entry) return std::nullopt;
        entries.append(*entry);
    }
    return entries;
}

}  // namespace devserver
