#include "storage/mod_DesignDefinitions.h"

#include "core/mod_Pointers.h"

bool gbDefinitionsIncomplete = false;
QString gsDefinitionsIncompleteReason;

void gDD_BindServices() {
    gPTR_Bindings().loadSpecificCommands = gDD_LoadSpecificCommands;
}
