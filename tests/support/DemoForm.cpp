#include "support/DemoForm.h"

#include "core/mod_Global_State.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

void setDemoFormIdentity() {
    gsPackage = "tc";
    gsModule = "dem";
    gsFormCode = "1100m0001";
    gsFormKeyLanguage = "2";
    gsVersion = "7.0 ";
    gsRelease = "b ";
    gsCustomization = "dev ";
}

void setDemoFormScript() {
    gsScriptModule = "dem";
    gsScriptName = "1100m000 ";
}
