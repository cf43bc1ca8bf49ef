#pragma once
// The ids of the main window's commands, each declared once below. Code names a command by its id
// (cmd::mnuFSave), so a misspelt command does not compile; the id's name is the object name of its
// menu item and toolbar button. A name written as a literal ("mnuFSave") is checked while compiling
// as well.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

// clang-format off
#define CALVORO_COMMAND_IDS(X)                                                                        \
    X(mnuFile) X(mnuFSave) X(mnuFSep1) X(mnuOPreview) X(mnuOPreviewMO) X(mnuOSO) X(mnuOMO)           \
    X(mnuFSep2) X(mnuFSaveExit) X(mnuFExit)                                                           \
    X(mnuEdit) X(mnuECut) X(mnuECopy) X(mnuEPaste) X(mnuEDelete) X(mnuESep1) X(mnuMove) X(mnuMUp)     \
    X(mnuMDown) X(mnuMLeft) X(mnuMRight) X(mnuESep2) X(mnuEProperties)                                \
    X(mnuOptions) X(mnuVFldProps) X(mnuVDefault) X(mnuVGeneral) X(mnuVLabel) X(mnuVPosition)          \
    X(mnuVDisplay) X(mnuVMiscellaneous) X(mnuVZoom) X(mnuVEnums) X(mnuVGrpProps) X(mnuVDefGrpProps)   \
    X(mnuVExtGrpProps)                                                                                \
    X(mnuInsert) X(mnuEInsertGroup) X(mnuEInsertField) X(mnuInsertPicture) X(mnuISep1)               \
    X(mnuOOneTableField) X(mnuOGenerateForm)                                                          \
    X(mnuTools) X(mnu_Tprs) X(mnu_Tscr) X(mnuTSep1) X(mnu_Tdal) X(mnuTSep2) X(mnu_Tstc) X(mnu_Tcmd)  \
    X(mnuTSep3) X(mnu_Tses) X(mnu_Tfrm) X(mnu_Tind) X(mnu_Tvtd)                                      \
    X(mnuHelp) X(mnuHSearch) X(mnuHContents) X(mnuHGlossary) X(mnuHStyle) X(mnuHSep1) X(mnuHAbout)   \
    X(cvrDebugView)
// clang-format on

enum class CommandId : uint8_t {
#define CALVORO_COMMAND_ID(name) name,
    CALVORO_COMMAND_IDS(CALVORO_COMMAND_ID)
#undef CALVORO_COMMAND_ID
};

namespace cmd {
using enum CommandId;
}

inline constexpr std::array kCommandNames = {
#define CALVORO_COMMAND_NAME(name) std::string_view(#name),
    CALVORO_COMMAND_IDS(CALVORO_COMMAND_NAME)
#undef CALVORO_COMMAND_NAME
};
inline constexpr size_t kCommandCount = kCommandNames.size();

constexpr std::string_view commandName(CommandId id) {
    return kCommandNames[size_t(id)];
}

// A command as a function takes it: by its id, or by its name written as a literal, which must be
// the name of an id (anything else fails to compile).
struct Command {
    CommandId id;
    constexpr Command(CommandId i) : id(i) {}                // NOLINT: an id is a command
    consteval Command(const char* name) : id(idOf(name)) {}  // NOLINT: a checked literal is too
    constexpr operator CommandId() const { return id; }      // NOLINT

  private:
    static consteval CommandId idOf(std::string_view name) {
        for (size_t i = 0; i < kCommandCount; ++i)
            if (kCommandNames[i] == name) return CommandId(i);
        throw std::logic_error("no such command");
    }
};
