/*
 * Holds the load state that loaders and store share, and hooks up command reloading.
 */
#include "storage/mod_DesignDefinitions.h"

#include "core/mod_Pointers.h"

int16_t giDefinitionsRevision = 8;
bool gbDefinitionsIncomplete = false;
int64_t glFormStamp = 0;
QString gsDefinitionsIncompleteReason;

void gDD_BindServices() {
    gPTR_Bindings().loadSpecificCommands = gDD_LoadSpecificCommands;
}
