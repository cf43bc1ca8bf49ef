#include "editor/frm_Calvoro_Sessions.h"

#include <iterator>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "editor/frm_TableFields.h"
#include "platform/Dialogs.h"
#include "properties/frm_Properties.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

constexpr int kQuestion = 0, kWarning = 2;
constexpr int kQuestionUnsaved = 3;         // "qvms0003": save the changes?
constexpr int kWarningRuntimeVersion = 31;  // "qvms0130": the runtime form is of another version
constexpr int kYesNoCancelWarning = platform::BoxStyle::YesNoCancel + platform::BoxStyle::Exclamation;
constexpr int kOkWarning = platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation;
constexpr int16_t kSingleOccurrence = 1;
constexpr int16_t kMultiOccurrence = 0;

// What each entry of the Tools menu opens: the server's session on one of its tables, started at
// the record that the key name builds for the edited form.
struct ToolSession {
    CommandId item;
    const char* session;
    const char* table;
    const char* keyName;
    bool disableWindows;  // the main window and the property window wait switched off
    bool languageArgument;
};

constexpr ToolSession kToolSessions[] = {
    {cmd::mnu_Tprs, "qxlmd2530m000", "qxlmd200", "qxlmd200_1", false, false},
    {cmd::mnu_Tdal, "qxlmd2530m000", "qxlmd420", "qxlmd420_1", false, false},
    {cmd::mnu_Tstc, "qxlmd3110s000", "qxlmd300", "qxlmd300_1", true, false},
    {cmd::mnu_Tcmd, "qxlmd3518m000", "qxlmd300", "qxlmd300_1", false, false},
    {cmd::mnu_Tses, "qxlmd2100s000", "qxlmd200", "qxlmd200_1", true, true},
    {cmd::mnu_Tfrm, "qxlmd3100s000", "qxlmd300", "qxlmd300_1", true, false},
    {cmd::mnu_Tind, "qxlmd2101s000", "qxlmd200", "qxlmd200_1", true, false},
    {cmd::mnu_Tvtd, "wbkrm1400m000", "qxlmd300", "qxlmd300_1", false, false},
};

const ToolSession* toolSession(CommandId item) {
    for (const ToolSession& t : kToolSessions)
        if (item == t.item) return &t;
    return nullptr;
}

// The preparation and its question, and the save it may chain.
bool prepareAndSave(frm_Calvoro& window) {
    if (!mbPrepareToLeaveCVR(window)) return false;
    if (!gbModified) return true;
    const int answer = gGLOB_ShowMessage(kQuestion, kQuestionUnsaved, kYesNoCancelWarning);
    if (answer == platform::No) return true;
    if (answer != platform::Yes) return false;
    {
        const ChainedCommand chained;
        mSaveCVR(window);
    }
    return !gbModified;
}

// Outside read-only mode: the design as it will be started, and no unsaved change left unasked.
// False when the start must not go on. The preparation and the save are one save: unless it stores,
// the design in memory is as the start found it.
bool readyToStart(frm_Calvoro& window) {
    if (gsAccessMode == QLatin1String("r")) return true;
    return gDD_UndoUnlessStored([&window] { return prepareAndSave(window); });
}

}  // namespace

ToolSessionState& gCVR_ToolSessionState() {
    static ToolSessionState state;
    return state;
}

void gCVR_ResetToolSessionState() {
    gCVR_ToolSessionState() = ToolSessionState{};
}

QString gCVR_RuntimeSessionCode() {
    const QString form = gsFormCode.trimmed();
    return gsPackage.trimmed() + gsModule.trimmed() + form.left(form.size() - 1);
}

void mStartSession(frm_Calvoro& window, bool bMultiOcc) {
    if (!readyToStart(window)) return;
    const QString code = gCVR_RuntimeSessionCode();
    if (!gEXT_CheckRuntimeFormVrc(code, gsVersion, gsRelease, gsCustomization))
        gGLOB_ShowMessage(kWarning, kWarningRuntimeVersion, kOkWarning);
    QString record;
    gEXT_StartSession(code, QString(), QString(), record, bMultiOcc ? kMultiOccurrence : kSingleOccurrence,
                      QString(), false, QString());
}

void mnuOSO_Click(frm_Calvoro& window) {
    mStartSession(window, false);
}

void mnuOMO_Click(frm_Calvoro& window) {
    mStartSession(window, true);
}

bool mOpenToolSession(frm_Calvoro& window, CommandId itemName) {
    const ToolSession* tool = toolSession(itemName);
    if (!tool) return false;
    ToolSessionState& state = gCVR_ToolSessionState();
    if (itemName == cmd::mnu_Tdal) gCVR_FillMainTableVrc();
    state.msToolKeyBuf.clear();
    window.properties().mSetKeyInBuf(QLatin1String(tool->keyName), state.msToolKeyBuf, false);
    // The hidden entry hands over a record of its own, not the one the other sessions share.
    QString ownRecord;
    QString& record = itemName == cmd::mnu_Tvtd ? ownRecord : state.msToolRecord;
    gEXT_StartSession(QLatin1String(tool->session), QLatin1String(tool->table), state.msToolKeyBuf, record, 0,
                      QString(), tool->disableWindows,
                      tool->languageArgument ? gsFormKeyLanguage : QString());
    // Whatever the session did, the form commands are read again before their next use.
    if (itemName == cmd::mnu_Tcmd) gbReloadFormCommands = true;
    return true;
}

void mnu_Tscr_Click(frm_Calvoro&) {
    gEXT_EditScript();
}
