#pragma once
// For display tests: runs a program (xdotool, wmctrl, ...) on a test session's display while the test's
// own loops keep turning, so the windows it acts on keep answering.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

// Runs the test's loops until `done` holds or the time-out passes; false then.
using DesktopTestLoop = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds timeout)>;

// True when the program exits 0 within the time-out.
inline bool runProgramOnDesktop(const DesktopSession& session, const std::string& program,
                                const std::vector<std::string>& arguments, const DesktopTestLoop& runUntil,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  auto child = ChildProcess::spawn(program, arguments, session.clientEnvironment());
  if (!child) return false;
  std::optional<ChildTermination> ended;
  runUntil(
      [&] {
        ended = child->waitForExit(std::chrono::milliseconds(0)).value_or(std::nullopt);
        return ended.has_value();
      },
      timeout);
  return ended && *ended == ChildTermination{ChildTermination::Kind::exited, 0};
}

}  // namespace platform::testing
