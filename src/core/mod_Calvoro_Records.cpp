#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"

#include <QHash>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

bool gbOutOfResourcesShown = false;
bool gbShowTableFields = false;

namespace {

const QString kGroup = QStringLiteral("group");
const QString kField = QStringLiteral("field");
const QString kPicture = QStringLiteral("picture");
const QString kSpecificCommand = QStringLiteral("specificcommand");
const QString kOutOfResources = QStringLiteral("Out of resources, restart the Calvoro!");
const QString kAppTitle = QStringLiteral("Calvoro");
constexpr int kSlotListWidth = 18;
constexpr int32_t kPictureControl = 4;

QStringList& pendingDocuDeletes() {
    static QStringList names;
    return names;
}

bool isFieldKind(const QString& kind) {
    return kind == kField || kind == kPicture;
}

int32_t upperBound(const auto& array) {
    return static_cast<int32_t>(array.size()) - 1;
}

// A step of the warning sequence that fails (a window that is not there, a box that cannot be
// shown) must not keep the later steps from running.
void runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void disableMenuItem(RecordCommand name) {
    runStep([&] { gCALV_Bindings().disableMenuItem(name); });
}

void disableToolbarButton(RecordCommand key) {
    runStep([&] { gCALV_Bindings().disableToolbarButton(key); });
}

void showOutOfResources() {
    runStep([] { platform::dialogs().messageBox(kOutOfResources, platform::BoxStyle::OkOnly, kAppTitle); });
}

// What follows the box whenever slots run short: the flag, the table-field window, the commands that
// would create records.
void markOutOfResources() {
    gbOutOfResourcesShown = true;
    runStep([] {
        if (gbShowTableFields) gCALV_Bindings().closeTableFields();
    });
}

void warnGroupSlotsShort() {
    if (!gbOutOfResourcesShown) showOutOfResources();
    markOutOfResources();
    for (const RecordCommand id : {RecordCommand::mnuEInsertGroup, RecordCommand::mnuEInsertField,
                                   RecordCommand::mnuInsertPicture, RecordCommand::mnuOGenerateForm})
        disableMenuItem(id);
    for (const RecordCommand id :
         {RecordCommand::mnuEInsertGroup, RecordCommand::mnuEInsertField, RecordCommand::mnuInsertPicture})
        disableToolbarButton(id);
    disableMenuItem(RecordCommand::mnuOOneTableField);
}

void warnFieldSlotsShort() {
    showOutOfResources();
    markOutOfResources();
    disableMenuItem(RecordCommand::mnuEInsertField);
    disableMenuItem(RecordCommand::mnuOGenerateForm);
    disableToolbarButton(RecordCommand::mnuEInsertField);
    disableMenuItem(RecordCommand::mnuOOneTableField);
}

int32_t firstFreeSlot(const QString& kind, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i)
        if (mbSlotIsFree(i, kind)) return i;
    return -1;
}

int32_t findFreeGroupSlot() {
    const int32_t slot = firstFreeSlot(kGroup, 1, upperBound(gaGroups));
    if (slot < 0) return -1;
    int32_t used = 0;
    if (!gCALV_bGroupSlotsLeft(kGroup, used)) warnGroupSlotsShort();
    return slot;
}

int32_t findFreeFieldSlot(const QString& kind, int32_t from) {
    const int32_t slot = firstFreeSlot(kind, std::max(from, 1), upperBound(gaFields));
    if (slot < 0) return -1;
    FieldDefinition& f = gaFields[static_cast<size_t>(slot)];
    // A slot taken again may still have an extension record on the server from the field it held.
    f.bRemove302 = true;
    f.bTable302Loaded = true;
    f.bHas302Record = false;
    if (firstFreeSlot(kind, slot + 1, upperBound(gaFields)) < 0) warnFieldSlotsShort();
    return slot;
}

int32_t newGroupRecord(QString& key) {
    int32_t index = 0;
    if (key == QLatin1String("0")) {
        if (gaGroups.empty()) gGLOB_AddFreeGroupSlots(1);
    } else {
        index = gCALV_lFindFreeSlot(kGroup);
        if (index < 0) {
            if (gGLOB_AddFreeGroupSlots(1) != 1) {
                key.clear();
                return -1;
            }
            index = upperBound(gaGroups);
        }
    }
    key = QStringLiteral("g_%1").arg(index);
    gCALV_InitGroupRecord(index);
    gaGroups[static_cast<size_t>(index)].bChanged = true;
    return index;
}

// With no free field slot left at all (the warning came when the last one was handed out, and the
// picture and paste commands stay enabled), the array grows rather than being written past its end.
int32_t takeFieldSlot(const QString& kind) {
    const int32_t index = gCALV_lFindFreeSlot(kind);
    if (index >= 0) return index;
    if (gGLOB_AddFreeFieldSlots(kFieldSpareSlots) > 0) return gCALV_lFindFreeSlot(kind);
    warnFieldSlotsShort();
    return -1;
}

int32_t newFieldRecord(const QString& kind, QString& key) {
    const int32_t index = takeFieldSlot(kind);
    if (index < 0) {
        key.clear();
        return -1;
    }
    if (index > giNrOfFields) giNrOfFields = static_cast<int16_t>(index);
    const bool picture = kind == kPicture;
    key = (picture ? QStringLiteral("p_%1") : QStringLiteral("f_%1")).arg(index);
    if (picture)
        mInitPictureRecord(index);
    else
        gCALV_InitFieldRecord(index);
    FieldDefinition& f = gaFields[static_cast<size_t>(index)];
    f.bChanged = f.bChanged301 = f.bChanged308 = true;
    f.bChanged302 = false;
    return index;
}

// A new field or picture: the defaults of the member rows, its id, and the code of the field type
// "input".
void writeSharedFieldDefaults(FieldDefinition& f, int32_t index) {
    gCALV_SetNewRecordDefaults(f);
    const int32_t inputType = gCALV_lCodeOfName(gaFieldTypes, QStringLiteral("input"));
    f.lFieldId = static_cast<int16_t>(index);
    // A slot taken again holds what its last field left.
    f.nPendingDerivation = domain_derivation::kNone;
    f.lFieldType = std::in_range<uint8_t>(inputType) ? static_cast<uint8_t>(inputType) : 0;
}

bool fieldInUse(int32_t index) {
    const FieldDefinition* f = fieldAt(index);
    return f && index >= 1 && index <= giNrOfFields && f->lFieldId > 0;
}

bool sameName(const QString& a, const QString& b) {
    return a.trimmed() == b.trimmed();
}

void addPendingDocuDelete(const QString& name) {
    QStringList& pending = pendingDocuDeletes();
    for (const QString& p : pending)
        if (sameName(p, name)) return;
    pending.append(name);
}

}  // namespace

CalvoroBindings& gCALV_Bindings() {
    static CalvoroBindings bindings;
    return bindings;
}

void gCALV_ResetRecordState() {
    gbOutOfResourcesShown = false;
    gbShowTableFields = false;
    pendingDocuDeletes().clear();
    gCALV_Bindings() = CalvoroBindings{};
}

// ---- Node keys -------------------------------------------------------------------------------------

bool gCALV_bIsGroupKey(const QString& key) {
    return key.startsWith(QLatin1String("g_"));
}

bool gCALV_bIsFieldKey(const QString& key) {
    return key.startsWith(QLatin1String("f_")) || key.startsWith(QLatin1String("p_"));
}

QString gCALV_sFieldKey(int32_t fieldIndex) {
    const FieldDefinition* f = fieldAt(fieldIndex);
    const bool picture = f && f->lControl == kPictureControl;
    return (picture ? QStringLiteral("p_%1") : QStringLiteral("f_%1")).arg(fieldIndex);
}

int32_t gCALV_lIndexOfKey(const QString& key) {
    const QStringView digits = QStringView(key).mid(2);
    if (key.size() < 3 || digits.size() > 9) return -1;
    // Nine digits at most stay inside the range; read directly, as the tree's walks ask for every node.
    int32_t index = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        index = index * 10 + (c.unicode() - u'0');
    }
    return index;
}

// ---- Look-ups ----------------------------------------------------------------------------------------

std::optional<int32_t> gCALV_vFieldIndexOfOmod(int32_t omod) {
    if (omod == 0) return std::nullopt;
    // The order stands ascending but while it is being repaired: a halving search finds the entry in
    // an ordered list, and the walk below finds it in any other (a start-up of 30,000 fields asks
    // once per field).
    size_t low = 1;
    size_t high = gaFieldOrder.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (gaFieldOrder[middle].nOmod < omod)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < gaFieldOrder.size() && gaFieldOrder[low].nOmod == omod) return gaFieldOrder[low].lFieldId;
    for (size_t i = 1; i < gaFieldOrder.size(); ++i)
        if (gaFieldOrder[i].nOmod == omod) return gaFieldOrder[i].lFieldId;
    return std::nullopt;
}

int32_t gCALV_lCodeOfName(const std::vector<EnumValue>& enumeration, const QString& name) {
    for (size_t i = 1; i < enumeration.size(); ++i)
        if (enumeration[i].sName == name) return enumeration[i].lValue;
    return 1;
}

bool gCALV_bHasDomainOrIsPicture(int32_t fieldIndex) {
    const FieldDefinition* f = fieldAt(fieldIndex);
    return f && (!f->sDomainPackage.trimmed().isEmpty() || f->lControl == kPictureControl);
}

bool gCALV_bIsMainTableField(int32_t fieldIndex) {
    const FieldDefinition* f = fieldAt(fieldIndex);
    if (!f) return false;
    return gsTableName.trimmed().isEmpty() || f->sFieldName.startsWith(gsTableName);
}

bool gCALV_bTableFieldIsField(const QString& tableFieldKey, const QString& fieldKey) {
    const TableFieldDefinition* t = tableFieldAt(gCALV_lIndexOfKey(tableFieldKey));
    const FieldDefinition* f = fieldAt(gCALV_lIndexOfKey(fieldKey));
    return t && f && t->sTableName + QLatin1Char('.') + t->sFieldName == f->sFieldName;
}

bool gCALV_bFindInSlotList(const QString& text, const QString& list, int32_t count, int32_t& position) {
    for (int32_t n = 1; n <= count; ++n) {
        if (QStringView(list).mid(qsizetype(n - 1) * kSlotListWidth, kSlotListWidth).trimmed() == text) {
            position = n;
            return true;
        }
    }
    return false;
}

// ---- Creating and releasing records ------------------------------------------------------------------

bool mbSlotIsFree(int32_t index, const QString& kind) {
    if (kind == kGroup) {
        const GroupDefinition* g = groupAt(index);
        return g && g->Grpi == -1;
    }
    if (isFieldKind(kind)) {
        const FieldDefinition* f = fieldAt(index);
        return f && (f->lFieldId == -1 || index > giNrOfFields);
    }
    if (kind == kSpecificCommand) {
        const SpecificCommandDefinition* c = specificCommandAt(index);
        return c && c->nSpecificCommandId == -1;
    }
    return false;
}

bool gCALV_bGroupSlotsLeft(const QString& kind, int32_t& used) {
    if (kind != kGroup) return false;
    int32_t free = 0;
    int32_t inUse = 0;
    for (size_t i = 1; i < gaGroups.size(); ++i) {
        if (gaGroups[i].Grpi == -1)
            ++free;
        else if (!gaGroups[i].bVirtualGroup)
            ++inUse;
    }
    used = inUse;
    return inUse < free;
}

int32_t gCALV_lFindFreeSlot(const QString& kind, int32_t from) {
    if (kind == kGroup) return findFreeGroupSlot();
    if (isFieldKind(kind)) return findFreeFieldSlot(kind, from);
    return -1;
}

void gCALV_InitGroupRecord(int32_t index) {
    GroupDefinition* g = groupAt(index);
    if (!g) return;
    const bool oneView = gCALV_Bindings().isOneViewForm();
    gCALV_SetNewRecordDefaults(*g);
    // The group's number and its own default alignment follow from its slot; a form of one view
    // shows no group in multi-occurrence.
    g->Grpi = static_cast<int16_t>(index + 1);
    g->lAlignmentGroupId = static_cast<int16_t>(-index);
    g->bGroupInMultiOcc = !oneView;
}

void gCALV_InitFieldRecord(int32_t index) {
    FieldDefinition* f = fieldAt(index);
    if (!f) return;
    writeSharedFieldDefaults(*f, index);
}

void mInitPictureRecord(int32_t index) {
    FieldDefinition* f = fieldAt(index);
    if (!f) return;
    // A picture has its own control and width, and leaves the grid, the data alignment and the view
    // settings as its slot holds them.
    const FieldDefinition slot = *f;
    writeSharedFieldDefaults(*f, index);
    f->iFieldLength = 20;
    f->lControl = kPictureControl;
    f->bInGrid = slot.bInGrid;
    f->iDataAli = slot.iDataAli;
    f->bAutoEnable = slot.bAutoEnable;
    f->bIsViewField = slot.bIsViewField;
    f->bOccIndependentViewField = slot.bOccIndependentViewField;
}

int32_t gCALV_lNewRecord(const QString& kind, QString& key) {
    if (kind == kGroup) return newGroupRecord(key);
    if (isFieldKind(kind)) return newFieldRecord(kind, key);
    return 0;
}

void gCALV_ReleaseRecord(const QString& kind, int32_t index) {
    if (kind == kSpecificCommand) {
        if (index == upperBound(gaSpecificCommands) && index > 0) {
            gaSpecificCommands.pop_back();
            return;
        }
        if (SpecificCommandDefinition* c = specificCommandAt(index)) c->nSpecificCommandId = -1;
        return;
    }
    if (kind == kGroup) {
        GroupDefinition* g = groupAt(index);
        if (!g) return;
        g->Grpi = -1;
        g->lAlignmentGroupId = static_cast<int16_t>(-index);
        g->bChanged = false;
        return;
    }
    if (isFieldKind(kind)) mReleaseFieldRecord(index);
}

void mReleaseFieldRecord(int32_t index) {
    gCALV_ReleaseFieldRecords({index});
}

void gCALV_ReleaseFieldRecords(const std::vector<int32_t>& indices) {
    // The status belongs to the name: once a field of a name is released, every slot of that name
    // knows the status it had, and a later field of the name released with it has it too.
    QHash<QString, bool> statusOfName;
    for (const int32_t index : indices) {
        if (index < 1) continue;  // element 0 is the sentinel, never a field
        FieldDefinition* f = fieldAt(index);
        if (!f) continue;
        const QString name = f->sFieldName.trimmed();
        const auto known = statusOfName.constFind(name);
        if (known != statusOfName.constEnd() && index <= giNrOfFields) {
            f->bDocuChecked = true;
            f->bDocuAvailable = *known;
        }
        f->lFieldId = -1;
        f->bChanged = f->bChanged301 = f->bChanged302 = f->bChanged308 = false;
        f->nOmod = 0;
        f->bImmediateBehind = f->bSyncField = false;
        f->nDomainIndex = 0;

        if (!f->bDocuChecked) {
            f->bDocuAvailable = gCALV_Bindings().techDocExists(f->sFieldName);
            f->bDocuChecked = true;
        }
        if (known != statusOfName.constEnd()) continue;
        statusOfName.insert(name, f->bDocuAvailable);
        if (f->bDocuAvailable) addPendingDocuDelete(f->sFieldName);
    }
    if (statusOfName.isEmpty()) return;
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* other = fieldAt(i);
        if (!other) continue;
        const auto status = statusOfName.constFind(other->sFieldName.trimmed());
        if (status == statusOfName.constEnd()) continue;
        other->bDocuChecked = true;
        other->bDocuAvailable = *status;
    }
}

// ---- Documentation texts of released fields ----------------------------------------------------------

QStringList gCALV_DocuDeletesDue() {
    QStringList due;
    for (const QString& name : pendingDocuDeletes()) {
        bool carried = false;
        for (int32_t i = 1; i <= giNrOfFields && !carried; ++i)
            carried = fieldInUse(i) && sameName(gaFields[static_cast<size_t>(i)].sFieldName, name);
        if (!carried) due.append(name);
    }
    return due;
}

void gCALV_ClearDocuDeletes() {
    pendingDocuDeletes().clear();
}
