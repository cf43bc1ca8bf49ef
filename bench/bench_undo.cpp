#include <benchmark/benchmark.h>

#include "BenchForm.h"
#include "core/mod_Global.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignInMemory.h"

// The save's undo on a form of 1,000 to 30,000 fields: the copy of the records that every save takes
// and lets go. The figure is the undo as a save that stored runs it, its copy's storage let go after
// the save; the floor is the same copy taken into storage kept from the save before, as the undo did
// before it let go. The difference is what keeping the storage saves per save; held_MB is what keeping
// it holds for the rest of the run.
namespace {

void buildForm(int fields) {
    gGLOB_ResetCoreState();
    gaGroups.clear();
    gaFields.assign(1, FieldDefinition{});
    gaSpecificCommands.assign(1, SpecificCommandDefinition{});
    gaFieldOrder.assign(1, FieldOrderEntry{});
    constexpr int kFieldsPerGroup = 20;
    for (int g = 0; g <= fields / kFieldsPerGroup; ++g) {
        GroupDefinition& group = gaGroups.emplace_back();
        group.Grpi = int16_t(g + 1);
        group.sNodeKey = "g_" + QString::number(g);
        group.sLabelCode = "qzgrp" + QString::number(g % 53);
    }
    for (int i = 1; i <= fields; ++i) {
        FieldDefinition& f = gaFields.emplace_back();
        f.lFieldId = int16_t(i);
        f.nOmod = int16_t(i);
        f.Grpi = int16_t(1 + i / kFieldsPerGroup);
        f.sFieldName = "tcdem001.f" + QString::number(i);
        f.sLabelCode = "qzlab" + QString::number(i % 97);
        f.sDomainPackage = "ts";
        f.sDomainCode = "dom" + QString::number(i % 31);
        f.sNodeKey = "f_" + QString::number(i);
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, i, 0});
        if (i % 10 == 0) {
            SpecificCommandDefinition& c = gaSpecificCommands.emplace_back();
            c.nSpecificCommandId = int16_t(gaSpecificCommands.size() - 1);
            c.lLinkId = int16_t(i);
        }
    }
    giNrOfFields = int16_t(fields);
}

constexpr unsigned kWhatASaveWrites = design_part::kRecords | design_part::kPending;

template <class T>
double bytesOf(const std::vector<T>& v) {
    return double(v.capacity() * sizeof(T));
}

void BM_SaveUndo(benchmark::State& state) {
    buildForm(int(state.range(0)));
    const auto letGo = [] { gDD_UndoUnlessStored([] { gDD_KeepStoredDesign(); }); };
    DesignInMemory kept;
    const auto keptStorage = [&kept] {
        kept.take<kWhatASaveWrites>();
        // The texts let go, the storage kept for the next save.
        kept.groups.clear();
        kept.fields.clear();
        kept.commands.clear();
        kept.order.clear();
    };
    for (auto _ : state) {
        letGo();
        benchmark::DoNotOptimize(gaFields.data());
    }
    state.counters["fields"] = double(state.range(0));
    keptStorage();
    state.counters["held_MB"] =
        (bytesOf(kept.groups) + bytesOf(kept.fields) + bytesOf(kept.commands) + bytesOf(kept.order)) / 1e6;
    bench::report(state, bench::interleaved(15, letGo, keptStorage));
}
BENCHMARK(BM_SaveUndo)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
