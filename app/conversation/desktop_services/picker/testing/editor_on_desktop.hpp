#pragma once
// For the companion picker's desktop tests: the desktop layer on a session of the test's own and
// mousepad, a Debian editor, as the companion's target, its window found by its owner as the X server
// has it. The editor is killed with the fixture.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

class EditorOnDesktop {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  // Fails the test when the desktop cannot be opened or the editor started; `waitUntil` runs what the
  // test runs while it waits.
  void start(const platform::testing::DesktopSession& session, Poster poster,
             const std::function<bool(const std::function<bool()>&)>& waitUntil) {
    auto desktop = platform::X11Desktop::open(
        {session.displayName(), std::chrono::seconds(2), std::move(poster), nullptr, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto editor = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"), {"--disable-server"},
                                                session.clientEnvironment());
    ASSERT_TRUE(editor);
    editor_ = std::make_unique<platform::ChildProcess>(std::move(*editor));
    ASSERT_TRUE(waitUntil([this] { return (window_ = findWindow()) != 0; })) << "mousepad showed no window";
  }
  ~EditorOnDesktop() {
    if (editor_) {
      (void)editor_->sendSignal(SIGKILL);
      (void)editor_->waitForExit(std::chrono::seconds(5));
    }
  }

  platform::X11Desktop& desktop() const { return *desktop_; }
  std::uint32_t window() const { return window_; }
  std::int32_t processID() const { return editor_ ? std::int32_t(editor_->processID()) : 0; }

 private:
  std::uint32_t findWindow() const {
    namespace key = platform::window_record_key;
    const auto windows = desktop_->copyOnScreenWindowList();
    if (!windows) return 0;
    for (const auto& record : *windows) {
      const auto* owner = record.find(key::ownerPID);
      const auto* number = record.find(key::windowNumber);
      if (owner && number && owner->exactInteger() == editor_->processID())
        return std::uint32_t(*number->exactInteger());
    }
    return 0;
  }

  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::ChildProcess> editor_;
  std::uint32_t window_ = 0;
};

}  // namespace wayfern::testing
