// The one undo of a save that stored nothing: the design in memory as the save found it.
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignInMemory.h"

namespace {

// What a save's steps write: the records and the work pending on them. The domains and the table
// fields are left out: a save never writes them, and copying them at every save would cost for nothing.
constexpr unsigned kWhatASaveWrites = design_part::kRecords | design_part::kPending;

// The copy exists only while a save runs: its storage is let go after each save rather than kept for
// the next, since keeping it does not pay. On 30,000 fields (bench_undo, BM_SaveUndo) a save's copy
// took 6.7 to 7.3 ms letting its storage go and 6.8 to 7.5 ms into storage kept from the save before
// (0.95 to 0.99 times as long), while the kept storage held 18.8 MB for the rest of the run.
DesignInMemory& designBeforeTheSave() {
    static DesignInMemory design;
    return design;
}

DesignUndo* gActiveUndo = nullptr;  // the outermost undo under way

}  // namespace

DesignUndo::DesignUndo() : outermost_(gActiveUndo == nullptr) {
    if (!outermost_) return;
    designBeforeTheSave().take<kWhatASaveWrites>();
    gActiveUndo = this;
}

DesignUndo::~DesignUndo() {
    if (!outermost_) return;
    gActiveUndo = nullptr;
    if (!kept_) designBeforeTheSave().putBack<kWhatASaveWrites>();
    designBeforeTheSave().release();
}

void gDD_KeepStoredDesign() {
    if (gActiveUndo) gActiveUndo->keep();
}
