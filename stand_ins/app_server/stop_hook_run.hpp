#pragma once
// Running one Stop hook as a runtime does when a turn ends: "/bin/sh -c <command>" in a process group of
// its own, with our environment, the hook's input (one JSON object) on its standard input, its output
// discarded and its diagnostics on our standard error. The turn waits for it; once its timeout has
// passed, the whole group is killed.
#include <string>
#include <string_view>

#include "stand_ins/app_server/invocation.hpp"
#include "stand_ins/app_server/session_stop_hooks.hpp"

namespace stand_in {

// How it ended, in words for the log ("exited with status 0", "killed after its 15 s timeout", ...).
std::string runStopHook(const SessionStopHook& hook, std::string_view input, const Environment& environment);

// The hook's input for the end of a turn: {"hook_event_name": "Stop", "session_id", "turn_id", ...}.
std::string stopHookInput(std::string_view threadID, std::string_view turnID, std::string_view cwd);

}  // namespace stand_in
