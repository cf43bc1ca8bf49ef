#pragma once
// The ids of the main window's commands. Each is declared once, by its row of the command table
// (`.id = cmd::mnuFSave` in src/editor/frm_Calvoro_CommandTable.cpp): the build lists the rows' ids in
// their order in editor/CommandIdList.h, which only the editor's units include, so a new command
// recompiles the editor and nothing below it. Code names a command by its id (cmd::mnuFSave), so a misspelt
// command does not compile; the id's name is the object name of its menu item and toolbar button. A
// name written as a literal ("mnuFSave") is checked while compiling as well.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "editor/CommandIdList.h"  // CALVORO_COMMAND_IDS: made by the build from the rows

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
