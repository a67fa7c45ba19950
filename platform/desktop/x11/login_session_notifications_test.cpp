// The X11 desktop's wake, unlock and session notifications against services of the test's own: on the
// desktop session's private bus the test owns the login manager's and the screen saver's names (standing
// in for the system bus too, which tests never reach) and sends their signals.
#include "platform/desktop/x11/login_session_notifications.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/test_bus_connection.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace platform {
namespace {

namespace announced = workspace_notification;
using Names = std::vector<std::string>;

constexpr const char* kTestSessionPath = "/org/freedesktop/login1/session/_31";

GVariant* sessionActiveChanged(bool active) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "Active", g_variant_new_boolean(active));
  return g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr);
}

class LoginSessionNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    service_.emplace(session_->sessionBusAddress());
    impostor_.emplace(session_->sessionBusAddress());
    service_->own("org.freedesktop.login1");
    service_->own("org.freedesktop.ScreenSaver");
  }
  void TearDown() override {
    for (const auto token : tokens_) desktop_->removeObserver(token);
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  void openDesktop(LoginSessionNotificationsOptions notifications) {
    X11DesktopOptions options{session_->displayName(), std::chrono::seconds(2), posted_.poster(), {}, notifications};
    auto desktop = X11Desktop::open(std::move(options));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    ASSERT_TRUE(desktop_->sessionNotificationsListening(foundation::testing::kWaitLimit));
    for (const auto name : {announced::didWake, announced::screensDidWake, announced::sessionDidBecomeActive,
                            announced::screenIsUnlocked}) {
      tokens_.push_back(desktop_->addObserver(name, [this](const WorkspaceNotification& notification) {
        EXPECT_FALSE(notification.applicationProcessID.has_value());
        received_.push_back(notification.name);
      }));
    }
  }

  // What arrived from `send` up to a wake the service announces after it (left out); `wakesSent` is how
  // many wakes `send` itself should bring.
  Names receivedFrom(const std::function<void()>& send, std::size_t wakesSent = 0) {
    received_.clear();
    send();
    service_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                   g_variant_new("(b)", FALSE));
    EXPECT_TRUE(posted_.runUntil([&] {
      return static_cast<std::size_t>(std::ranges::count(received_, announced::didWake)) > wakesSent;
    }));
    Names before = received_;
    if (!before.empty()) before.pop_back();
    return before;
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::optional<testing::TestBusConnection> service_;
  std::optional<testing::TestBusConnection> impostor_;
  testing::PostedWork posted_;
  std::shared_ptr<X11Desktop> desktop_;
  std::vector<WorkspaceObserverToken> tokens_;
  Names received_;
};

TEST_F(LoginSessionNotificationsTest, TheServicesSignalsBecomeTheWorkspacesNotificationsOnTheMainContext) {
  openDesktop({session_->sessionBusAddress(), session_->sessionBusAddress(), kTestSessionPath});
  struct SignalCase {
    const char* name;
    std::function<void(testing::TestBusConnection&)> send;
    Names expected;
  };
  const SignalCase cases[] = {
      {"waking from sleep",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                  g_variant_new("(b)", FALSE));
       },
       {std::string(announced::didWake)}},
      {"going to sleep",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                  g_variant_new("(b)", TRUE));
       },
       {}},
      {"this session unlocked",
       [](testing::TestBusConnection& bus) {
         bus.emit(kTestSessionPath, "org.freedesktop.login1.Session", "Unlock", nullptr);
       },
       {std::string(announced::screenIsUnlocked)}},
      {"another session unlocked",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/login1/session/_32", "org.freedesktop.login1.Session", "Unlock", nullptr);
       },
       {}},
      {"this session active again",
       [](testing::TestBusConnection& bus) {
         bus.emit(kTestSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", sessionActiveChanged(true));
       },
       {std::string(announced::sessionDidBecomeActive)}},
      {"this session no longer active",
       [](testing::TestBusConnection& bus) {
         bus.emit(kTestSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                  sessionActiveChanged(false));
       },
       {}},
      {"screen saver gone",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                  g_variant_new("(b)", FALSE));
       },
       {std::string(announced::screensDidWake), std::string(announced::screenIsUnlocked)}},
      {"screen saver started",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                  g_variant_new("(b)", TRUE));
       },
       {}},
      {"a wake of the wrong shape",
       [](testing::TestBusConnection& bus) {
         bus.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                  g_variant_new("(s)", "false"));
       },
       {}},
  };
  for (const auto& [name, send, expected] : cases) {
    SCOPED_TRACE(name);
    const auto wakes = static_cast<std::size_t>(std::ranges::count(expected, announced::didWake));
    EXPECT_EQ(receivedFrom([&] { send(*service_); }, wakes), expected);
  }
}

TEST_F(LoginSessionNotificationsTest, SignalsFromAProcessThatDoesNotOwnTheServicesNameAreIgnored) {
  openDesktop({session_->sessionBusAddress(), session_->sessionBusAddress(), kTestSessionPath});
  const Names received = receivedFrom([&] {
    impostor_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                    g_variant_new("(b)", FALSE));
    impostor_->emit(kTestSessionPath, "org.freedesktop.login1.Session", "Unlock", nullptr);
    impostor_->emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                    g_variant_new("(b)", FALSE));
    // The service's own signal comes after the impostor's have passed the bus.
    service_->emit(kTestSessionPath, "org.freedesktop.login1.Session", "Unlock", nullptr);
  });
  EXPECT_EQ(received, (Names{std::string(announced::screenIsUnlocked)}));
}

TEST_F(LoginSessionNotificationsTest, ABusThatCannotBeReachedLeavesTheDesktopWorking) {
  openDesktop({"unix:path=" + (session_->directory() / "no-such-bus").string(), session_->sessionBusAddress(),
               kTestSessionPath});
  EXPECT_FALSE(desktop_->failure().has_value());
  EXPECT_FALSE(desktop_->screens().empty());
  received_.clear();
  service_->emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                 g_variant_new("(b)", FALSE));
  EXPECT_TRUE(posted_.runUntil([&] { return received_.size() == 2; }));
}

TEST(LoginSessionObjectPathTest, SessionIDsAreEscapedAsTheLoginManagerNamesTheirObjects) {
  struct PathCase {
    std::string_view sessionID;
    std::string_view expected;
  };
  const PathCase cases[] = {
      {"1", "/org/freedesktop/login1/session/_31"},
      {"c2", "/org/freedesktop/login1/session/c2"},
      {"c-2", "/org/freedesktop/login1/session/c_2d2"},
      {"", "/org/freedesktop/login1/session/_"},
  };
  for (const auto& [sessionID, expected] : cases) EXPECT_EQ(loginSessionObjectPath(sessionID), expected) << sessionID;
}

}  // namespace
}  // namespace platform
