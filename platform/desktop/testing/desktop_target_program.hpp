#pragma once
// For tests: the desktop target program (stand-in-desktop-target) started in a desktop session and
// driven over its standard input, one command and one answer line at a time.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

class DesktopTargetProgram {
 public:
  static constexpr std::chrono::milliseconds kAnswerTimeout = foundation::testing::kWaitLimit;

  // Waits for its "ready" line.
  static std::expected<std::unique_ptr<DesktopTargetProgram>, std::string> start(
      const DesktopSession& session, const std::vector<std::string>& arguments = {});
  ~DesktopTargetProgram();

  pid_t processID() const { return child_.processID(); }
  // The answer line ("ok ..." or "error ..."), or why none came.
  std::expected<std::string, std::string> command(const std::string& line,
                                                  std::chrono::milliseconds timeout = kAnswerTimeout);
  // "ok" or the failure.
  std::expected<void, std::string> expectOk(const std::string& line);
  // Opens a full window (or a small one) and gives its X window id once it is mapped.
  std::expected<std::uint32_t, std::string> openWindow(const std::string& name, const std::string& title,
                                                       bool small = false);
  // Ends it at once (SIGKILL) and reaps it.
  void kill();

 private:
  explicit DesktopTargetProgram(ChildProcess child) : child_(std::move(child)), output_(child_.standardOutput()) {}

  ChildProcess child_;
  foundation::testing::PipeReader output_;
};

}  // namespace platform::testing
