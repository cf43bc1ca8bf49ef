// View fields: the field's own flag, the server's list of the main table's view fields, and the
// chains of dependent fields.
#include <optional>

#include "properties_fixture.h"

namespace propstest {
namespace {

// Checks which type gbIsViewField gives a field and which field it names as the one depended on.
// The tests build tree nodes with add, set flags in gaFields under the same numbers and ask
// through viewType. Types 1 and 3 count as view fields, 0 and 2 do not. The server's list is
// fetched on the first question and kept, so a fault has to be planted before it.
class PropViewFields : public PropertiesTest {
  protected:
    DesignNode add(const QString& key, const QString& parent) {
        return host.tree.add(host.tree.find(parent), TreeRelation::Child, key, key).node;
    }
    // Without fromDialog the stored bDependent decides; a value given there overrides it. Field 9
    // goes from type 0 to 3 with true, field 2 from 3 to 1 with false.
    int viewType(int id, std::optional<bool> fromDialog = std::nullopt, int* parent = nullptr) {
        // No row expects -1, so an output the call leaves unset shows up as a failure.
        int type = -1;
        int dependsOn = -1;
        const bool result = gbIsViewField(host.tree, id, host.tree.find(QString("f_%1").arg(id)), fromDialog,
                                          type, dependsOn);
        EXPECT_EQ(result, type == 1 || type == 3) << id;
        if (parent) *parent = dependsOn;
        return type;
    }
};

TEST_F(PropViewFields, Kinds) {
    group(1);
    for (int id = 1; id <= 13; ++id) record(id);
    // f_1 (own) > f_2 > f_3 > f_4, all dependent; f_9 after f_1; f_5 plain > f_8 (own), f_7, f_6;
    // f_10, f_11 (listed by the server), f_13 after it, f_12 (own).
    const std::pair<int, const char*> shape[] = {
        {1, "g_1"}, {2, "f_1"}, {3, "f_2"},  {4, "f_3"},  {9, "g_1"},  {5, "g_1"}, {8, "f_5"},
        {7, "f_5"}, {6, "f_5"}, {10, "g_1"}, {11, "g_1"}, {13, "g_1"}, {12, "g_1"}};
    // add looks up the parent by its key, so a parent has to stand before its children in the
    // list. The order also decides which sibling precedes a field, as 11 does 13.
    for (const auto& [id, parent] : shape) add(QString("f_%1").arg(id), parent);
    for (int id : {1, 8, 12, 6, 2, 11}) gaFields[size_t(id)].bIsViewField = true;
    for (int id : {2, 3, 4, 6, 7, 13}) gaFields[size_t(id)].bDependent = true;
    // Being listed outweighs the field's own flag: field 11 has both and gets type 2, and the
    // dependent field 13 after it gets 0.
    gaFields[11].sFieldName = "tcdem001.grp";  // the demo session lists it
    gaFields[10].sFieldName = "   ";
    const struct Row {
        const char* name;
        int id;
        std::optional<bool> fromDialog;
        int type;
        int parent;
    } rows[] = {
        {"own flag", 1, {}, 1, 0},
        {"own flag of a field the server lists", 11, {}, 2, 0},
        {"dependent under a view field, with its own flag", 2, {}, 3, 1},
        {"chain of dependents names the nearest", 3, {}, 3, 2},
        {"end of the chain", 4, {}, 3, 3},
        {"not dependent after a view field", 9, {}, 0, 0},
        {"dependent from the dialog after a view field", 9, true, 3, 1},
        {"not dependent from the dialog", 2, false, 1, 0},
        {"own flag, not dependent, first below a plain field", 8, {}, 1, 0},
        {"dependent under a plain field, after a view field", 7, {}, 0, 0},
        {"dependent under a plain field, own flag", 6, {}, 1, 0},
        {"blank name", 10, {}, 0, 0},
        {"dependent after a listed field", 13, {}, 0, 0},
        {"own flag after a dependent", 12, {}, 1, 0},
        {"no such field", 99, {}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int parent = -1;
        EXPECT_EQ(viewType(row.id, row.fromDialog, &parent), row.type);
        EXPECT_EQ(parent, row.parent);
    }
    // Fifteen rows share one fetch.
    EXPECT_EQ(callsOf("get.view.fields").size(), 1);
    EXPECT_EQ(giNrOfViewFields, 1);
}

TEST_F(PropViewFields, AFailedFetchListsNoFieldForTheRestOfTheRun) {
    control(devserver::control::addFault("get.view.fields", 1, devserver::FaultKind::Error, "8"));
    group(1);
    field(1, "g_1").sFieldName = "tcdem001.grp";
    gaFields[1].bIsViewField = true;
    // The name is the one that gave type 2 above. With no list to find it in, the field's own flag
    // gives 1.
    EXPECT_EQ(viewType(1), 1);
    EXPECT_EQ(viewType(1), 1);
    // A failed fetch counts as done, so the second question does not ask the server again.
    EXPECT_EQ(callsOf("get.view.fields").size(), 1);
    EXPECT_EQ(giNrOfViewFields, 0);
    EXPECT_EQ(shown.filter("3/3").size(), 1);  // the server error, told once
}

}  // namespace
}  // namespace propstest
