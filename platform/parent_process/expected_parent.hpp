#pragma once
// The process a helper program belongs to. Its starter names itself in CORVANE_TALVO_PARENT_PID, and the
// program is orphaned as soon as its parent is another process. The parent read at the program's own start
// does not do: a program whose starter ended before it looked has already been handed on, and under a
// subreaper (systemd --user, a session keeper) not to init, so it would take the subreaper for its parent
// and never end.
#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kParentProcessVariable = "CORVANE_TALVO_PARENT_PID";

// "CORVANE_TALVO_PARENT_PID=<this process>", for the environment of a program this process starts.
std::string parentProcessEntry();

// The parent the starter named; without the variable (a program started by hand), the parent now. Fails,
// saying why, when the variable holds no process id.
std::expected<pid_t, std::string> expectedParentProcess();

// Whether `expected` is no longer this process's parent. Async-signal-safe.
bool parentProcessGone(pid_t expected) noexcept;

}  // namespace platform
