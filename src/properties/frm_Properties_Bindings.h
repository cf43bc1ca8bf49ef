#pragma once
// What the property window binds to its controls, mode by mode: the steps that show a record, in the
// order they run, and the members copied back, in the order of their change-log lines. A row names its
// control as the layout does, the member by a pointer to it (its member row is found when the table is
// built), the conversion between the two and its own steps where the plain conversion does not serve.
// The rows stand in frm_Properties_Layout.cpp, beside the controls.
//
// The order of the show is part of the behaviour: a value put into a control raises the control's
// reaction (PropertyControls.h), which may change other controls and the record.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "properties/PropertyControls.h"

class frm_Properties;

namespace props {

// The window's modes; form and group show a GroupDefinition, picture and field a FieldDefinition.
enum class Mode : uint8_t { Form, Group, Picture, Field };

enum class Conv : uint8_t {
    None,     // the row's own steps show it and give its value
    Text,     // a box's text: a text member as it is, a number member as its decimal number
    Tick,     // a check box
    List,     // a list: shown through msSetEnum; copied back as the chosen entry's item data, and not at
              // all while no entry is chosen
    Caption,  // a label's caption; copied back after the other members, without a change-log line (a
              // description found with the label code)
};

// A new value as the controls give it: a check box's tick, a number (item data, a computed length) or
// the text of a box.
using NewValue = std::variant<bool, qint64, QString>;

template <class Record>
struct Binding {
    Mode mode;
    // The control; none for a step of the show that belongs to no single control, or a member computed
    // from several.
    std::optional<props::ControlId> control;
    std::optional<MemberPointer<Record>> member = std::nullopt;
    Conv conv = Conv::None;
    // Runs before the value is shown (an enabled state that the value's reaction reads).
    void (*before)(frm_Properties& w, const Record& r) = nullptr;
    // Shows in place of the conversion.
    void (*show)(frm_Properties& w, const Record& r) = nullptr;
    // The row's place in the copy-back of its mode, from 1; 0: not copied back.
    int save = 0;
    // Gives the value copied back in place of the conversion; nullopt leaves the record's value.
    std::optional<NewValue> (*value)(frm_Properties& w, const Record& r) = nullptr;
    // A step of the copy-back at the row's place, for a row without a member: the values of the rows
    // before it are read and assigned before it runs, those of the rows after it are read after it.
    void (*step)(frm_Properties& w, Record& r) = nullptr;

    // Found when the table is built: the member's row.
    const RecordMember<Record>* row = nullptr;
};

template <class Record>
struct ModeBindings {
    std::vector<const Binding<Record>*> show;      // the steps of the show, in their order
    std::vector<const Binding<Record>*> save;      // the logged members and the steps, in copy-back order
    std::vector<const Binding<Record>*> captions;  // copied back after them, without a log line
};

// The rows of a mode. The table is built and checked at the first call; a table with a fault (see
// gPROP_CheckBindings) stops the program with the list of its faults.
template <class Record>
const ModeBindings<Record>& gPROP_Bindings(Mode mode);

// Finds every row's member row and answers the table's faults, one line each: a control the layout does
// not have, a member without a row or without a change-log label, a conversion without a control or a
// member, a copy-back place given twice in a mode. Empty for a sound table.
template <class Record>
QStringList gPROP_CheckBindings(std::span<Binding<Record>> rows);

}  // namespace props

// The tables (frm_Properties_Layout.cpp): their own steps use the window's inner helpers.
struct PropertyBindings {
    static std::vector<props::Binding<GroupDefinition>> groupRows();
    static std::vector<props::Binding<FieldDefinition>> fieldRows();
};
