#include "editor/frm_Calvoro_Save.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <cmath>

#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_ModelessErrors.h"
#include "editor/frm_TableFields.h"
#include "editor/mod_TempFiles.h"
#include "layout/mod_Alignment.h"
#include "platform/Display.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "properties/mod_Validation_Placement.h"
#include "server/mod_External_Actions.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnInterface.h"

namespace {

// Message kinds and numbers of these commands.
constexpr int kQuestion = 0, kWarning = 2, kError = 3, kStatus = 4;
constexpr int kStatusBar = -1;
constexpr int kStatusAligning = 8;      // "qvms0408"
constexpr int kStatusReady = 1;         // "qvms0401"
constexpr int kStatusDumping = 11;      // "qvms0411"
constexpr int kQuestionStructure = 11;  // "qvms0013": store despite the findings?
constexpr int kQuestionUnsaved = 3;     // "qvms0003": save the changes?
constexpr int kErrorStoreFailed = 15;   // "qvms0217"
constexpr int kErrorDumpFailed = 4;     // "qvms0202"
constexpr int kWarningSessionEnd = 7;   // "qvms0110"
constexpr int kYesNoCancelWarning = platform::BoxStyle::YesNoCancel + platform::BoxStyle::Exclamation;
constexpr int kOkWarning = platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation;
constexpr int kOkStop = platform::BoxStyle::OkOnly + platform::BoxStyle::Critical;

const QString kWindowKey = gsProgramKey + QStringLiteral("\\Window");
const QString kRootKey = QStringLiteral("g_0");

QPointer<frm_ModelessErrors>& messageList() {
    static QPointer<frm_ModelessErrors> list;
    return list;
}

SaveServices defaultServices() {
    SaveServices s;
    s.align = [](const DesignTree& tree) { gALIGN_AlignForm(tree); };
    s.updateStructure = &gPTR_UpdateStructure;
    s.clearOptionValues = &mClearOptionValues;
    s.checkStructure = &mbCheckStructure;
    s.checkFieldPositions = &gVAL_CheckFieldPositions;
    s.abortTransaction = &gHULM_AbortTransaction;
    s.dumpForm = &gEXT_DumpForm;
    s.removeFileFromServer = [](const QString& path, const QString& name) {
        gEXT_RemoveFileFromServer(path, name);
    };
    s.closeQueryObjectSet = [] { gHULM_CloseObjectSet(glQueryObjectSet); };
    // The picker refuses to unload: it only hides, and ends with the program.
    s.unloadTableFields = [] {
        if (frm_TableFields* picker = gTableFields()) picker->hide();
    };
    s.unloadMainWindow = [] {
        gZINT_Quit();
        // Without a server session, or when its quit failed, the program ends all the same.
        throw platform::ProgramExit{0};
    };
    return s;
}

void showStatus(int number) {
    gGLOB_ShowMessage(kStatus, number, kStatusBar);
}

void setPointer(int pointer) {
    platform::dialogs().setMousePointer(pointer);
}

bool isAccessMode(const char* mode) {
    return gsAccessMode == QLatin1String(mode);
}

// Alignment and structure update with their status texts; false when the design cannot be stored.
bool alignAndUpdate(frm_Calvoro& window) {
    SaveServices& services = gCVR_SaveServices();
    showStatus(kStatusAligning);
    services.align(window.tree());
    const bool updated = services.updateStructure();
    showStatus(kStatusReady);
    return updated;
}

void focusMessageList() {
    frm_ModelessErrors* list = gCVR_MessageList();
    if (!list || list->lineCount() == 0) return;
    list->show();
    list->activateWindow();
    list->lstErrors()->setFocus();
}

// The structure checks and, after findings, the question whether to store all the same.
bool structureAccepted(frm_Calvoro& window, DesignNode root) {
    SaveCommandState& state = gCVR_SaveState();
    if (state.mbErrorListShown && gCVR_MessageList()) gCVR_MessageList()->mClear();
    const MessageListAccess list = [&window]() -> frm_ModelessErrors& {
        return gCVR_LoadMessageList(window);
    };
    if (gCVR_SaveServices().checkStructure(window.tree(), root, list)) {
        state.mbErrorListShown = false;
        gCVR_UnloadMessageList();
        return true;
    }
    state.mbErrorListShown = true;
    // A box stands over the active window. The question stands over the main window, beside the docked
    // list it speaks of, whichever window the list's showing made active; the list takes the focus once
    // the question is answered.
    QApplication::setActiveWindow(&window);
    const int answer = gGLOB_ShowMessage(kQuestion, kQuestionStructure, kYesNoCancelWarning);
    focusMessageList();
    if (answer == platform::Yes) return true;
    if (answer != platform::No) state.mbSaveCancelled = true;
    return false;
}

bool isDeveloperSwitch() {
    return gZINT_CommandLine() == gREG_DeveloperSwitch();
}

// Access mode i and the developer's own start make no dump: the store ends their save.
bool dumpFollowsTheStore() {
    return !isAccessMode("i") && !isDeveloperSwitch();
}

void dumpForm() {
    if (!dumpFollowsTheStore()) return;
    showStatus(kStatusDumping);
    const DumpResult dumped = [] {
        DumpUnderWay dumping;
        DumpResult result = gCVR_SaveServices().dumpForm();
        if (result) dumping.markMade();
        return result;
    }();
    if (dumped) return;
    // A box that named the cause has said that the form could not be dumped; one more would only repeat it.
    if (!dumped.told()) gGLOB_ShowMessage(kError, kErrorDumpFailed, kOkStop);
    // What was stored stands; whoever started the run learns from its status that the dump is missing.
    if (isAccessMode("a")) platform::setPendingExitStatus(kExitDumpFailed);
}

void storeAndDump() {
    SaveServices& services = gCVR_SaveServices();
    if (!gbModified) {
        // A server lost from here on leaves the form as last stored: there was nothing to store.
        const StoreUnderWay nothingToStore(StoreStep::NothingToStore);
        dumpForm();
        return;
    }
    const StoreResult stored = services.store();
    if (stored) {
        // The data is stored even when the dump fails; the store itself has kept the design in memory
        // as it stored it (gDD_KeepStoredDesign).
        gbModified = false;
        platform::setPendingExitStatus(0);
        dumpForm();
        return;
    }
    gGLOB_WriteLog(QStringLiteral("Store of the design definitions failed"));
    // Nothing of the store was committed, whatever the abort answers: as the save ends, its undo sets
    // the design in memory back to what it was before the save, so that the next save sends all of it
    // again.
    services.abortTransaction();
    // A box that named the cause has said that nothing was stored; one more would only repeat it.
    if (!stored.told()) gGLOB_ShowMessage(kError, kErrorStoreFailed, kOkWarning);
}

// The save's steps, each of which may stop it: alignment and structure update, the structure checks and
// their question, the position check, the store and the dump.
void saveSteps(frm_Calvoro& window) {
    SaveCommandState& state = gCVR_SaveState();
    SaveServices& services = gCVR_SaveServices();
    // A server lost from here on is told with what became of this save.
    const StoreUnderWay saving(StoreStep::Sending,
                               dumpFollowsTheStore() ? AfterTheStore::Dump : AfterTheStore::Nothing);
    state.mbSaveCancelled = false;
    gbPreviewRunning = false;
    // The alignment places the fields by the lengths that the reads give: what a failed read left
    // unread is asked for before it, and a read that fails again stores nothing. A chained save was
    // placed by the preparation, whose asking was the save's first: a read that still stands failed
    // placed the fields without it, and the next save asks again.
    if (!gDD_MayStore()) {
        gGLOB_WriteLog(QStringLiteral("Store of the design definitions failed"));
        return;
    }
    if (!state.mbChainedCommand && !alignAndUpdate(window)) return;
    const DesignNode root = window.tree().find(kRootKey);
    services.clearOptionValues(window.tree(), root);
    if (!isAccessMode("a") && !structureAccepted(window, root)) return;
    setPointer(platform::PointerHourglass);
    if (services.checkFieldPositions()) storeAndDump();
    showStatus(kStatusReady);
    setPointer(platform::PointerDefault);
}

// The exit's question about unsaved changes; false when the editor stays open.
bool unsavedChangesSettled(frm_Calvoro& window) {
    if (!gbModified) return true;
    const int answer = gGLOB_ShowMessage(kQuestion, kQuestionUnsaved, kYesNoCancelWarning);
    if (answer == platform::Yes) {
        {
            const ChainedCommand chained;
            mSaveCVR(window);
        }
        return !gbModified;
    }
    if (answer != platform::No) return false;
    gGLOB_WriteLog(QStringLiteral("Changes discarded at exit"));
    gbModified = false;
    return true;
}

double pixelsPerTwip(const QWidget& w) {
    return 1.0 / twipsPerPixel(w);
}

}  // namespace

SaveServices& gCVR_SaveServices() {
    static SaveServices services = defaultServices();
    return services;
}

SaveCommandState& gCVR_SaveState() {
    static SaveCommandState state;
    return state;
}

ChainedCommand::ChainedCommand() : before_(gCVR_SaveState().mbChainedCommand) {
    gCVR_SaveState().mbChainedCommand = true;
}

ChainedCommand::~ChainedCommand() {
    gCVR_SaveState().mbChainedCommand = before_;
}

void gCVR_ResetSaveState() {
    gCVR_UnloadMessageList();
    gCVR_SaveState() = SaveCommandState{};
    gCVR_SaveServices() = defaultServices();
    gbStylesheetWritten = false;
}

frm_ModelessErrors* gCVR_MessageList() {
    return messageList().data();
}

frm_ModelessErrors& gCVR_LoadMessageList(frm_Calvoro& window) {
    QPointer<frm_ModelessErrors>& list = messageList();
    if (!list) list = new frm_ModelessErrors(&window, window.tree());
    return *list;
}

void gCVR_UnloadMessageList() {
    // Deleted at once, so the main window has its height back before the next step.
    delete messageList().data();
}

bool mbPrepareToLeaveCVR(frm_Calvoro& window) {
    setPointer(platform::PointerHourglass);
    // The save's one decision, asked before the fields are placed, as a save asks it. While it refuses,
    // nothing is placed (the placing would ask for a failed read once more): the question about unsaved
    // changes is still asked, No still discards, and the save that Yes chains tells why it stores nothing.
    if (gDD_StoreRefusal()) {
        setPointer(platform::PointerDefault);
        return true;
    }
    const bool updated = alignAndUpdate(window);
    setPointer(platform::PointerDefault);
    if (updated && gCVR_SaveServices().checkFieldPositions()) return true;
    gbModified = true;
    return false;
}

void mSaveCVR(frm_Calvoro& window) {
    gDD_UndoUnlessStored([&window] { saveSteps(window); });
}

void mSaveAndExitCVR(frm_Calvoro& window) {
    // The exit closes the server's object set after the save: a server lost there is told with what the
    // save did.
    const StoreUnderWay command(StoreStep::None);
    mSaveCVR(window);
    if (gbModified || gCVR_SaveState().mbSaveCancelled) return;
    const ChainedCommand chained;
    mExitCVR(window);
}

void mExitCVR(frm_Calvoro& window) {
    // As for Save and Exit: the save that the question chains is told with the exit's calls.
    const StoreUnderWay command(StoreStep::None);
    if (!isAccessMode("r")) {
        // The preparation and the save that its question may chain are one save: when the editor
        // stays open without a store, the design is as the exit found it.
        const bool leaving = gDD_UndoUnlessStored([&window] {
            return (gCVR_SaveState().mbChainedCommand || mbPrepareToLeaveCVR(window)) &&
                   unsavedChangesSettled(window);
        });
        if (!leaving) return;
    }
    SaveServices& services = gCVR_SaveServices();
    mRemoveTempFiles();
    services.closeQueryObjectSet();
    services.unloadTableFields();
    window.mUnloadProperties();
    gCVR_UnloadMessageList();
    if (!gGLOB_IsUnattendedMode(gsAccessMode)) mWriteExitPlacement(window);
    if (!mbQueryUnloadCVR(window, UnloadMode::FromCode)) services.unloadMainWindow();
}

bool mbQueryUnloadCVR(frm_Calvoro& window, UnloadMode mode) {
    bool cancel = false;
    switch (mode) {
        case UnloadMode::CloseBox:
            mExitCVR(window);
            break;
        case UnloadMode::FromCode:
            cancel = false;
            break;
        case UnloadMode::SessionEnd:
            gGLOB_ShowMessage(kWarning, kWarningSessionEnd, kOkWarning);
            cancel = true;
            break;
        case UnloadMode::TaskManager:
            cancel = true;
            break;
    }
    if (!isAccessMode("r") && gbModified) cancel = true;
    return cancel;
}

void mRemoveTempFiles() {
    removeIconFiles(gCVR_SaveServices().removeFileFromServer);
    removeDebugFiles();
}

void mWriteExitPlacement(const frm_Calvoro& window) {
    const double ppt = pixelsPerTwip(window);
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    // A minimised window comes back normal at the next start; the normal placement is the last one
    // the window had in its normal state.
    const int state = window.isMaximized() && !window.isMinimized() ? 2 : 0;
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    auto twips = [ppt](int pixels) { return QString::number(std::lround(pixels / ppt)); };
    auto write = [](const char* name, const QString& value) {
        gREG_SetString(HKEY_LOCAL_MACHINE, kWindowKey, QString::fromLatin1(name), value);
    };
    write("WindowState", QString::number(state));
    write("WindowLeft", twips(normal.x() - origin.x()));
    write("WindowHeight", twips(normal.height()));
    write("WindowTop", twips(normal.y() - origin.y()));
    write("WindowWidth", twips(normal.width()));
}
