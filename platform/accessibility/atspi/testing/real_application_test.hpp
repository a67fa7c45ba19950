#pragma once
// The fixture of end-to-end tests against Debian applications: a desktop session of the test's own
// (Xvfb, openbox, the accessibility bus), the AT-SPI client on it, and the application a case starts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

class AtspiRealApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace std::chrono_literals;
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto client = AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), [](std::function<void()>) {}, nullptr, nullptr, 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
  }
  void TearDown() override {
    client_.reset();
    application_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Starts the program and answers its window whose title holds `title`.
  AccessibilityElement open(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& title) {
    using namespace std::chrono_literals;
    auto started = RealApplication::start(*session_, program, arguments);
    if (!started) {
      ADD_FAILURE() << started.error();
      return {};
    }
    application_ = std::move(*started);
    const auto window = application_->findWindow(*client_, title, 60s);
    EXPECT_TRUE(window) << program << "'s window \"" << title << "\" never showed in the accessibility tree";
    return window ? window->first : AccessibilityElement{};
  }

  std::unique_ptr<DesktopSession> session_;
  std::unique_ptr<AtspiAccessibilityClient> client_;
  std::unique_ptr<RealApplication> application_;
};

}  // namespace platform::testing
