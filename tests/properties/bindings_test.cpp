// The binding table of the property window: the window's own rows are sound, and a faulty row is
// refused with what is wrong with it.
#include <gtest/gtest.h>

#include <set>

#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties_Bindings.h"

namespace {

using props::Binding;
using props::Conv;
using props::Mode;
using F = FieldDefinition;

// Returns one text for each fault found, so an empty list means the rows are sound. The rows come
// by value, which lets a constant case table be passed while the check works on a separate vector.
template <class Record>
QStringList faultsOf(std::vector<Binding<Record>> rows) {
    return props::gPROP_CheckBindings<Record>(rows);
}

TEST(PropertyBindings, TheWindowsTablesAreSound) {
    EXPECT_EQ(faultsOf(PropertyBindings::groupRows()), QStringList());
    EXPECT_EQ(faultsOf(PropertyBindings::fieldRows()), QStringList());
}

// A member that has a change-log label is one the window edits: a row must copy it back.
template <class Record>
void expectEveryLabelledMemberCopiedBack(std::vector<Binding<Record>> rows) {
    // A failure here leaves this helper but not the calling test, so the other table is still
    // examined.
    ASSERT_EQ(props::gPROP_CheckBindings<Record>(rows), QStringList());
    // Members are identified by address: a row points at its entry in the member table. The loop
    // below must therefore go through that table by reference, as a copied entry would never be
    // found.
    std::set<const RecordMember<Record>*> copied;
    for (const Binding<Record>& row : rows)
        if (row.save > 0) copied.insert(row.row);
    for (const RecordMember<Record>& member : gCALV_Members<Record>()) {
        // Just one direction is tested here; the opposite fault, a copied member without a label,
        // is among the cases of AFaultyRowIsRefused.
        if (member.label) {
            EXPECT_TRUE(copied.count(&member)) << member.name;
        }
    }
}

TEST(PropertyBindings, EveryMemberWithAChangeLogLabelIsCopiedBack) {
    expectEveryLabelledMemberCopiedBack(PropertyBindings::groupRows());
    expectEveryLabelledMemberCopiedBack(PropertyBindings::fieldRows());
}

TEST(PropertyBindings, AFaultyRowIsRefused) {
    // The member is searched for instead of named, so the case does not depend on one particular
    // member staying unlabelled. The loop runs to the end and keeps the last match; the assertion
    // after it guards the pointer, which the case table dereferences.
    const RecordMember<F>* unlabelled = nullptr;
    for (const RecordMember<F>& member : gCALV_Members<F>())
        if (!member.label && member.type() == MemberType::Int16) unlabelled = &member;
    ASSERT_NE(unlabelled, nullptr);
    // Sound on its own: given twice below, it must yield the single fault of the repeated place.
    const Binding<F> message{.mode = Mode::Field,
                             .control = ctl::txtMessage,
                             .member = &F::sMessage,
                             .conv = Conv::Text,
                             .save = 1};
    struct Case {
        const char* fault;
        std::vector<Binding<F>> rows;
        QString says;
    };
    // Each case must break one rule and no other, because its whole fault list is compared with a
    // single text. The text starts with the mode and the control's name: a Picture row on txtIcon
    // is reported as "picture row txtIcon", and a row whose control is std::nullopt as "(no
    // control)". Fields not named in an initialiser keep their defaults, which is how a case
    // leaves out its member, conversion or place.
    const Case cases[] = {
        {"a control the layout does not have",
         {{.mode = Mode::Field,
           .control = props::ControlId(QStringLiteral("txtMesage")),
           .member = &F::sMessage,
           .conv = Conv::Text,
           .save = 1}},
         "field row txtMesage: the layout has no such control"},
        {"a place given twice", {message, message}, "field row txtMessage: copy-back place 1 given twice"},
        {"a member without a change-log label",
         {{.mode = Mode::Field,
           .control = ctl::txtZoomInd,
           .member = unlabelled->pointer,
           .conv = Conv::Text,
           .save = 1}},
         "field row txtZoomInd: its member has no change-log label"},
        {"a conversion without a control",
         {{.mode = Mode::Field, .control = std::nullopt, .member = &F::sMessage, .conv = Conv::Text}},
         "field row (no control): a conversion without a control"},
        {"a conversion without a member",
         {{.mode = Mode::Field, .control = ctl::txtMessage, .conv = Conv::Text}},
         "field row txtMessage: a conversion or a copy-back without a member"},
        {"a copy-back without a value",
         {{.mode = Mode::Picture, .control = ctl::txtIcon, .member = &F::sIconName, .save = 1}},
         "picture row txtIcon: copied back without a conversion or a value"},
        {"a copy-back step with a member",
         {{.mode = Mode::Field,
           .control = std::nullopt,
           .member = &F::sMessage,
           .save = 1,
           .step = [](frm_Properties&, F&) {}}},
         "field row (no control): a copy-back step with a member or without a place"},
        {"a caption copied into a number",
         {{.mode = Mode::Field,
           .control = ctl::lblLabelDescSOText,
           .member = &F::iZoomIndex,
           .conv = Conv::Caption,
           .save = 1}},
         "field row lblLabelDescSOText: a caption copied back into a member that is no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Exact equality also fails when a second fault is reported or the wording changes, so a
        // new rule in the check may require these rows to be adapted.
        EXPECT_EQ(faultsOf(c.rows), QStringList{c.says});
    }
}

}  // namespace
