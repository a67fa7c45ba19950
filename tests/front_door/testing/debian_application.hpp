#pragma once
// For the front-door tests: a Debian application as a person starts it on the suite's desktop, its
// standard output kept in a file, how it ended read from its process.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern::front_door {

using namespace std::chrono_literals;

// A Debian application started on the desktop as a person starts it, its standard output kept in a file.
class DebianApplication {
 public:
  DebianApplication(std::unique_ptr<platform::ChildProcess> process, std::filesystem::path output)
      : process_(std::move(process)), output_(std::move(output)) {}
  ~DebianApplication() {
    if (!process_ || ended_) return;
    (void)process_->sendSignal(SIGKILL);
    (void)process_->waitForExit(5s);
  }
  DebianApplication(const DebianApplication&) = delete;
  DebianApplication& operator=(const DebianApplication&) = delete;

  std::uint32_t processID() const { return std::uint32_t(process_->processID()); }
  std::uint32_t window() const { return window_; }
  void setWindow(std::uint32_t window) { window_ = window; }
  // How it ended, once it has ended within `limit`.
  std::optional<platform::ChildTermination> end(std::chrono::milliseconds limit) {
    std::optional<platform::ChildTermination> termination;
    wayfern::testing::pumpUntil(
        [&] {
          const auto ended = process_->waitForExit(0ms);
          if (ended && *ended) termination = **ended;
          return termination.has_value();
        },
        limit);
    ended_ = termination.has_value();
    return termination;
  }
  std::string output() const { return foundation::testing::readTestFile(output_); }

 private:
  std::unique_ptr<platform::ChildProcess> process_;
  std::filesystem::path output_;
  std::uint32_t window_ = 0;
  bool ended_ = false;
};

}  // namespace wayfern::front_door
