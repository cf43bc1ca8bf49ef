#include <benchmark/benchmark.h>

#include <QString>
#include <random>

#include "BenchForm.h"
#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "layout/mod_Alignment.h"

// The alignment over generated forms of 1,000, 10,000 and 30,000 fields: groups of 10 to 50 fields
// (one in five aligned equally, the rest by default, some with a box), each top field with up to
// five follow-ups, one field in ten immediately behind, a mix of check boxes, option sets, labels
// above and label-only fields. The aim is 10,000 fields under 100 ms, growing in proportion. The
// floor: every field of every group placed directly in one walk of the tree, each group's label
// column as wide as its widest label and each field on its own line behind it, written into a table
// of positions as large as the alignment's.
namespace {

struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
};

void placeDirectly(const DesignTree& tree, std::vector<Place>& places) {
    places.assign(gaFields.size(), Place{});
    const DesignNode root = tree.firstTopNode();
    int top = 0;
    for (int g = 0; g < tree.childCount(root); ++g) {
        const DesignNode group = tree.child(root, g);
        int labels = 0;
        std::vector<int> fields;
        const auto collect = [&](auto&& self, DesignNode node) -> void {
            for (int i = 0; i < tree.childCount(node); ++i) {
                const DesignNode child = tree.child(node, i);
                const int index = QStringView(tree.key(child)).mid(2).toInt();
                fields.push_back(index);
                labels = std::max<int>(labels, gaFields[size_t(index)].iLabelLengthSO);
                self(self, child);
            }
        };
        collect(collect, group);
        for (const int index : fields) {
            const FieldDefinition& f = gaFields[size_t(index)];
            const bool above = f.lLabelPosition == 2;
            places[size_t(index)] = {above ? 1 : labels + 2, top + (above ? 1 : 0), f.iFieldLength};
            top += above ? 2 : 1;
        }
    }
    benchmark::DoNotOptimize(places.data());
}


struct FormGenerator {
    DesignTree& tree;
    std::mt19937 random{20240611};
    int fieldCount = 0;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    DesignNode addGroup(DesignNode root) {
        const int index = int(gaGroups.size());
        GroupDefinition& g = gaGroups.emplace_back();
        g.Grpi = int16_t(index + 1);
        g.lGroupLevel = 1;
        g.lParentGroup = 1;
        g.iGroupWidth = 1;
        g.bShowGroupBox = pick(0, 2) == 0;
        g.lAlignmentGroupId = int16_t(pick(0, 4) == 0 ? 0 : -index);
        g.sNodeKey = "g_" + QString::number(index);
        return tree.add(root, TreeRelation::Child, g.sNodeKey, g.sNodeKey).node;
    }

    DesignNode addField(DesignNode parent, int16_t grpi, int16_t parentOmod) {
        const int index = int(gaFields.size());
        FieldDefinition& f = gaFields.emplace_back();
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(index);
        f.Grpi = grpi;
        f.lParentField = parentOmod;
        f.sLabelCode = "qzlab" + QString::number(index % 97);
        f.iLabelLengthSO = int16_t(pick(0, 20));
        f.iLabelHeightSO = 1;
        f.iFieldLength = int16_t(pick(1, 30));
        f.lLabelPosition = pick(0, 9) == 0 ? 2 : 1;
        f.bImmediateBehind = pick(0, 9) == 0;
        const int kind = pick(0, 19);
        f.lControl = kind == 0 ? 1 : kind == 1 ? 3 : 0;
        if (kind != 2) {
            f.sDomainPackage = "ts";
            f.sDomainCode = "dom";
            f.nDomainIndex = 1;
        }
        f.sNodeKey = "f_" + QString::number(index);
        gaFieldOrder.push_back(FieldOrderEntry{f.nOmod, index, 0});
        ++fieldCount;
        return tree.add(parent, TreeRelation::Child, f.sNodeKey, f.sNodeKey).node;
    }

    void addChain(DesignNode groupNode, int16_t grpi, int target) {
        const DesignNode top = addField(groupNode, grpi, 0);
        FieldDefinition& head = gaFields.back();
        if (gaGroups[std::size_t(grpi - 1)].lFirstField == 0)
            gaGroups[std::size_t(grpi - 1)].lFirstField = head.nOmod;
        const int16_t headOmod = head.nOmod;
        const int followUps = std::min(pick(0, 5), target - fieldCount);
        for (int i = 0; i < followUps; ++i) {
            addField(top, grpi, headOmod);
            if (i == 0) gaFields[std::size_t(headOmod)].lChildField = gaFields.back().nOmod;
        }
    }

    void build(int target) {
        gaGroups.resize(1);
        gaGroups[0].Grpi = 1;
        gaGroups[0].iGroupWidth = 1;
        gaFields.resize(1);
        gaFieldOrder.resize(1);
        gaDomains.resize(2);
        gaDomains[1].sDomain = "tsdom";
        gaDomains[1].lDataType = 6;
        gaDomains[1].nNrOfConstants = 3;
        giNrOfDomains = 1;
        const DesignNode root = tree.add({}, TreeRelation::Child, "g_0", "form").node;
        while (fieldCount < target) {
            const DesignNode group = addGroup(root);
            const int16_t grpi = gaGroups.back().Grpi;
            const int size = pick(10, 50);
            for (int i = 0; i < size && fieldCount < target;) {
                const int before = fieldCount;
                addChain(group, grpi, target);
                i += fieldCount - before;
            }
        }
        giNrOfFields = int16_t(gaFields.size() - 1);
    }
};

void BM_AlignForm(benchmark::State& state) {
    gGLOB_ResetCoreState();
    gALIGN_ResetState();
    DesignTree tree;
    FormGenerator generator{tree};
    generator.build(int(state.range(0)));
    for (auto _ : state) {
        mALIGN_PlaceFields(tree);
        benchmark::DoNotOptimize(gaAlignment.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["fields"] = double(generator.fieldCount);
    std::vector<Place> places;
    bench::report(state, bench::interleaved(
                             5, [&] { mALIGN_PlaceFields(tree); }, [&] { placeDirectly(tree, places); }));
}
BENCHMARK(BM_AlignForm)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

