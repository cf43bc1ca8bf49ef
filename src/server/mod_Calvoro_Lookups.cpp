// The batch scheme and the label look-ups of mod_Calvoro.
#include "server/mod_Calvoro_Lookups.h"

#include <QScopeGuard>
#include <limits>

#include "core/FixedText.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups_Batch.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"

namespace lookups {

namespace {

std::optional<DesignReadFailure> designReadFailure;
uint64_t designReadFailures = 0;

// The batches of a look-up, collected one after the other in the order of the entries.
class BatchCollector {
  public:
    // One batch: its request records, the entries they stand for, where its range began (right after
    // the last entry of the batch before), and the entries skipped since the batch before.
    struct Batch {
        QString text;
        QList<int32_t> entries;
        int32_t first = 0;
        QList<int32_t> skipped;
    };

    explicit BatchCollector(const BatchLookup& lookup)
        : lookup_(lookup), next_(lookup.first), rangeFirst_(lookup.first) {}

    // The next batch, up to the entry whose record no longer fits (that record begins the batch after);
    // nullopt when no entry is left. A batch may hold only skipped entries: the last one.
    std::optional<Batch> next() {
        Batch batch;
        batch.first = rangeFirst_;
        if (pending_) {
            batch.text = std::move(*pending_);
            batch.entries.append(pendingIndex_);
            pending_.reset();
        }
        for (; next_ <= lookup_.last; ++next_) {
            const int32_t i = next_;
            if (!lookup_.needs(i)) continue;
            std::optional<QString> record = lookup_.request(i);
            if (!record) {
                batch.skipped.append(i);
                continue;
            }
            if (!batch.entries.isEmpty() && batch.text.size() + record->size() > kHulmBufferLimit) {
                pending_ = std::move(record);
                pendingIndex_ = i;
                ++next_;
                break;
            }
            batch.text += *record;
            batch.entries.append(i);
        }
        if (batch.entries.isEmpty() && batch.skipped.isEmpty()) return std::nullopt;
        if (!batch.entries.isEmpty()) rangeFirst_ = batch.entries.last() + 1;
        return batch;
    }

  private:
    const BatchLookup& lookup_;
    int32_t next_;
    int32_t rangeFirst_;
    std::optional<QString> pending_;
    int32_t pendingIndex_ = 0;
};

}  // namespace

void runBatches(const BatchLookup& lookup) {
    BatchCollector batches(lookup);
    // A batch sent ahead and not asked for (a walk that ended the run) is dropped before anything else
    // is called.
    bool ahead = false;
    const auto dropAhead = qScopeGuard([&ahead] {
        if (ahead) gEXT_DropAhead();
    });
    // The batch after the one called, and its call text, are made before the call, so that it goes
    // ahead as soon as the call has succeeded.
    std::optional<BatchCollector::Batch> batch = batches.next();
    std::optional<BatchCollector::Batch> following;
    QString followingCall;
    const auto collectFollowing = [&] {
        following = batches.next();
        followingCall = following && !following->entries.isEmpty() && lookup.callText
                            ? lookup.callText(following->text)
                            : QString();
    };
    collectFollowing();
    while (batch) {
        // Logged where a walk over the entries one by one meets them: after the batch before is read.
        for (const int32_t i : std::as_const(batch->skipped))
            gGLOB_WriteLog(QStringLiteral("Look-up entry skipped, too long for set ") + lookup.set +
                           QStringLiteral(": ") + QString::number(i));
        if (batch->entries.isEmpty()) return;
        const QString sent = batch->text;
        const bool ok = lookup.send(batch->text);
        ahead = false;  // the call took the answer of a batch sent ahead
        if (!ok) {
            if (lookup.answer == Answer::Design) gCALV_MarkDesignReadFailed(lookup.functionName);
            if (lookup.failed) lookup.failed(sent);
            return;
        }
        if (!followingCall.isEmpty()) {
            gEXT_SendAhead(followingCall);
            ahead = true;
        }
        lookup.walk(batch->text, batch->entries, batch->first);
        batch = std::move(following);
        // While the server answers the batch sent ahead.
        collectFollowing();
    }
}

void walkRecords(const QString& reply, const QList<int32_t>& entries, int32_t recordLength,
                 const std::function<int32_t(int32_t index, const QString& record)>& decode) {
    int32_t position = 1;
    int32_t next = 1;
    for (const int32_t index : entries) {
        position += next - 1;
        next = std::max(decode(index, fixedtext::columns(reply, position, recordLength)), 1);
    }
}

bool UnfilledRecords::filled(QStringView answeredColumn, const QString& domain) {
    if (!answeredColumn.trimmed().isEmpty()) return true;
    if (first_.isEmpty()) first_ = domain;
    return false;
}

void UnfilledRecords::tell() const {
    if (first_.isEmpty()) return;
    gCALV_MarkDesignReadFailed(function_,
                               QStringLiteral("it answered without filling the record of domain ") + first_);
}

int32_t recordLength(const QString& set) {
    return gZGLOB_GetText(set, textkind::RecordLength).toInt();
}

int32_t width(const QString& layout, const char* column) {
    return gCALV_lDictFieldLength(layout, QLatin1String(column));
}

int16_t integerOf(QStringView text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return 0;
    return static_cast<int16_t>(value);
}

}  // namespace lookups

using namespace lookups;

namespace {

const QString kLabelSet = QStringLiteral("labelset");
const QString kGroupLabelSet = QStringLiteral("grouplabelset");
constexpr int kMaxWanted = 999;  // wanted lengths and heights travel as three digits

// The key of a label request: the form's package and the label code at their columns of a set, the
// widths looked up once.
class LabelKey {
  public:
    explicit LabelKey(const QString& set)
        : packageWidth_(width(set, "cpac")), codeWidth_(width(set, "clab")) {
        if (fixedtext::fitsWidth(gsPackage.size(), packageWidth_))
            package_ = fixedtext::padded(gsPackage, packageWidth_);
    }

    qsizetype size() const { return qsizetype(packageWidth_) + codeWidth_; }

    // Appends the key of a label; false, with nothing appended, when the package or the code is wider
    // than its column.
    bool append(QString& request, const QString& labelCode) const {
        if (!package_ || !fixedtext::fitsWidth(labelCode.size(), codeWidth_)) return false;
        request += *package_;
        fixedtext::appendPadded(request, labelCode, codeWidth_);
        return true;
    }

  private:
    int32_t packageWidth_;
    int32_t codeWidth_;
    std::optional<QString> package_;  // none when the form's package is wider than its column
};

std::optional<QString> labelKey(const QString& set, const QString& labelCode) {
    QString key;
    if (!LabelKey(set).append(key, labelCode)) return std::nullopt;
    return key;
}

// Label requests: the key, the wanted size as three digits each, blanks for the description. The
// widths and the package's column are looked up once for all the requests of a look-up.
class LabelRequests {
  public:
    std::optional<QString> operator()(const QString& labelCode, int wantedLength, int wantedHeight) const {
        if (wantedLength < 0 || wantedLength > kMaxWanted || wantedHeight < 0 || wantedHeight > kMaxWanted)
            return std::nullopt;
        prepare();
        QString request;
        request.reserve(key_->size() + 6 + descWidth_ + 1);
        if (!key_->append(request, labelCode)) return std::nullopt;
        appendThreeDigits(request, wantedLength);
        appendThreeDigits(request, wantedHeight);
        request.resize(request.size() + descWidth_ + 1, u' ');
        return request;
    }

  private:
    static void appendThreeDigits(QString& text, int n) {
        text += QChar(u'0' + n / 100);
        text += QChar(u'0' + n / 10 % 10);
        text += QChar(u'0' + n % 10);
    }

    // At the first request: a look-up that asks for nothing needs no layout.
    void prepare() const {
        if (key_) return;
        key_.emplace(kLabelSet);
        descWidth_ = width(kLabelSet, "desc");
    }

    mutable std::optional<LabelKey> key_;
    mutable int32_t descWidth_ = 0;
};

bool hasCode(const QString& labelCode) {
    return !labelCode.trimmed().isEmpty();
}

// ---- Table-field labels ----

bool tableFieldNeedsLabel(int32_t index) {
    const TableFieldDefinition& t = gaTableFields[size_t(index)];
    if (t.sRefTable.isEmpty() && t.bCombined) return false;
    return hasCode(t.sLabelCode) && t.sLabelDescSO.isEmpty();
}

void appendToPickerNode(const QString& nodeKey, const QString& description) {
    DesignTree* tree = gCALV_LookupBindings().tableFieldTree();
    if (tree == nullptr) return;
    const DesignNode node = tree->find(nodeKey);
    if (node) tree->setText(node, tree->text(node) + description.trimmed());
}

void mCALV_ParseTableFieldLabels(const QString& reply, const QList<int32_t>& entries) {
    SetRecord r(kLabelSet);
    const int leng = r.column("leng"), lhgt = r.column("lhgt"), desc = r.column("desc");
    walkRecords(reply, entries, recordLength(kLabelSet), [&](int32_t index, const QString& record) {
        TableFieldDefinition& t = gaTableFields[size_t(index)];
        const int32_t next = r.decode(record);
        t.iLabelLengthSO = integerOf(r.text(leng));
        t.iLabelHeightSO = integerOf(r.text(lhgt));
        t.sLabelDescSO = r.text(desc);
        if (t.sLabelDescSO.isEmpty()) {
            t.iLabelLengthSO = 0;
            t.iLabelHeightSO = 1;
        }
        appendToPickerNode(t.sNodeKey, t.sLabelDescSO);
        return next;
    });
}

// ---- Group labels ----

bool groupNeedsLabel(int32_t index) {
    const GroupDefinition& g = gaGroups[size_t(index)];
    return hasCode(g.sLabelCode) && g.sTabDesc.isEmpty();
}

void retextGroup(int32_t index) {
    const GroupDefinition& g = gaGroups[size_t(index)];
    if (g.sNodeKey.isEmpty() || g.Grpi == -1 || g.bVirtualGroup) return;
    DesignTree& tree = gDesignTree();
    const DesignNode node = tree.find(g.sNodeKey);
    if (node) tree.setText(node, gCALV_LookupBindings().groupNodeText(index));
}

void mCALV_ParseGroupLabels(const QString& reply, const QList<int32_t>& entries, int32_t firstIndex) {
    SetRecord r(kGroupLabelSet);
    const int tdsc = r.column("tdsc"), fdsc = r.column("fdsc");
    walkRecords(reply, entries, recordLength(kGroupLabelSet), [&](int32_t index, const QString& record) {
        GroupDefinition& g = gaGroups[size_t(index)];
        const int32_t next = r.decode(record);
        g.sTabDesc = r.text(tdsc);
        g.sFrameDesc = r.text(fdsc);
        return next;
    });
    // Every group of the batch's range up to its last record gets its text again, fetched now or not.
    for (int32_t index = firstIndex; index <= entries.last(); ++index) retextGroup(index);
}

// ---- Field labels ----

int wantedLengthMO(const FieldDefinition& f) {
    const int length = f.iLabelLengthMO;
    if ((length < f.iFieldLength && f.iLabelHeightMO < 2) || length == kMaxWanted) return f.iFieldLength;
    return length;
}

bool fieldNeedsLabel(int32_t index, bool singleOcc) {
    const FieldDefinition& f = gaFields[size_t(index)];
    if (!hasCode(f.sLabelCode)) return false;
    if (singleOcc) return f.sLabelDescSO.isEmpty() && f.iLabelLengthSO > 0;
    return f.sLabelDescMO.isEmpty() && f.iLabelLengthMO > 0;
}

std::optional<QString> fieldLabelRequest(const LabelRequests& labelRequest, int32_t index, bool singleOcc) {
    const FieldDefinition& f = gaFields[size_t(index)];
    if (singleOcc) return labelRequest(f.sLabelCode, f.iLabelLengthSO, f.iLabelHeightSO);
    return labelRequest(f.sLabelCode, wantedLengthMO(f), f.iLabelHeightMO);
}

void mCALV_ParseFieldLabels(const QString& reply, const QList<int32_t>& entries, bool singleOcc,
                            TextPool& texts) {
    SetRecord r(kLabelSet);
    const int desc = r.column("desc");
    walkRecords(reply, entries, recordLength(kLabelSet), [&](int32_t index, const QString& record) {
        FieldDefinition& f = gaFields[size_t(index)];
        const int32_t next = r.decode(record);
        (singleOcc ? f.sLabelDescSO : f.sLabelDescMO) = r.text(desc, texts);
        return next;
    });
}

int32_t lastIndexOf(std::size_t arraySize, int32_t count) {
    return std::min<int32_t>(count, int32_t(arraySize) - 1);
}

}  // namespace

const std::optional<DesignReadFailure>& gCALV_DesignReadFailure() {
    return lookups::designReadFailure;
}

// The first failure counts: it is the one that left the rest unasked.
void gCALV_MarkDesignReadFailed(const QString& function) {
    gCALV_MarkDesignReadFailed(function, gZINT_AnswerText(gZINT_LastAnswer()));
}

void gCALV_MarkDesignReadFailed(const QString& function, const QString& said) {
    gGLOB_WriteLog(QStringLiteral("A read whose answer goes into the design failed: ") + function +
                   QStringLiteral(", ") + said);
    if (!lookups::designReadFailure) lookups::designReadFailure = DesignReadFailure{function, said};
    ++lookups::designReadFailures;
}

uint64_t gCALV_DesignReadFailureCount() {
    return lookups::designReadFailures;
}

void gCALV_ClearDesignReadFailure() {
    lookups::designReadFailure.reset();
}

LookupBindings& gCALV_LookupBindings() {
    static LookupBindings bindings;
    return bindings;
}

void gCALV_FillTableFieldLabels(int16_t mode) {
    BatchLookup lookup(Answer::Text, QStringLiteral("get.label.set"));
    lookup.set = kLabelSet;
    lookup.last = lastIndexOf(gaTableFields.size(), giNrOfTableFields);
    lookup.needs = tableFieldNeedsLabel;
    lookup.request = [labelRequest = LabelRequests()](int32_t index) {
        return labelRequest(gaTableFields[size_t(index)].sLabelCode, 20, 1);
    };
    lookup.send = [mode](QString& batch) { return gEXT_GetLabelSet(mode, batch); };
    lookup.callText = [mode](const QString& batch) { return gEXT_LabelSetCall(mode, batch); };
    lookup.walk = [](const QString& reply, const QList<int32_t>& entries, int32_t) {
        mCALV_ParseTableFieldLabels(reply, entries);
    };
    runBatches(lookup);
}

void gCALV_FillGroupLabels() {
    BatchLookup lookup(Answer::Text, QStringLiteral("get.group.labels.set"));
    lookup.set = kGroupLabelSet;
    lookup.last = int32_t(gaGroups.size()) - 1;
    lookup.needs = groupNeedsLabel;
    lookup.request = [](int32_t index) -> std::optional<QString> {
        const std::optional<QString> key = labelKey(kGroupLabelSet, gaGroups[size_t(index)].sLabelCode);
        if (!key) return std::nullopt;
        return *key + fixedtext::blanks(2 * width(kGroupLabelSet, "tdsc") + 2);
    };
    lookup.send = gEXT_GetGroupLabelsSet;
    lookup.callText = gEXT_GroupLabelsSetCall;
    lookup.walk = mCALV_ParseGroupLabels;
    runBatches(lookup);
}

void gCALV_FillFieldLabels(int16_t mode, bool bSingleOcc) {
    BatchLookup lookup(Answer::Text, QStringLiteral("get.label.set"));
    lookup.set = kLabelSet;
    lookup.last = lastIndexOf(gaFields.size(), giNrOfFields);
    lookup.needs = [bSingleOcc](int32_t index) { return fieldNeedsLabel(index, bSingleOcc); };
    lookup.request = [bSingleOcc, labelRequest = LabelRequests()](int32_t index) {
        return fieldLabelRequest(labelRequest, index, bSingleOcc);
    };
    lookup.send = [mode](QString& batch) { return gEXT_GetLabelSet(mode, batch); };
    lookup.callText = [mode](const QString& batch) { return gEXT_LabelSetCall(mode, batch); };
    // Fields that show one label share its text.
    TextPool texts;
    lookup.walk = [bSingleOcc, &texts](const QString& reply, const QList<int32_t>& entries, int32_t) {
        mCALV_ParseFieldLabels(reply, entries, bSingleOcc, texts);
    };
    runBatches(lookup);
}
