// The one undo of a save that stored nothing: the design in memory as the save found it.
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignInMemory.h"

namespace {

// What a save's steps write: the records and the work pending on them. The domains and the table
// fields are left out: a save never writes them, and copying them at every save would cost for nothing.
constexpr unsigned kWhatASaveWrites = design_part::kRecords | design_part::kPending;

DesignUndo* gActiveUndo = nullptr;  // the outermost undo under way

}  // namespace

// The copy lives only while its save runs, and its storage goes with it rather than being kept for
// the next save: storage kept between saves makes no copy faster, and it holds the size of the records
// for the rest of the run (bench_undo measures both; bench/README.md keeps the figures).
DesignUndo::DesignUndo() {
    if (gActiveUndo) return;
    before_ = std::make_unique<DesignInMemory>();
    before_->take<kWhatASaveWrites>();
    gActiveUndo = this;
}

DesignUndo::~DesignUndo() {
    if (!before_) return;
    gActiveUndo = nullptr;
    if (!kept_) before_->putBack<kWhatASaveWrites>();
}

void gDD_KeepStoredDesign() {
    if (gActiveUndo) gActiveUndo->keep();
}

bool mDD_FirstAskingOfTheSave() {
    return !gActiveUndo || gActiveUndo->firstAsking();
}
