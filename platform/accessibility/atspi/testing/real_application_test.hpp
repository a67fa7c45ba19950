#pragma once
// The fixture of tests that read Debian applications over AT-SPI: a desktop session of the test's own
// (Xvfb + openbox + the accessibility bus) and a trusted AT-SPI client on it; the application a test
// starts (`open`) is ended before the session, whose logs a failed test prints. `Base` is the gtest base
// (::testing::Test, or ::testing::TestWithParam<...> for a table of applications).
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

template <typename Base = ::testing::Test>
class RealApplicationTest : public Base {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto client = AtspiAccessibilityClient::open({session_->sessionBusAddress(), session_->displayName(),
                                                  [](std::function<void()>) {}, nullptr, nullptr, std::chrono::seconds(5)});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
  }
  void TearDown() override {
    client_.reset();
    application_.reset();
    if (this->HasFailure() && session_) std::cerr << session_->logs();
  }

  // Starts the program and answers its window whose title holds `title`.
  AccessibilityElement open(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& title) {
    auto started = RealApplication::start(*session_, program, arguments);
    if (!started) {
      ADD_FAILURE() << started.error();
      return {};
    }
    application_ = std::move(*started);
    const auto window = application_->findWindow(*client_, title, std::chrono::seconds(60));
    EXPECT_TRUE(window) << program << "'s window \"" << title << "\" never showed in the accessibility tree";
    return window ? window->first : AccessibilityElement{};
  }

  std::unique_ptr<DesktopSession> session_;
  std::unique_ptr<AtspiAccessibilityClient> client_;
  std::unique_ptr<RealApplication> application_;
};

}  // namespace platform::testing
