#pragma once
// A display of the test's own (Xvfb + openbox + the accessibility bus) with the desktop target
// program's main window open, read over AT-SPI by readers of that window on the system clock.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {

class AtspiReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start(sessionOptions());
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    platform::X11DesktopOptions options;
    options.displayName = session_->displayName();
    options.post = posted_.poster();
    auto desktop = platform::X11Desktop::open(std::move(options));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), desktop_.get(), desktop_.get(), std::chrono::seconds(5)});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    startTarget();
  }

  // The desktop the tests read on; a fixture whose session bus must start services on demand names them.
  virtual platform::testing::DesktopSessionOptions sessionOptions() const { return {}; }

  // Starts the program the tests read and sets `windowID_` and `frame_`: the desktop target with its main
  // window, unless a fixture of other programs starts its own.
  virtual void startTarget() {
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Target main");
    ASSERT_TRUE(window) << window.error();
    windowID_ = *window;
    ASSERT_TRUE(posted_.runUntil([&] { return findWindow(); })) << "the window never showed in the tree";
  }
  void TearDown() override {
    client_.reset();
    target_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  bool findWindow() {
    const auto windows = client_->copyAttributeValue(client_->applicationElement(target_->processID()), "AXWindows");
    if (!windows) return false;
    for (const auto& candidate : windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      if (client_->copyAttributeValue(candidate, "AXTitle") == platform::AccessibilityValue::string("Target main")) {
        frame_ = candidate;
        return true;
      }
    }
    return false;
  }

  MacOSComputerAccessibilityReader reader(bool observing) {
    MacOSComputerAccessibilityReader result;
    result.client = client_.get();
    result.clock = &clock_;
    result.windowID = windowID_;
    result.deadline = clock_.now() + foundation::testing::kWaitLimit;
    result.includesTextSelection = true;
    if (observing) {
      result.observationDiagnostics =
          std::make_shared<MacOSComputerAXObservationDiagnostics>(*client_, clock_, result.deadline);
    }
    return result;
  }

  // The element id of the first element with `role`, breadth first from the window over the visible
  // children, as a walk numbers it.
  std::optional<std::string> idOfRole(std::string_view role) {
    const auto plain = reader(false);
    std::deque<std::pair<platform::AccessibilityElement, std::string>> queue{{frame_, "0"}};
    for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
      const auto [element, id] = queue.front();
      queue.pop_front();
      if (plain.readAttributeValue(element, "AXRole", ComputerAccessibilityAttribute::role).value_or(std::nullopt) == role) {
        return id;
      }
      const auto children = plain.readVisibleChildren(element);
      if (!children) continue;
      for (const auto& child : children->children) queue.emplace_back(child.element, id + "/" + std::to_string(child.index));
    }
    return std::nullopt;
  }

  // The first element (breadth first, lists left closed) whose role and subrole read so.
  std::optional<platform::AccessibilityElement> find(std::string_view role, std::optional<std::string_view> subrole = {},
                                           std::optional<std::string_view> title = {}) {
    const auto plain = reader(false);
    std::deque<platform::AccessibilityElement> queue{frame_};
    for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
      const auto element = queue.front();
      queue.pop_front();
      const auto elementRole = plain.readAttributeValue(element, "AXRole", ComputerAccessibilityAttribute::role).value_or(std::nullopt);
      const auto elementSubrole = plain.readAttributeValue(element, "AXSubrole", ComputerAccessibilityAttribute::subrole).value_or(std::nullopt);
      const auto elementTitle = plain.readAttributeValue(element, "AXTitle", ComputerAccessibilityAttribute::title).value_or(std::nullopt);
      if (elementRole == role && (!subrole || elementSubrole == *subrole) && (!title || elementTitle == *title)) {
        return element;
      }
      if (elementRole == "AXList") continue;
      const auto children = plain.readChildren(element);
      if (!children) continue;
      for (const auto& child : children->children) queue.push_back(child.element);
    }
    return std::nullopt;
  }

  // Clicks the middle of the element with the session's pointer, as a person would.
  void click(const platform::AccessibilityElement& element) {
    const auto frame = reader(false).readFrameRequired(element);
    ASSERT_TRUE(frame);
    auto run = platform::ChildProcess::spawn(
        platform::ExecutableFile("/usr/bin/xdotool"),
        {"mousemove", "--sync", std::to_string(static_cast<int>(frame->x + frame->width / 2)),
         std::to_string(static_cast<int>(frame->y + frame->height / 2)), "click", "1"},
        session_->clientEnvironment());
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->waitForExit(foundation::testing::kWaitLimit).value_or(std::nullopt));
  }

  foundation::SystemClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t windowID_ = 0;
  platform::AccessibilityElement frame_;
  MacOSComputerPageActionDirections pageScroll_;
};

}  // namespace wayfern
