#pragma once
// The design in memory: the one list of the arrays and members that make it up. The save's undo, the
// load's fresh start before each further reading, and the tests that compare the design at two moments
// all walk this list, each over the parts it needs; a member added here is set back, started afresh and
// compared by all three without anyone having to remember it elsewhere.
#include <cstdint>
#include <vector>

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"

// The parts of the design in memory, for those who need only some of them.
namespace design_part {
// What the person edits and a save's steps write: the group, field and form-command records whole
// (links, order numbers, positions, changed marks, whether each exists on the server, the slots of
// virtual groups among the groups), the field order and the number of fields.
inline constexpr unsigned kRecords = 1u << 0;
// Work still to be done on the records: a renumbering, an overflow of the order numbers, a reload of
// the form commands.
inline constexpr unsigned kPending = 1u << 1;
// What the load reads beside the records to show and check them: the domains and the table fields.
// The person never edits them and a save never writes them.
inline constexpr unsigned kLookups = 1u << 2;
}  // namespace design_part

// A copy of the parts of the design in memory that its owner takes; the rest stays empty. The records
// are copied whole rather than member by member, so that a member a step starts to write later is
// covered without anyone having to remember it. Their texts are shared with the arrays, not copied.
struct DesignInMemory {
    std::vector<GroupDefinition> groups;
    std::vector<FieldDefinition> fields;
    std::vector<SpecificCommandDefinition> commands;
    std::vector<FieldOrderEntry> order;
    int16_t nrOfFields = 0;
    bool renumberOmods = false;
    bool omodsOverflow = false;
    bool reloadFormCommands = false;
    std::vector<DomainDefinition> domains;
    int16_t nrOfDomains = 0;
    int16_t domainsUBound = 0;
    std::vector<TableFieldDefinition> tableFields;
    int16_t nrOfTableFields = 0;

    // The list itself: visit(name, member of the copy, the global it copies) for each member of Parts.
    // The parts are known when the code is built, so that a visit is made only for the members it
    // walks: a visit need not know what to do with a member of a part it never asks for.
    template <unsigned Parts, class Visit>
    static void eachMember(Visit&& visit) {
        if constexpr ((Parts & design_part::kRecords) != 0) {
            visit("groups", &DesignInMemory::groups, gaGroups);
            visit("fields", &DesignInMemory::fields, gaFields);
            visit("commands", &DesignInMemory::commands, gaSpecificCommands);
            visit("order", &DesignInMemory::order, gaFieldOrder);
            visit("giNrOfFields", &DesignInMemory::nrOfFields, giNrOfFields);
        }
        if constexpr ((Parts & design_part::kPending) != 0) {
            visit("gbRenumberOmods", &DesignInMemory::renumberOmods, gbRenumberOmods);
            visit("gbOmodsOverflow", &DesignInMemory::omodsOverflow, gbOmodsOverflow);
            visit("gbReloadFormCommands", &DesignInMemory::reloadFormCommands, gbReloadFormCommands);
        }
        if constexpr ((Parts & design_part::kLookups) != 0) {
            visit("domains", &DesignInMemory::domains, gaDomains);
            visit("giNrOfDomains", &DesignInMemory::nrOfDomains, giNrOfDomains);
            visit("giDomainsUBound", &DesignInMemory::domainsUBound, giDomainsUBound);
            visit("tableFields", &DesignInMemory::tableFields, gaTableFields);
            visit("giNrOfTableFields", &DesignInMemory::nrOfTableFields, giNrOfTableFields);
        }
    }

    // Copies parts of the design in memory, into the storage the copy already has where it is enough.
    template <unsigned Parts>
    void take() {
        eachMember<Parts>([this](const char*, auto member, const auto& global) { this->*member = global; });
    }
    // Sets parts of the design in memory back to the copy. Assigned, not swapped in: the arrays keep
    // their storage, so that every record stays where an index or a reference held across finds it.
    template <unsigned Parts>
    void putBack() const {
        eachMember<Parts>([this](const char*, auto member, auto& global) { global = this->*member; });
    }
};
