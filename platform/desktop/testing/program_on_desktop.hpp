#pragma once
// For display tests: runs a program (xdotool, wmctrl, ...) on a test session's display while the test's
// own loops keep turning, so the windows it acts on keep answering.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

// Runs the test's loops until `done` holds or the time-out passes; false then.
using DesktopTestLoop = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds timeout)>;

// What the program wrote to one of its pipes (its standard output or error), once it has ended.
inline std::string readEndedProgramsStream(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  return text;
}

// True when the program exits 0 within the time-out; otherwise the test's log says how it ended and what
// it wrote to its standard error, so a failed step shows its cause.
inline bool runProgramOnDesktop(const DesktopSession& session, const std::string& program,
                                const std::vector<std::string>& arguments, const DesktopTestLoop& runUntil,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  std::string command = program;
  for (const auto& argument : arguments) command += " " + argument;
  auto child = ChildProcess::spawn(program, arguments, session.clientEnvironment());
  if (!child) {
    std::fprintf(stderr, "%s: not started: %s\n", command.c_str(), child.error().describe().c_str());
    return false;
  }
  std::optional<ChildTermination> ended;
  runUntil(
      [&] {
        ended = child->waitForExit(std::chrono::milliseconds(0)).value_or(std::nullopt);
        return ended.has_value();
      },
      timeout);
  if (ended && *ended == ChildTermination{ChildTermination::Kind::exited, 0}) return true;
  if (!ended) {
    std::fprintf(stderr, "%s: still running after %lld ms\n", command.c_str(), static_cast<long long>(timeout.count()));
  } else {
    std::fprintf(stderr, "%s: %s %d: %s\n", command.c_str(),
                 ended->kind == ChildTermination::Kind::exited ? "exited" : "ended by signal", ended->status,
                 readEndedProgramsStream(child->standardError()).c_str());
  }
  return false;
}

// What the program printed on its standard output when it exits 0 within the time-out (its output is
// small: it is read once the program ended); none otherwise, with what it wrote to its standard error in
// `error` when given.
inline std::optional<std::string> programOutputOnDesktop(const DesktopSession& session, const std::string& program,
                                                         const std::vector<std::string>& arguments,
                                                         const DesktopTestLoop& runUntil,
                                                         std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                                         std::string* error = nullptr) {
  auto child = ChildProcess::spawn(program, arguments, session.clientEnvironment());
  if (!child) return std::nullopt;
  std::optional<ChildTermination> ended;
  runUntil(
      [&] {
        ended = child->waitForExit(std::chrono::milliseconds(0)).value_or(std::nullopt);
        return ended.has_value();
      },
      timeout);
  if (!ended || *ended != ChildTermination{ChildTermination::Kind::exited, 0}) {
    if (error) *error = ended ? readEndedProgramsStream(child->standardError()) : "still running";
    return std::nullopt;
  }
  return readEndedProgramsStream(child->standardOutput());
}

}  // namespace platform::testing
