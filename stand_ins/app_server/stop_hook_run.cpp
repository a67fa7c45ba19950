#include "stand_ins/app_server/stop_hook_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/child_process.hpp"

namespace stand_in {

std::string runStopHook(const SessionStopHook& hook, std::string_view input, const Environment& environment) {
  std::array<int, 2> pipe{-1, -1};
  if (::pipe2(pipe.data(), O_CLOEXEC) != 0) return "not started: no pipe (" + std::string(std::strerror(errno)) + ")";
  const foundation::UniqueDescriptor readEnd(pipe[0]);
  foundation::UniqueDescriptor writeEnd(pipe[1]);
  const foundation::UniqueDescriptor discard(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  auto child = platform::ChildProcess::spawn(
      platform::ExecutableFile("/bin/sh"), {"-c", hook.command}, entries,
      platform::ChildStandardStreams{readEnd.get(), discard.get(), STDERR_FILENO}, platform::ProcessGroup::own);
  if (!child) return "not started: " + child.error().describe();
  // A hook that never reads must not hold us: the input is small, and a full pipe fails the write.
  (void)::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);
  (void)foundation::writeAll(writeEnd.get(), input);
  (void)writeEnd.close();
  auto ended = child->waitForExit(std::chrono::seconds(hook.timeoutSeconds));
  if (ended && *ended) {
    const platform::ChildTermination& how = **ended;
    (void)::kill(-child->processID(), SIGKILL);  // what it left running in its group goes with it
    return how.kind == platform::ChildTermination::Kind::exited ? "exited with status " + std::to_string(how.status)
                                                                : "ended by signal " + std::to_string(how.status);
  }
  (void)::kill(-child->processID(), SIGKILL);
  (void)child->waitForExit(std::chrono::seconds(5));
  return "killed after its " + std::to_string(hook.timeoutSeconds) + " s timeout";
}

std::string stopHookInput(std::string_view threadID, std::string_view turnID, std::string_view cwd) {
  const foundation::Json input = foundation::JsonObject{{"cwd", foundation::Json(cwd)},
                                                        {"hook_event_name", foundation::Json("Stop")},
                                                        {"session_id", foundation::Json(threadID)},
                                                        {"stop_hook_active", foundation::Json(false)},
                                                        {"turn_id", foundation::Json(turnID)}};
  return foundation::writeJson(input).value_or("{}");
}

}  // namespace stand_in
