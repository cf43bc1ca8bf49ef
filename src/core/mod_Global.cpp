#include "core/mod_Global.h"

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "core/mod_Pointers.h"
#include "platform/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

std::vector<GroupDefinition> gaGroups;
std::vector<FieldDefinition> gaFields;
std::vector<DomainDefinition> gaDomains;
std::vector<SpecificCommandDefinition> gaSpecificCommands;
std::vector<FieldOrderEntry> gaFieldOrder;
std::vector<TableFieldDefinition> gaTableFields;
std::vector<IconFile> gaIconFiles;

int16_t giNrOfFields = 0;
int16_t giNrOfDomains = 0;
int16_t giDomainsUBound = 0;
int16_t giNrOfTableFields = 0;

namespace {

void markFreeGroup(GroupDefinition& g) {
    g.Grpi = -1;
}

void markFreeField(FieldDefinition& f) {
    f.lFieldId = -1;
}

GroupDefinition freeGroupSlot() {
    GroupDefinition g;
    markFreeGroup(g);
    return g;
}

FieldDefinition freeFieldSlot() {
    FieldDefinition f;
    markFreeField(f);
    return f;
}

SpecificCommandDefinition freeCommandSlot() {
    SpecificCommandDefinition c;
    c.nSpecificCommandId = -1;
    return c;
}

template <typename T>
T* checkedAt(std::vector<T>& array, qint64 index) {
    if (index < 0 || index >= static_cast<qint64>(array.size())) return nullptr;
    return &array[static_cast<size_t>(index)];
}

// The slots of a large form are made one after another in memory the array has not used before. Its
// pages are made ready a run at a time, ahead of the slots, in one request each, rather than one fault
// for every page as the slots reach it; the run ahead costs at most its own size of memory. The room is
// advised for huge pages once, which costs at most one partly used huge page at its end.
// [from, to) is where the new slots go; end is the end of the array's room.
void prepareSlotMemory(const void* base, const void* from, const void* to, const void* end) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kRun = 256 * 1024;
    static const void* readyBase = nullptr;
    static uintptr_t readyTo = 0;
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto need = reinterpret_cast<uintptr_t>(to);
    if (base == readyBase && need <= readyTo) return;
    auto start = reinterpret_cast<uintptr_t>(from);
    if (base == readyBase) start = std::max(start, readyTo);
    const uintptr_t first = start & ~(page - 1);
    const uintptr_t last =
        std::min((need + kRun) & ~(page - 1), reinterpret_cast<uintptr_t>(end) & ~(page - 1));
    if (base != readyBase) platform::adviseHugePages(base, end);
    readyBase = base;
    readyTo = last;
    // Only advice: where the system cannot, the pages come one fault at a time as before.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)base, (void)from, (void)to, (void)end;
#endif
}

// Slots are added a few at a time (a load adds 50 whenever a field id passes the end); the storage
// under them doubles, so that a form of n fields moves its records O(log n) times, not n / 50 times,
// and moves them rather than copying their texts. Each slot is made in its place and marked free.
template <typename T>
int appendUpTo(std::vector<T>& array, int count, int maxSize, void (*markFree)(T&)) {
    static_assert(std::is_nothrow_move_constructible_v<T>, "a growing array moves its records");
    const int room = maxSize - static_cast<int>(array.size());
    const int added = std::clamp(count, 0, std::max(room, 0));
    const size_t needed = array.size() + static_cast<size_t>(added);
    if (needed > array.capacity()) array.reserve(std::max(needed, array.capacity() * 2));
    if (added > 0)
        prepareSlotMemory(array.data(), array.data() + array.size(), array.data() + needed,
                          array.data() + array.capacity());
    for (int i = 0; i < added; ++i) markFree(array.emplace_back());
    return added;
}

}  // namespace

void gGLOB_InitGlobalArrays() {
    gaGroups.assign(1, freeGroupSlot());
    gaFields.assign(1, freeFieldSlot());
    giNrOfFields = 0;
    gaDomains.assign(1, DomainDefinition{});
    giDomainsUBound = 0;
    giNrOfDomains = 0;
    gaTableFields.assign(1, TableFieldDefinition{});
    giNrOfTableFields = 0;
    gaSpecificCommands.assign(1, freeCommandSlot());
    gaFieldOrder.assign(1, FieldOrderEntry{});
    gaIconFiles.assign(1, IconFile{});
}

void gGLOB_ResetCoreState() {
    gaGroups.clear();
    gaFields.clear();
    gaDomains.clear();
    gaSpecificCommands.clear();
    gaFieldOrder.clear();
    gaTableFields.clear();
    gaIconFiles.clear();
    giNrOfFields = giNrOfDomains = giDomainsUBound = giNrOfTableFields = 0;
    gGLOB_ResetRunState();
    gGLOB_ResetLog();
    gGLOB_SetMessageHandler({});
    // The units that keep run state of their own start afresh with the records.
    gGLOB_ResetMessageCache();
    gENUM_ResetEnums();
    gHELP_ResetHelp();
    gCALV_ResetRecordState();
    gCALV_ResetFieldOrderState();
    gPTR_ResetState();
}

int gGLOB_AddFreeGroupSlots(int count) {
    return appendUpTo(gaGroups, count, kMaxGroupSlots, markFreeGroup);
}

int gGLOB_AddFreeFieldSlots(int count) {
    return appendUpTo(gaFields, count, kMaxFieldSlots, markFreeField);
}

GroupDefinition* groupAt(qint64 index) {
    return checkedAt(gaGroups, index);
}
GroupDefinition* groupOfNumber(qint64 grpi) {
    return grpi < 1 ? nullptr : checkedAt(gaGroups, grpi - 1);
}
FieldDefinition* fieldAt(qint64 index) {
    return checkedAt(gaFields, index);
}
DomainDefinition* domainAt(qint64 index) {
    return checkedAt(gaDomains, index);
}
const DomainDefinition* domainGivingValuesAt(qint64 index) {
    const DomainDefinition* d = index > 0 ? domainAt(index) : nullptr;
    return d && d->bGivesValues ? d : nullptr;
}
bool fieldKeepsItsOwnValues(const FieldDefinition& field) {
    return !field.sDomainPackage.trimmed().isEmpty() && !domainGivingValuesAt(field.nDomainIndex);
}
SpecificCommandDefinition* specificCommandAt(qint64 index) {
    return checkedAt(gaSpecificCommands, index);
}
FieldOrderEntry* fieldOrderAt(qint64 index) {
    return checkedAt(gaFieldOrder, index);
}
TableFieldDefinition* tableFieldAt(qint64 index) {
    return checkedAt(gaTableFields, index);
}
IconFile* iconFileAt(qint64 index) {
    return checkedAt(gaIconFiles, index);
}

bool gGLOB_IsGroupIndex(qint64 index) {
    return groupAt(index) != nullptr;
}
bool gGLOB_IsFieldIndex(qint64 index) {
    return fieldAt(index) != nullptr;
}
bool gGLOB_IsDomainIndex(qint64 index) {
    return domainAt(index) != nullptr;
}
bool gGLOB_IsSpecificCommandIndex(qint64 index) {
    return specificCommandAt(index) != nullptr;
}
