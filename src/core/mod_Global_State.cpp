/*
 * Defines the run-wide variables with the values a fresh run starts from; gGLOB_ResetRunState puts
 * the same values back, so a variable added here needs its reset there too.
 */
#include "core/mod_Global_State.h"

QString gsPackage, gsModule, gsFormCode, gsFormKeyLanguage, gsLinkedLanguage, gsFormLanguage, gsUserLanguage,
    gsVersion, gsRelease, gsCustomization, gsTableName, gsAccessMode, gsFormDescription, gsBaseDir;
int16_t giFormType = 0;
bool gbLogging = false;
bool gbNewLog = false;
bool gbMessageShowing = false;
bool gbModified = false;
int16_t giLengthFactor = 1;
bool gbStylesheetWritten = false;

void gGLOB_ResetRunState() {
    for (QString* s : {&gsPackage, &gsModule, &gsFormCode, &gsFormKeyLanguage, &gsLinkedLanguage,
                       &gsFormLanguage, &gsUserLanguage, &gsVersion, &gsRelease, &gsCustomization,
                       &gsTableName, &gsAccessMode, &gsFormDescription, &gsBaseDir})
        s->clear();
    giFormType = 0;
    gbLogging = gbNewLog = gbMessageShowing = gbModified = gbStylesheetWritten = false;
    giLengthFactor = 1;
}

// The match is exact and case-sensitive: "A", or the empty mode left by a reset, counts as
// attended.
bool gGLOB_IsUnattendedMode(const QString& accessMode) {
    return accessMode == QLatin1String("a") || accessMode == QLatin1String("i");
}
