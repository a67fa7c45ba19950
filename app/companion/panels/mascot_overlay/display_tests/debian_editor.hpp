#pragma once
// For our panels' display tests: mousepad, a Debian editor, as the other application beside a panel,
// started on the suite's desktop with its window shown and active.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

class DebianEditor {
 public:
  // Fails the test (fatally) when mousepad showed no active window within 30 s. `arguments` go to mousepad
  // ("--disable-server": a process of its own even when another mousepad runs).
  void start(const OverlayDesktop& desktop, std::vector<std::string> arguments = {}) {
    // mousepad remembers its window's size and maximised state for its next start, written on a timer
    // a kill may come before: settings kept in its memory only give every start the same window,
    // whatever the one before ended in. In place of the session's own backend, not after it: a program
    // reads the first of two entries of one name.
    auto environment = desktop.session->clientEnvironment();
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("GSETTINGS_BACKEND="); });
    environment.push_back("GSETTINGS_BACKEND=memory");
    auto editor = platform::ChildProcess::spawn("/usr/bin/mousepad", std::move(arguments), environment);
    ASSERT_TRUE(editor);
    process_ = std::make_unique<platform::ChildProcess>(std::move(*editor));
    const auto processID = std::uint32_t(process_->processID());
    const ServerView& server = *desktop.server;
    ASSERT_TRUE(pumpUntil(
        [&] {
          for (const std::uint32_t candidate : server.clientList()) {
            if (server.cardinals(candidate, "_NET_WM_PID") == std::vector<std::uint32_t>{processID} &&
                server.frameOf(candidate)) {
              window_ = candidate;
            }
          }
          return window_ != 0 && server.activeWindow() == window_;
        },
        std::chrono::seconds(30)))
        << "mousepad showed no active window";
  }
  ~DebianEditor() {
    if (!process_) return;
    (void)process_->sendSignal(SIGKILL);
    (void)process_->waitForExit(std::chrono::seconds(5));
  }

  std::uint32_t window() const { return window_; }
  std::int32_t processID() const { return process_ ? std::int32_t(process_->processID()) : 0; }

 private:
  std::unique_ptr<platform::ChildProcess> process_;
  std::uint32_t window_ = 0;
};

}  // namespace wayfern::testing
