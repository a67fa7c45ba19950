#pragma once
// A desktop session of the test's own with the capture executor composed over it as the application
// composes it (the X11 backend, the session's accessibility bus, Tesseract) and the target program
// started: for tests that capture or read the target's windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "app/computer_use/capture/display_screen_capture_access.hpp"
#include "app/computer_use/capture/macos_computer_capture_executor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/process_instance_identity.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

namespace wayfern::testing {

class DesktopCaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace std::chrono_literals;
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    auto screenshotter = platform::X11WindowScreenshotter::open(session_->displayName(), blocking_);
    ASSERT_TRUE(screenshotter) << screenshotter.error();
    screenshotter_ = std::move(*screenshotter);
    auto recognizer = platform::TesseractTextRecognizer::create();
    ASSERT_TRUE(recognizer) << recognizer.error().message;
    recognizer_ = std::move(*recognizer);
    access_ = std::make_unique<DisplayScreenCaptureAccess>(session_->displayName());
    content_ = std::make_unique<platform::WindowListShareableContent>(*desktop_, blocking_);
    capture_ = std::make_unique<MacOSComputerCaptureExecutor>(MacOSComputerCaptureExecutorParts{
        .clock = clock_,
        .blocking = blocking_,
        .access = *access_,
        .windows = *desktop_,
        .shareableContent = *content_,
        .screenshotter = *screenshotter_,
        .recognizer = *recognizer_,
        .readFacts = [client = client_.get()](std::span<const MacOSComputerRelatedWindowListRecord> records) {
          return MacOSComputerRelatedWindowAXFacts::read(*client, records);
        },
        .readIdentity = &platform::readProcessInstanceIdentity,
        .ownProcessID = static_cast<std::int32_t>(::getpid()),
    });
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Runs `operation` on the test's executor, serving the desktop's posted work, for at most 30 s;
  // nothing when it did not end by then (the failure is added).
  template <typename T>
  std::optional<T> drive(boost::asio::awaitable<T> operation, const std::string& what) {
    using namespace std::chrono_literals;
    auto outcome = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (outcome.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < end) {
      posted_.runQueued();
      io_.restart();
      io_.run_for(10ms);
    }
    if (outcome.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << what << " did not end within 30 s";
      return std::nullopt;
    }
    return outcome.get();
  }

  // The window a target command opened (the last word of its answer).
  std::optional<std::uint32_t> openedWindow(const std::string& command) {
    const auto window = target_->command(command);
    if (!window) {
      ADD_FAILURE() << window.error();
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(window->substr(window->rfind(' ') + 1)));
  }

  // The window's frame once the window manager lists it (it does a moment after the window maps).
  std::optional<platform::DesktopRect> listedFrame(std::uint32_t windowID) {
    using namespace std::chrono_literals;
    for (const auto giveUp = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
         std::chrono::steady_clock::now() < giveUp;) {
      const auto windows = platform::shareableWindowsOfList(desktop_->copyWindowListDescriptions(false));
      if (windows) {
        for (const auto& window : *windows) {
          if (window.windowID == windowID) return window.frame;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the window manager never listed window " << windowID;
    return std::nullopt;
  }

  std::unique_ptr<platform::testing::DesktopSession> session_;
  platform::testing::PostedWork posted_;
  foundation::BlockingExecutor blocking_{3};
  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::unique_ptr<platform::X11WindowScreenshotter> screenshotter_;
  std::unique_ptr<platform::TesseractTextRecognizer> recognizer_;
  std::unique_ptr<DisplayScreenCaptureAccess> access_;
  std::unique_ptr<platform::WindowListShareableContent> content_;
  std::unique_ptr<MacOSComputerCaptureExecutor> capture_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
};

}  // namespace wayfern::testing
