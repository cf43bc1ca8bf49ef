// Building the property window's binding tables: every row's member row found by its pointer, the
// rows checked against the layout and the member table, and the rows of each mode in show and
// copy-back order.
#include "properties/frm_Properties_Bindings.h"

#include <QSet>
#include <algorithm>
#include <set>
#include <utility>

#include "properties/frm_Properties_Layout.h"

namespace props {
namespace {

// Turns the flat rows of PropertyBindings into four per-mode sets of pointer lists for each record
// type and keeps them for the life of the program. The first gPROP_Bindings call for a record type
// fetches the rows, has gPROP_CheckBindings fill in their member rows and collect the faults, and
// ends the program if there are some. After that the rows are spread over the show, save and
// captions lists. The lists point into a static vector, so that vector must not grow, shrink or be
// reordered once they are built.
const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Form:
            return "form";
        case Mode::Group:
            return "group";
        case Mode::Picture:
            return "picture";
        case Mode::Field:
            return "field";
    }
    return "?";
}

template <class Record>
const RecordMember<Record>* memberByPointer(const MemberPointer<Record>& pointer) {
    // The address of the table's own entry is handed out and kept in Binding::row, so the member
    // table has to outlive the bindings.
    for (const RecordMember<Record>& member : gCALV_Members<Record>())
        if (member.pointer == pointer) return &member;
    return nullptr;
}

template <class Record>
std::vector<Binding<Record>> tableRows();
template <>
std::vector<Binding<GroupDefinition>> tableRows<GroupDefinition>() {
    return PropertyBindings::groupRows();
}
template <>
std::vector<Binding<FieldDefinition>> tableRows<FieldDefinition>() {
    return PropertyBindings::fieldRows();
}

template <class Record>
std::array<ModeBindings<Record>, 4> buildModes() {
    // Static because the mode lists keep pointers to its elements, which would dangle if the
    // vector died with this call. Not const, because the check writes each row's member row into
    // it.
    static std::vector<Binding<Record>> rows = tableRows<Record>();
    const QStringList faults = gPROP_CheckBindings<Record>(rows);
    if (!faults.isEmpty())
        qFatal("The property window's binding table is faulty: %s",
               qPrintable(faults.join(QStringLiteral("; "))));
    std::array<ModeBindings<Record>, 4> modes;
    for (const Binding<Record>& b : rows) {
        ModeBindings<Record>& m = modes[size_t(b.mode)];
        if (b.before || b.show || b.conv != Conv::None) m.show.push_back(&b);
        if (b.save > 0) (b.conv == Conv::Caption ? m.captions : m.save).push_back(&b);
    }
    // The show list keeps the table's order; the copy-back lists go by place. Rows with places 3,
    // 1, 2 are shown in that order and copied back as 1, 2, 3.
    for (ModeBindings<Record>& m : modes)
        for (auto* list : {&m.save, &m.captions})
            std::stable_sort(list->begin(), list->end(), [](auto* a, auto* b) { return a->save < b->save; });
    return modes;
}

}  // namespace

template <class Record>
QStringList gPROP_CheckBindings(std::span<Binding<Record>> rows) {
    QSet<QString> controls;
    for (const Control& c : gPROP_Layout()) controls.insert(c.name);
    QStringList faults;
    // The key is mode and place together: place 4 may stand in Form and again in Group, but a
    // caption row and a logged row of one mode cannot share it.
    std::set<std::pair<int, int>> places;
    for (Binding<Record>& b : rows) {
        const QString where = QStringLiteral("%1 row %2")
                                  .arg(QLatin1String(modeName(b.mode)),
                                       b.control ? b.control->name() : QStringLiteral("(no control)"));
        if (b.control && !controls.contains(*b.control))
            faults << where + QStringLiteral(": the layout has no such control");
        if (b.conv != Conv::None && !b.control)
            faults << where + QStringLiteral(": a conversion without a control");
        b.row = nullptr;
        if (b.member) {
            b.row = memberByPointer<Record>(*b.member);
            if (!b.row) faults << where + QStringLiteral(": its member has no row in the member table");
        }
        const bool conversionShows = b.conv != Conv::None && !b.show;
        const bool conversionGives = b.save > 0 && !b.value && !b.step;
        if (b.step && (b.member || b.save <= 0))
            faults << where + QStringLiteral(": a copy-back step with a member or without a place");
        // A row with its own value function still needs a member, since that is where the value
        // goes; a row with a step does its own assigning.
        if ((conversionShows || (b.save > 0 && !b.step)) && !b.member)
            faults << where + QStringLiteral(": a conversion or a copy-back without a member");
        if (conversionGives && b.conv == Conv::None)
            faults << where + QStringLiteral(": copied back without a conversion or a value");
        // The rules below concern the copy-back, so a row that is only shown needs no change-log
        // label.
        if (b.save <= 0) continue;
        if (!places.insert({int(b.mode), b.save}).second)
            faults << where + QStringLiteral(": copy-back place %1 given twice").arg(b.save);
        if (!b.row) continue;
        if (b.conv == Conv::Caption) {
            if (b.row->type() != MemberType::Text)
                faults << where + QStringLiteral(": a caption copied back into a member that is no text");
        } else if (!b.row->label) {
            faults << where + QStringLiteral(": its member has no change-log label");
        }
    }
    return faults;
}

template <class Record>
const ModeBindings<Record>& gPROP_Bindings(Mode mode) {
    // Built once per record type, on its first call. The Mode value is the index, so a new mode
    // needs a larger array here and in buildModes.
    static const std::array<ModeBindings<Record>, 4> modes = buildModes<Record>();
    return modes[size_t(mode)];
}

// The template bodies stand in this file, so other files can link against these two record types
// and no further ones.
template QStringList gPROP_CheckBindings<GroupDefinition>(std::span<Binding<GroupDefinition>>);
template QStringList gPROP_CheckBindings<FieldDefinition>(std::span<Binding<FieldDefinition>>);
template const ModeBindings<GroupDefinition>& gPROP_Bindings<GroupDefinition>(Mode);
template const ModeBindings<FieldDefinition>& gPROP_Bindings<FieldDefinition>(Mode);

}  // namespace props
