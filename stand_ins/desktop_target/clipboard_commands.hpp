#pragma once
// The target's clipboard commands, as a person's copy and paste would use the clipboard:
//   clipboard-set TEXT...   owns the CLIPBOARD selection with TEXT          -> "ok"
//   clipboard-set-files MIME PATH [MIME PATH]...  owns CLIPBOARD offering each file's bytes as its MIME  -> "ok"
//   clipboard-text          reads the CLIPBOARD selection as text           -> "ok clipboard TEXT" or "ok clipboard-empty"
#include <functional>
#include <string>

#include "stand_ins/desktop_target/command_line.hpp"

namespace stand_in {

// False when the command is none of these; `reply` answers it (later, for a read).
bool handleClipboardCommand(const TargetCommand& command, const std::function<void(const std::string&)>& reply);

}  // namespace stand_in
