#pragma once
// The hooks of the record services and look-ups for tests that work on the records without the main
// window's start-up (which binds the real ones): a form with a main table and two views, whose
// fields have no documentation texts, and whose group nodes keep the texts the test gave them.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"
#include "server/mod_Calvoro_Lookups.h"

namespace testsupport {

inline void bindRecordHooksWithoutWindow() {
    CalvoroBindings& records = gCALV_Bindings();
    records.isOneViewForm = [] { return false; };
    records.techDocExists = [](const QString&) { return false; };
    gCALV_LookupBindings().groupNodeText = [](int32_t groupIndex) {
        const DesignTree& tree = gDesignTree();
        return tree.text(tree.find(gaGroups[size_t(groupIndex)].sNodeKey));
    };
}

}  // namespace testsupport
