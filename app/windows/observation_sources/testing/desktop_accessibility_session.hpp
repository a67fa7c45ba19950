#pragma once
// For end-to-end tests of the accessibility sources: a desktop session of the test's own (Xvfb,
// openbox, the accessibility bus), the X11 desktop and the AT-SPI client on it, and blocking lanes for
// the sources' accessibility calls. The test's io_context is the main executor: the desktop's and the
// client's handlers are posted there, and `runUntil` runs it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::testing {

// The X11 desktop of a test's own session: its display, its handlers posted with `post`.
inline platform::X11DesktopOptions x11DesktopOptionsFor(const platform::testing::DesktopSession& session,
                                                        platform::MainContextPost post) {
  platform::X11DesktopOptions options;
  options.displayName = session.displayName();
  options.callTimeout = std::chrono::seconds(2);
  options.post = std::move(post);
  // Login-session notifications are not what these tests look at: no bus is listened to.
  options.sessionNotifications = {"", "", std::nullopt};
  return options;
}

class DesktopAccessibilitySession {
 public:
  // Fails the test (and answers false) when a part cannot be started.
  bool start() {
    auto session = platform::testing::DesktopSession::start();
    if (!session) {
      ADD_FAILURE() << session.error();
      return false;
    }
    session_ = std::move(*session);
    const platform::MainContextPost post = [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); };
    auto desktop = platform::X11Desktop::open(x11DesktopOptionsFor(*session_, post));
    if (!desktop) {
      ADD_FAILURE() << desktop.error().describe();
      return false;
    }
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post, desktop_.get(), desktop_.get()});
    if (!client) {
      ADD_FAILURE() << client.error();
      return false;
    }
    client_ = std::move(*client);
    if (!client_->isProcessTrusted()) {
      ADD_FAILURE() << client_->busFailure();
      return false;
    }
    return true;
  }
  ~DesktopAccessibilitySession() {
    // The lanes' calls under way use the client: they end before it goes.
    pool_.reset();
    targets_.clear();
    client_.reset();
    desktop_.reset();
  }

  std::unique_ptr<platform::testing::DesktopTargetProgram>& startTarget() {
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    if (!target) {
      ADD_FAILURE() << target.error();
      std::abort();
    }
    targets_.push_back(std::move(*target));
    return targets_.back();
  }

  // Runs the main executor until `done` holds; false when `timeout` passes first.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      io.run_one_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Runs the main executor until `call` answers; a call that never does ends the test program.
  template <class Value>
  Value answered(boost::asio::awaitable<Value> call) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(call));
    if (!runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
      ADD_FAILURE() << "no answer";
      std::abort();
    }
    return answer.get();
  }

  AccessibilityCallLanes lanes() { return blockingAccessibilityCallLanes(*pool_); }
  platform::AccessibilityClient& accessibility() { return *client_; }
  platform::X11Desktop& desktop() { return *desktop_; }
  std::shared_ptr<platform::X11Desktop> sharedDesktop() { return desktop_; }
  // For starting other programs on its display (`clientEnvironment()`).
  const platform::testing::DesktopSession& session() const { return *session_; }
  std::string logs() const { return session_ ? session_->logs() : std::string(); }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};

 private:
  // Destroyed first: before the client its calls use and the io_context its callers resume on.
  std::optional<foundation::BlockingExecutor> pool_{std::in_place, 2};
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::vector<std::unique_ptr<platform::testing::DesktopTargetProgram>> targets_;
};

}  // namespace wayfern::testing
