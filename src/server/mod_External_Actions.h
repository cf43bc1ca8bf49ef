#pragma once
// The server functions that act rather than only read: sessions and the form-level actions, the
// display length of a format, labels, the technical documentation of a field, direct writes of
// table-field defaults, input validation and icon pictures. Each wrapper writes its own call text;
// after a failed call (the primitive has reported it) it gives the failure value of its kind and
// leaves its by-reference parameters as they were.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/StepResult.h"
#include "server/mod_ZarnGlobal_FormHeader.h"  // gsScriptModule, gsScriptName: the form's program script

// --- Sessions ------------------------------------------------------------------------------

// How a session started with the disable flag reaches the Enabled state of the main window and of
// the property window. The windows install these when they are created; without one, nothing is
// switched for that window.
void gEXT_SetMainWindowEnabler(std::function<void(bool)> setEnabled);
void gEXT_SetPropertyWindowEnabler(std::function<void(bool)> setEnabled);

// Starts a server session and waits for it. returnRecord (the record handed over, blanks of the
// returned layout) receives the record the session returns. False when the call failed or the
// session answered -1. Shows the hourglass for the call; with disableWindows the two windows are
// disabled during it and enabled afterwards in any case.
bool gEXT_StartSession(const QString& sessionCode, const QString& mainTable, const QString& keyRecord,
                       QString& returnRecord, int16_t mode, const QString& returnFields, bool disableWindows,
                       const QString& extraArgument);

// --- Form-level actions --------------------------------------------------------------------

// How a dump ended: dumped, or not and whether a box has said so with its cause.
using DumpResult = StepResult;
// ext.dump.form of the edited form. A database that failed under it is told in one box that says that
// the form could not be dumped, why and what to do (told), and so is a form that the server does not
// hold (server_error::kFormNotHeld), with the columns of the command line to check; any other server error
// shows the server's box, and a non-zero answer none: the caller says then that the dump failed.
DumpResult gEXT_DumpForm();
bool gEXT_EditScript();
// runtimeSessionCode: package, module and form code without its last character, joined.
bool gEXT_CheckRuntimeFormVrc(const QString& runtimeSessionCode, const QString& version,
                              const QString& release, const QString& customization);

// The display length of a format (zarn.format): a whole number above 0. None after a failed call, which
// an answer that is no such length is (nothing, 0, a fraction; told as the call's failure), and which marks
// the design read as failed (gCALV_MarkDesignReadFailed): no caller takes a length the server did not give.
// The server is asked once per argument set in a session (gZINT_SessionNumber); a failed call is asked
// again.
[[nodiscard]] std::optional<int32_t> gEXT_AskFormatValue(int32_t dataType, const QString& displayFormat,
                                                         int32_t maxDisplayLength, int32_t maxInputLength);

// --- Labels --------------------------------------------------------------------------------

// The search key of a description: "0" when the server answers nothing, empty after a failed call.
QString gEXT_CompSeak(const QString& description);
void gEXT_CompLabelDims(const QString& description, int16_t& height, int16_t& length);
// A single server call outside the mutation batch; a refusal shows "HUlm error occurred : ".
bool gEXT_InsertTable140(const QString& language, const QString& package, const QString& labelCode,
                         int16_t height, int16_t length, const QString& version, const QString& release,
                         const QString& customization, const QString& description, const QString& searchKey);
// found becomes non-zero on a hit; searchText, labelCode, length and height then describe it. False
// when the call failed (its box said so), which leaves every parameter as it was and says nothing on
// whether such a label exists.
bool gEXT_SearchExistingLabels(const QString& language, const QString& package, QString& searchText,
                               QString& labelCode, int16_t& length, int16_t& height, int16_t& found);

// --- Technical documentation of a field ----------------------------------------------------

void gEXT_ReadTechDoc(const QString& language, const QString& package, const QString& module,
                      const QString& formCode, const QString& version, const QString& release,
                      const QString& customization, const QString& fieldName);
void gEXT_WriteTechDoc(const QString& language, const QString& package, const QString& module,
                       const QString& formCode, const QString& version, const QString& release,
                       const QString& customization, const QString& fieldName);
bool gEXT_TechDocExists(const QString& package, const QString& module, const QString& formCode,
                        const QString& version, const QString& release, const QString& customization,
                        const QString& fieldName);

// --- Direct writes of table-field defaults -------------------------------------------------

// Both join the server's open transaction; a refusal shows "HUlm error occurred : ".
bool gEXT_UpdateTable302(const QString& language, const QString& package, const QString& module,
                         const QString& formCode, const QString& version, const QString& release,
                         const QString& customization, int16_t sequenceNumber, bool synchronised,
                         const QString& inputReferenceExpression, const QString& defaultValue);
bool gEXT_InsertTable302(const QString& language, const QString& package, const QString& module,
                         const QString& formCode, const QString& version, const QString& release,
                         const QString& customization, int16_t sequenceNumber, bool synchronised,
                         const QString& inputReferenceExpression, const QString& defaultValue);

// --- Validation ----------------------------------------------------------------------------

bool gEXT_ValidateIconName(const QString& iconGroup, const QString& iconName);
// -1 and -2 are the two kinds of invalid description; 0 after a failed call.
int32_t gEXT_ValidateSearchDesc(const QString& package, const QString& module, const QString& tableNumber,
                                const QString& version, const QString& release, const QString& customization,
                                const QString& searchDescription);

// --- Icon pictures -------------------------------------------------------------------------

// What gEXT_GetPicture and gEXT_SelectIcon give after a failed call: their callers read 0 as success.
constexpr int32_t kEXT_IconCallFailed = -1;

// 0: the picture was written to the server's tmp folder under fileName.
int32_t gEXT_GetPicture(const QString& iconGroup, const QString& iconName, QString& fileName);
// 0: an icon was chosen; icon receives the server's text, trailing blanks included.
int32_t gEXT_SelectIcon(const QString& iconGroup, QString& icon);
int32_t gEXT_RemoveFileFromServer(const QString& path, const QString& fileName);

// Drops the window hooks and the remembered format lengths (tests call it between cases).
void gEXT_ResetActionState();
