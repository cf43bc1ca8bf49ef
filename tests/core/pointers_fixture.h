#pragma once
// Small design fixtures: a tree described as nested nodes, with the records its keys name.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <vector>

#include "core/DesignTree.h"
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "support/FakePlatform.h"
#include "support/RecordHooks.h"

namespace fixture {

struct Node {
    QString key;
    int omod = 0;     // fields: the order number the record starts with
    int control = 5;  // fields: lControl (1 check box, 3 option set, 4 picture, 5 label only)
    std::vector<Node> kids;
};

inline Node G(int index, std::vector<Node> kids = {}) {
    return {QStringLiteral("g_%1").arg(index), 0, 0, std::move(kids)};
}
inline Node F(int index, int omod, std::vector<Node> kids = {}, int control = 5) {
    return {QStringLiteral("f_%1").arg(index), omod, control, std::move(kids)};
}
inline Node P(int index, int omod) {
    return {QStringLiteral("p_%1").arg(index), omod, 4, {}};
}
// A field whose control is a check box (1) or an option set (3).
inline Node C(int index, int omod, int control = 1) {
    return F(index, omod, {}, control);
}

inline void gather(const Node& n, int& maxGroup, int& maxField) {
    const int index = gCALV_lIndexOfKey(n.key);
    if (gCALV_bIsGroupKey(n.key)) maxGroup = std::max(maxGroup, index);
    if (gCALV_bIsFieldKey(n.key)) maxField = std::max(maxField, index);
    for (const Node& k : n.kids) gather(k, maxGroup, maxField);
}

inline void addRecords(const Node& n) {
    const int index = gCALV_lIndexOfKey(n.key);
    if (gCALV_bIsGroupKey(n.key)) {
        GroupDefinition& g = gaGroups[size_t(index)];
        g.Grpi = int16_t(index + 1);
        g.sNodeKey = n.key;
        g.lAlignmentGroupId = int16_t(-index);
        g.iNrOfSubGroups = int16_t(std::count_if(n.kids.begin(), n.kids.end(),
                                                 [](const Node& k) { return gCALV_bIsGroupKey(k.key); }));
        g.sFrameDesc = QStringLiteral(" group %1 ").arg(index);
    } else {
        FieldDefinition& f = gaFields[size_t(index)];
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(n.omod);
        f.lControl = n.control;
        f.sNodeKey = n.key;
        f.sFieldName = QStringLiteral("fld%1 ").arg(index);
    }
    for (const Node& k : n.kids) addRecords(k);
}

inline void addNodes(DesignTree& tree, DesignNode parent, const Node& n) {
    const TreeAddResult added = parent ? tree.add(parent, TreeRelation::Child, n.key, n.key)
                                       : tree.add({}, TreeRelation::Last, n.key, n.key);
    ASSERT_TRUE(added.ok()) << n.key.toStdString();
    for (const Node& k : n.kids) addNodes(tree, added.node, k);
}

// Fresh arrays holding the records of the tree (spareGroups free group slots after them), and the tree.
inline void build(DesignTree& tree, const Node& root, int spareGroups = 20) {
    gGLOB_InitGlobalArrays();
    tree.clear();
    int maxGroup = 0;
    int maxField = 0;
    gather(root, maxGroup, maxField);
    gGLOB_AddFreeGroupSlots(maxGroup + spareGroups);
    gGLOB_AddFreeFieldSlots(maxField);
    giNrOfFields = int16_t(maxField);
    addRecords(root);
    addNodes(tree, {}, root);
}

// The order numbers of the fields in tree order.
inline std::vector<int> omodsInTreeOrder(const DesignTree& tree) {
    std::vector<int> out;
    for (const DesignNode n : tree.nodesInDisplayOrder())
        if (gCALV_bIsFieldKey(tree.key(n)))
            out.push_back(gaFields[size_t(gCALV_lIndexOfKey(tree.key(n)))].nOmod);
    return out;
}

}  // namespace fixture

// Fresh core state around every test, the platform fakes, and a design tree the structure links walk.
class DesignTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetAll();
        gPTR_Bindings().designTree = &tree;
        testsupport::bindRecordHooksWithoutWindow();
    }
    void TearDown() override {
        PlatformTest::TearDown();
        resetAll();
    }
    static void resetAll() {
        gGLOB_ResetCoreState();
        gGLOB_InitGlobalArrays();
        gENUM_ResetEnums();
        gCALV_ResetRecordState();
        gCALV_ResetFieldOrderState();
        gPTR_ResetState();
    }
    DesignTree tree;
};
