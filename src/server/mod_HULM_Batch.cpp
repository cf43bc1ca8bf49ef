// The mutation batch: records of inserts, updates and deletes of the design tables, each with its
// kind, its lengths in the characters the server receives, and the object set of its table.
#include "core/mod_Global_Log.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Services.h"
#include "server/mod_DesignDefinitions_Pairs.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_HULM.h"

QString gsHulmSet;
QString gsKeyPrefix;
int32_t giKeyPrefixLen = 0;

namespace {

// Lengths and object sets travel as three digits.
constexpr int32_t kFieldLimit = 999;
// What the kind, the two lengths and the object set add to a record.
constexpr int32_t kRecordHead = 10;

// The characters the server receives of a text: each pair of adjacent double quotes, taken from the
// left without overlap, arrives as one. open tells whether the text ends in a quote left unpaired.
int32_t serverLength(QStringView text, bool* open = nullptr) {
    int32_t pairs = 0;
    bool unpaired = false;
    const char16_t* at = text.utf16();
    const char16_t* end = at + text.size();
    while (at != end) {
        unpaired = false;
        if (*at++ != u'"') continue;
        if (at == end || *at != u'"') {
            unpaired = true;
            continue;
        }
        ++pairs;
        ++at;  // the search goes on behind the pair
    }
    if (open) *open = unpaired;
    return int32_t(text.size()) - pairs;
}

// The key prefix's length as the server receives it, counted once per batch run.
int32_t miPrefixServerLength = 0;
bool mbPrefixEndsOpen = false;

// The length of a text that begins with the key prefix, from the length of what follows the prefix:
// the pairs of the two parts are those of the whole, unless a quote the prefix leaves unpaired meets
// one at the start of the rest.
int32_t lengthBehindPrefix(QStringView rest, int32_t restLength) {
    if (mbPrefixEndsOpen && rest.startsWith(u'"')) return serverLength(gsKeyPrefix + rest.toString());
    return miPrefixServerLength + restLength;
}

void appendThreeDigits(QString& out, int32_t value) {
    if (value < 0 || value > kFieldLimit) {
        out += QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
        return;
    }
    const char digits[3] = {char('0' + value / 100 % 10), char('0' + value / 10 % 10),
                            char('0' + value % 10)};
    out += QLatin1String(digits, 3);
}

bool beginsWithPrefix(QStringView text) {
    return giKeyPrefixLen > 0 && text.startsWith(gsKeyPrefix);
}

QStringView afterPrefix(QStringView text) {
    return text.mid(giKeyPrefixLen);
}

// The batch must have its header before the first record of a run; a later empty batch is the
// continuation after an intermediate send and stays without one.
void ensureStarted() {
    if (giKeyPrefixLen == 0) gHULM_InitBatch();
}

// Sends the batch first when the record would take its wrapped length past the limit; the batch then
// goes on without a header. The record's share is what it adds to the batch: its head and its payload,
// which leaves out the key prefix where the kind carries it. False only when a send was made and failed.
bool sendWhenFull(QStringView payload) {
    const int32_t share = kRecordHead + int32_t(payload.size());
    const int32_t wrapped = int32_t(gsHulmSet.size()) + 2;
    if (wrapped + share <= kHulmBufferLimit) return true;
    const bool sent = gEXT_ExecuteHulmSet(gsHulmSet, kHulmIntermediate);
    gsHulmSet.clear();
    return sent;
}

bool refuseTooLarge() {
    platform::dialogs().messageBox(QStringLiteral("Hulm parameter too large"), platform::BoxStyle::OkOnly,
                                   QStringLiteral("Calvoro"));
    return false;
}

// An object set outside 1..999 cannot be carried by the record (0 is what a failed open returns).
bool validObjectSet(int32_t objectSet) {
    if (objectSet >= 1 && objectSet <= kHulmLargestObjectSet) return true;
    gGLOB_WriteLog(QStringLiteral("Hulm record refused: object set ") + QString::number(objectSet));
    return false;
}

// The batch is one text that grows record by record: room for a whole send is made once.
void append(char16_t kind, int32_t firstLength, int32_t secondLength, int32_t objectSet,
            QStringView payload) {
    if (gsHulmSet.capacity() < kHulmBufferLimit) gsHulmSet.reserve(kHulmBufferLimit);
    gsHulmSet += QChar(kind);
    appendThreeDigits(gsHulmSet, firstLength);
    appendThreeDigits(gsHulmSet, secondLength);
    appendThreeDigits(gsHulmSet, objectSet);
    gsHulmSet += payload;
}

// A record's or key's length as the server receives it, whole and behind the key prefix (the same
// where it does not begin with the prefix).
struct Lengths {
    int32_t whole;
    int32_t rest;
};
Lengths lengthsOf(QStringView text, bool withPrefix) {
    if (!withPrefix) {
        const int32_t length = serverLength(text);
        return {length, length};
    }
    const QStringView rest = afterPrefix(text);
    const int32_t restLength = serverLength(rest);
    return {lengthBehindPrefix(rest, restLength), restLength};
}

bool send(int16_t flag) {
    ensureStarted();
    const bool sent = gEXT_ExecuteHulmSet(gsHulmSet, flag);
    gHULM_InitBatch();
    return sent;
}

}  // namespace

void gHULM_InitBatch() {
    // The prefix is the form identity's, as it stands now (gDD_BuildKeyPrefix keeps it while that
    // stays): one kept from a batch of another identity would store every record under the wrong key.
    const QString prefix = gDD_BuildKeyPrefix();
    if (giKeyPrefixLen == 0 || prefix != gsKeyPrefix) {
        gsKeyPrefix = prefix;
        giKeyPrefixLen = int32_t(gsKeyPrefix.size());
        miPrefixServerLength = serverLength(gsKeyPrefix, &mbPrefixEndsOpen);
    }
    gsHulmSet.clear();
    append(u'f', miPrefixServerLength, 0, 0, gsKeyPrefix);
}

bool gHULM_AddUpdate(int32_t objectSet, const QString& key, const QString& record) {
    ensureStarted();
    if (!validObjectSet(objectSet)) return false;
    const bool withPrefix = beginsWithPrefix(record);
    const bool withKey = record.startsWith(key);
    // A record that does not begin with its key goes behind it: the only case that needs a new text.
    const QString keyAndRecord = withKey ? QString() : key + record;
    const QStringView payload =
        withKey ? (withPrefix ? afterPrefix(record) : QStringView(record)) : QStringView(keyAndRecord);
    const bool sent = sendWhenFull(payload);
    const bool keyWithPrefix = beginsWithPrefix(key);
    const Lengths keyLengths = lengthsOf(key, keyWithPrefix);
    const Lengths recordLengths = lengthsOf(record, withPrefix);
    if (record.size() >= kHulmRecordLimit || keyLengths.whole > kFieldLimit ||
        recordLengths.whole > kFieldLimit)
        return refuseTooLarge();
    if (withKey && withPrefix) {
        // A key shorter than the prefix leaves nothing behind it.
        const int32_t keyRest = keyWithPrefix ? keyLengths.rest : serverLength(afterPrefix(key));
        append(u'V', keyRest, recordLengths.rest, objectSet, payload);
    } else if (withKey) {
        append(u'v', keyLengths.whole, recordLengths.whole, objectSet, payload);
    } else {
        append(u'u', keyLengths.whole, recordLengths.whole, objectSet, payload);
    }
    return sent;
}

bool gHULM_AddInsert(int32_t objectSet, const QString& record) {
    ensureStarted();
    if (!validObjectSet(objectSet)) return false;
    const bool withPrefix = beginsWithPrefix(record);
    const QStringView payload = withPrefix ? afterPrefix(record) : QStringView(record);
    const bool sent = sendWhenFull(payload);
    const Lengths lengths = lengthsOf(record, withPrefix);
    if (record.size() >= kHulmRecordLimit || lengths.whole > kFieldLimit) return refuseTooLarge();
    append(withPrefix ? u'I' : u'i', lengths.rest, 0, objectSet, payload);
    return sent;
}

bool gHULM_AddDelete(int32_t objectSet, const QString& key) {
    ensureStarted();
    if (!validObjectSet(objectSet)) return false;
    const bool withPrefix = beginsWithPrefix(key);
    const QStringView payload = withPrefix ? afterPrefix(key) : QStringView(key);
    const bool sent = sendWhenFull(payload);
    // A key past the three-digit length field would shift every later record of the batch.
    const int32_t length = serverLength(payload);
    if (length > kFieldLimit) return refuseTooLarge();
    append(withPrefix ? u'D' : u'd', length, 0, objectSet, payload);
    return sent;
}

int32_t gHULM_FlushBatch() {
    return send(kHulmIntermediate) ? 0 : 1;
}

int32_t gHULM_CommitBatch() {
    return send(kHulmCommit) ? 0 : 1;
}

void gHULM_ResetState() {
    gsHulmSet.clear();
    gsKeyPrefix.clear();
    giKeyPrefixLen = 0;
    miPrefixServerLength = 0;
    mbPrefixEndsOpen = false;
    glQueryObjectSet = 0;
    gsLastQuery.clear();
    gvCallResult = QVariant();
}
