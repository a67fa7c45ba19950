#pragma once
// What the peer checks read of a running process in /proc: whether it is traced, whether it started
// with a variable that makes the loader run other code, when it started (a process that reused its id
// started later) and whether its process descriptor still shows it running.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// /proc/<pid>/<name>, bounded; nothing when it cannot be read.
std::optional<std::string> readProcFile(pid_t processID, std::string_view name);

// The "TracerPid:" line of /proc/<pid>/status is 0 when nothing traces the process; no such line counts
// as traced.
bool statusShowsTracer(std::string_view status);

// The environment the process started with, the one its loader read: NUL-separated entries.
bool carriesLoaderInjection(std::string_view environment);

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot, as text.
std::optional<std::string> processStartTime(pid_t processID);

// True while the process of the descriptor (a pidfd) has not ended.
bool processStillRunning(int processDescriptor);

}  // namespace wayfern
