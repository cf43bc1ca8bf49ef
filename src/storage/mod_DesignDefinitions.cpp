#include "storage/mod_DesignDefinitions.h"

#include "core/mod_Pointers.h"

int16_t giDefinitionsRevision = 8;

DesignDefinitionHooks& gDD_Hooks() {
    static DesignDefinitionHooks hooks;
    return hooks;
}

void gDD_BindServices() {
    gPTR_Bindings().loadSpecificCommands = gDD_LoadSpecificCommands;
}
