#pragma once
// The commands that end an edit: save, save-and-exit and exit, and the close of the main window.
// The save brings the layout and the structure links up to date, runs the structure checks, refuses
// positions beyond column 255, stores every change in one transaction and has the server dump the
// form. The exit offers to save, removes the temporary files, closes the query object set, unloads
// the other windows, writes the window placement and ends the program.
//
// The main window binds mnuFSave, mnuFSaveExit and mnuFExit to mSaveCVR, mSaveAndExitCVR and
// mExitCVR, and its close to mbQueryUnloadCVR. Whatever can end the program throws
// platform::ProgramExit, so each of them must run inside the window's guard.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/DesignTree.h"
#include "editor/mod_StructureChecks.h"
#include "platform/Hooks.h"
#include "server/mod_External_Actions.h"
#include "storage/mod_DesignDefinitions.h"

class frm_Calvoro;
class frm_ModelessErrors;

// What the commands need of other units. Each entry starts bound to the real service, but for the
// store, which the start-up binds; tests bind fakes.
struct SaveServices {
    template <class Signature>
    using Hook = platform::Hook<Signature>;
    Hook<void(const DesignTree& tree)> align{"SaveServices::align"};
    // False when the design cannot be stored (the user has been told).
    Hook<bool()> updateStructure{"SaveServices::updateStructure"};
    Hook<void(const DesignTree& tree, DesignNode root)> clearOptionValues{"SaveServices::clearOptionValues"};
    Hook<bool(const DesignTree& tree, DesignNode root, const MessageListAccess& list)> checkStructure{
        "SaveServices::checkStructure"};
    Hook<bool()> checkFieldPositions{"SaveServices::checkFieldPositions"};
    // Every new, changed and deleted record in one committed transaction; not stored otherwise.
    Hook<StoreResult()> store{"SaveServices::store"};
    Hook<int32_t()> abortTransaction{"SaveServices::abortTransaction"};
    // Not dumped and told: the box has said that the form could not be dumped; none is added.
    Hook<DumpResult()> dumpForm{"SaveServices::dumpForm"};
    Hook<void(const QString& path, const QString& name)> removeFileFromServer{
        "SaveServices::removeFileFromServer"};
    Hook<void()> closeQueryObjectSet{"SaveServices::closeQueryObjectSet"};
    // The table-field picker, which its own unit loads.
    Hook<void()> unloadTableFields{"SaveServices::unloadTableFields"};
    // The main window's unload: quits the server session and ends the program.
    Hook<void()> unloadMainWindow{"SaveServices::unloadMainWindow"};
};
SaveServices& gCVR_SaveServices();

// The commands' own state, kept for the one main window.
struct SaveCommandState {
    bool mbChainedCommand = false;  // the command now running skips the prelude its caller just ran
    bool mbSaveCancelled = false;   // the last save was cancelled at the structure question
    bool mbErrorListShown = false;  // the message list holds the findings of the last check
};
SaveCommandState& gCVR_SaveState();

// Marks the command run while it lives as chained to the one that runs it (mbChainedCommand), and
// sets the mark back to what it found on every way out: a return, an exception, the program's end.
// Left set, the mark would make every later save skip its alignment and structure update.
class ChainedCommand {
  public:
    ChainedCommand();
    ~ChainedCommand();
    ChainedCommand(const ChainedCommand&) = delete;
    ChainedCommand& operator=(const ChainedCommand&) = delete;

  private:
    const bool before_;
};

// Back to a fresh run: state, bindings, message list unloaded.
void gCVR_ResetSaveState();

// The message list of the structure checks; null while it is not loaded.
frm_ModelessErrors* gCVR_MessageList();
// Loads the message list (docked under the window) when it is not loaded yet.
frm_ModelessErrors& gCVR_LoadMessageList(frm_Calvoro& window);
void gCVR_UnloadMessageList();

// Why the main window is asked to close.
enum class UnloadMode {
    CloseBox = 0,     // the close box or the window menu's Close: runs the exit
    FromCode = 1,     // the exit's own unload
    SessionEnd = 2,   // the desktop session ends: always refused, with a message
    TaskManager = 3,  // an outside request to end: refused without a box, said on standard error
};

// Save: afterwards gbModified still set means nothing was stored; mbSaveCancelled tells a Cancel. A save
// that stores nothing leaves the design in memory as it found it (gDD_UndoUnlessStored).
void mSaveCVR(frm_Calvoro& window);
// Save, then exit when the save left nothing unsaved and was not cancelled.
void mSaveAndExitCVR(frm_Calvoro& window);
// Exit: returns only when the editor stays open, with the design in memory as the exit found it unless
// its save stored; otherwise the program ends inside it.
void mExitCVR(frm_Calvoro& window);
// Whether the close is refused. A close box runs the exit, which ends the program when it runs to
// its end. Every close is refused while unsaved changes remain outside read-only mode.
bool mbQueryUnloadCVR(frm_Calvoro& window, UnloadMode mode);

// Before leaving an edit (the exit, the start of the runtime form): alignment, structure update and
// the column-255 check. False, with gbModified set, when the design may not be left as it is.
bool mbPrepareToLeaveCVR(frm_Calvoro& window);

// The temporary files of the run: icon pictures (also on the server) and debug files.
void mRemoveTempFiles();

// The window placement under the program key's subkey "Window": state 0 normal or minimised, 2
// maximised, with the last normal placement in twips.
void mWriteExitPlacement(const frm_Calvoro& window);
