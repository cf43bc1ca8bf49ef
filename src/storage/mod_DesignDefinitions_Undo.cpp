// The one undo of a save that stored nothing: the design in memory as the save found it.
#include <vector>

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"
#include "platform/ProgramExit.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

// Everything of the design that the steps of a save write, as it stood before them. The records are
// copied whole rather than member by member: a member that a step starts to write later is then set
// back without anyone having to remember it here. Their texts are shared, not copied; and the copy
// keeps its storage from one save to the next, so that on a large form it costs a pass over the
// records, not the fresh memory of a second set of arrays at every save.
struct DesignInMemory {
    std::vector<GroupDefinition> groups;
    std::vector<FieldDefinition> fields;
    std::vector<SpecificCommandDefinition> commands;
    std::vector<FieldOrderEntry> order;
    int16_t nrOfFields = 0;
    bool renumberOmods = false;
    bool omodsOverflow = false;
    bool reloadFormCommands = false;

    void take() {
        groups.assign(gaGroups.begin(), gaGroups.end());
        fields.assign(gaFields.begin(), gaFields.end());
        commands.assign(gaSpecificCommands.begin(), gaSpecificCommands.end());
        order.assign(gaFieldOrder.begin(), gaFieldOrder.end());
        nrOfFields = giNrOfFields;
        renumberOmods = gbRenumberOmods;
        omodsOverflow = gbOmodsOverflow;
        reloadFormCommands = gbReloadFormCommands;
    }
    // Assigned, not swapped in: the arrays keep their storage, so that every record stays where an
    // index or a reference held across the save finds it.
    void putBack() const {
        gaGroups = groups;
        gaFields = fields;
        gaSpecificCommands = commands;
        gaFieldOrder = order;
        giNrOfFields = nrOfFields;
        gbRenumberOmods = renumberOmods;
        gbOmodsOverflow = omodsOverflow;
        gbReloadFormCommands = reloadFormCommands;
    }
    // The copies let go of the texts they share, keeping their storage.
    void release() {
        groups.clear();
        fields.clear();
        commands.clear();
        order.clear();
    }
};

DesignInMemory& designBeforeTheSave() {
    static DesignInMemory design;
    return design;
}

class SaveUndo;
SaveUndo* gActiveUndo = nullptr;  // the outermost undo under way

// Sets the design back as it leaves, unless told to keep it. Within another one it takes no copy and
// sets nothing back: the outer one covers all.
class SaveUndo {
  public:
    SaveUndo() : outermost_(gActiveUndo == nullptr) {
        if (!outermost_) return;
        designBeforeTheSave().take();
        gActiveUndo = this;
    }
    ~SaveUndo() {
        if (!outermost_) return;
        gActiveUndo = nullptr;
        if (!kept_) designBeforeTheSave().putBack();
        designBeforeTheSave().release();
    }
    SaveUndo(const SaveUndo&) = delete;
    SaveUndo& operator=(const SaveUndo&) = delete;

    void keep() { kept_ = true; }

  private:
    const bool outermost_;
    bool kept_ = false;
};

}  // namespace

void gDD_UndoUnlessStored(const std::function<void()>& steps) {
    SaveUndo undo;
    try {
        steps();
    } catch (const platform::ProgramExit&) {
        // The program ends: there is no next save to set anything back for.
        undo.keep();
        throw;
    }
}

void gDD_KeepStoredDesign() {
    if (gActiveUndo) gActiveUndo->keep();
}
