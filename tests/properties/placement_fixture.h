#pragma once
// A small design for the placement rules and the structure checks: the form's node "g_0" and the
// groups and fields added under it, with their records in the global arrays. Groups get the number
// index + 1, fields the order number index + 100, so that an order number is never mistaken for an
// index.
#include <QString>
#include <initializer_list>

#include "core/DesignTree.h"
#include "core/mod_Global.h"

namespace placementtest {

constexpr int kOrderOffset = 100;

class Design {
  public:
    Design() {
        gGLOB_InitGlobalArrays();
        gaGroups[0] = GroupDefinition{};
        gaGroups[0].Grpi = 1;
        root = tree.add({}, TreeRelation::Child, "g_0", "form").node;
    }
    ~Design() { gGLOB_ResetCoreState(); }

    // A group record at the index and its node as the last child of parent (the form when null).
    DesignNode group(int index, DesignNode parent = {}, bool repeating = false) {
        if (!parent) parent = root;
        if (gaGroups.size() <= size_t(index)) gGLOB_AddFreeGroupSlots(index + 1 - int(gaGroups.size()));
        GroupDefinition& g = gaGroups[index];
        g = GroupDefinition{};
        g.Grpi = int16_t(index + 1);
        g.bRepeatingGroup = repeating;
        g.iGroupWidth = 1;
        g.bGroupInSingleOcc = true;
        const QString key = "g_" + QString::number(index);
        g.sNodeKey = key;
        if (GroupDefinition* owner = ownerGroup(parent)) ++owner->iNrOfSubGroups;
        return tree.add(parent, TreeRelation::Child, key, "group " + QString::number(index), "group").node;
    }

    // A field record at the index with its order entry, and its node under parent.
    DesignNode field(int index, DesignNode parent, const QString& name = {}) {
        if (gaFields.size() <= size_t(index)) gGLOB_AddFreeFieldSlots(index + 1 - int(gaFields.size()));
        FieldDefinition& f = gaFields[index];
        f = FieldDefinition{};
        f.lFieldId = int16_t(index);
        f.nOmod = int16_t(index + kOrderOffset);
        f.sFieldName = name.isEmpty() ? "field" + QString::number(index) : name;
        f.iFieldHeight = 1;
        f.lLabelPosition = 1;
        const QString key = "f_" + QString::number(index);
        f.sNodeKey = key;
        if (giNrOfFields < index) giNrOfFields = int16_t(index);
        gaFieldOrder.push_back({f.nOmod, index, 0});
        return tree.add(parent, TreeRelation::Child, key, "field " + QString::number(index), "ntfield").node;
    }

    // Makes the field an option set whose options are the given fields, linked in this order, each
    // with the option value given beside it.
    void optionSet(int setIndex, std::initializer_list<std::pair<int, int>> optionsAndValues) {
        FieldDefinition& set = gaFields[setIndex];
        set.lControl = 3;
        FieldDefinition* previous = nullptr;
        for (const auto& [option, value] : optionsAndValues) {
            FieldDefinition& f = gaFields[option];
            f.iLinkedConst = int16_t(value);
            f.lParentField = set.nOmod;
            if (previous) {
                previous->lNextField = f.nOmod;
            } else {
                set.lChildField = f.nOmod;
            }
            previous = &f;
        }
    }

    DesignTree tree;
    DesignNode root;

  private:
    GroupDefinition* ownerGroup(DesignNode node) {
        const QString key = tree.key(node);
        return key.startsWith("g_") ? groupAt(key.mid(2).toInt()) : nullptr;
    }
};

}  // namespace placementtest
