// A composer focus request on a desktop of the test's own: this process's window takes the keys and
// clicks xdotool types, the desktop target program's windows are the companion's target and a third
// application; the request's three seconds pass on a virtual clock.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_events.hpp"
#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_requests.hpp"
#include "app/conversation/desktop_services/composer_focus/macos_conversation_composer_focus_request.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

bool turnMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

void turnMainLoopFor(std::chrono::milliseconds duration) { turnMainLoopUntil([] { return false; }, duration); }

class ComposerFocusRequestDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gtk_init();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session).release();
    // This process's windows go to the session's display, where the window manager runs.
    GdkDisplay* display = gdk_display_open(session_->displayName().c_str());
    ASSERT_NE(display, nullptr);
    gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(session_, nullptr);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, "Companion conversation");
    gtk_window_set_default_size(window_, 400, 200);
    entry_ = gtk_entry_new();
    gtk_window_set_child(window_, entry_);
    gtk_window_present(window_);
    ASSERT_TRUE(turnMainLoopUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
    activate(ownWindow());
    ASSERT_TRUE(turnMainLoopUntil([&] { return gtk_window_is_active(window_); }));
    gtk_widget_grab_focus(entry_);
    events_ = std::make_unique<DesktopComposerFocusEvents>();
  }

  void TearDown() override {
    events_.reset();
    if (window_ != nullptr) gtk_window_destroy(window_);
    turnMainLoopFor(100ms);
  }

  std::string ownWindow() const {
    return std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_))));
  }

  void xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + session_->displayName() + " /usr/bin/xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void activate(const std::string& window) { xdotool("windowactivate --sync " + window); }

  std::shared_ptr<MacOSConversationComposerFocusRequest> startRequest(std::int32_t targetProcessID = 1) {
    return MacOSConversationComposerFocusRequest::start(targetProcessID, *events_, clock_);
  }

  static platform::testing::DesktopSession* session_;
  GtkWindow* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
  std::unique_ptr<DesktopComposerFocusEvents> events_;
  foundation::VirtualClock clock_;
};

platform::testing::DesktopSession* ComposerFocusRequestDesktopTest::session_ = nullptr;

TEST_F(ComposerFocusRequestDesktopTest, ItExpiresAfterThreeSecondsWithoutAnyAction) {
  const auto request = startRequest();
  EXPECT_FALSE(request->monitoringFailed);
  clock_.advance(2999ms);
  turnMainLoopFor(100ms);
  EXPECT_TRUE(request->isLive());
  clock_.advance(1ms);
  EXPECT_FALSE(request->isLive());
  EXPECT_FALSE(request->isCancelled);
  const auto toPage = request->expiresAt - std::chrono::system_clock::now();
  EXPECT_GT(toPage, 2s);
  EXPECT_LE(toPage, 3s);
}

TEST_F(ComposerFocusRequestDesktopTest, AKeyOrAClickInThisApplicationCancelsItAndStillReachesItsTarget) {
  const auto typed = startRequest();
  xdotool("key --window " + ownWindow() + " q");
  ASSERT_TRUE(turnMainLoopUntil([&] { return typed->isCancelled; }));
  EXPECT_FALSE(typed->isLive());
  ASSERT_TRUE(turnMainLoopUntil([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(entry_))) == "q"; }));

  const auto clicked = startRequest();
  xdotool("mousemove --window " + ownWindow() + " 50 50 click 1");
  ASSERT_TRUE(turnMainLoopUntil([&] { return clicked->isCancelled; }));
  // A request stopped by its holder hears nothing more.
  const auto stopped = startRequest();
  stopped->stopMonitoring();
  xdotool("key --window " + ownWindow() + " w");
  turnMainLoopFor(300ms);
  EXPECT_FALSE(stopped->isCancelled);
}

TEST_F(ComposerFocusRequestDesktopTest, OnlyControlGoingDownCancelsIt) {
  xdotool("keydown Control_L");
  turnMainLoopFor(200ms);
  const auto request = startRequest();
  EXPECT_TRUE(request->commandWasDown);
  xdotool("keyup Control_L");
  xdotool("keydown Shift_L keyup Shift_L");
  turnMainLoopFor(300ms);
  EXPECT_TRUE(request->isLive());
  xdotool("keydown Control_L");
  ASSERT_TRUE(turnMainLoopUntil([&] { return request->isCancelled; }));
  xdotool("keyup Control_L");
}

TEST_F(ComposerFocusRequestDesktopTest, ActivatingAThirdApplicationCancelsItButTheTargetOrThisOneDoNot) {
  auto target = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(target) << target.error();
  const auto targetWindow = (*target)->openWindow("target", "Target application");
  ASSERT_TRUE(targetWindow) << targetWindow.error();
  auto third = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(third) << third.error();
  const auto thirdWindow = (*third)->openWindow("third", "Third application");
  ASSERT_TRUE(thirdWindow) << thirdWindow.error();
  activate(ownWindow());
  turnMainLoopFor(200ms);

  const auto request = startRequest((*target)->processID());
  activate(std::to_string(*targetWindow));
  activate(ownWindow());
  turnMainLoopFor(300ms);
  EXPECT_TRUE(request->isLive());
  activate(std::to_string(*thirdWindow));
  ASSERT_TRUE(turnMainLoopUntil([&] { return request->isCancelled; }));
}

TEST_F(ComposerFocusRequestDesktopTest, AClickInAnotherApplicationCancelsIt) {
  auto other = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(other) << other.error();
  const auto otherWindow = (*other)->openWindow("other", "Other application");
  ASSERT_TRUE(otherWindow) << otherWindow.error();
  activate(ownWindow());
  turnMainLoopFor(200ms);
  // Its own process is the target, so only the click itself can end the request.
  const auto request = startRequest((*other)->processID());
  xdotool("mousemove --window " + std::to_string(*otherWindow) + " 20 20 click 1");
  ASSERT_TRUE(turnMainLoopUntil([&] { return request->isCancelled; }));
}

// The requests the application hands its companions: live from the start, and watching the desktop.
TEST_F(ComposerFocusRequestDesktopTest, TheApplicationsRequestsLiveThreeSecondsUnlessThePersonActs) {
  events_.reset();
  DesktopComposerFocusRequests requests(clock_);
  const auto expiring = requests.make(1);
  EXPECT_FALSE(expiring->monitoringFailed);
  EXPECT_TRUE(expiring->isLive());
  clock_.advance(3s);
  EXPECT_FALSE(expiring->isLive());

  const auto clicked = requests.make(1);
  EXPECT_TRUE(clicked->isLive());
  xdotool("mousemove --window " + ownWindow() + " 50 50 click 1");
  ASSERT_TRUE(turnMainLoopUntil([&] { return clicked->isCancelled; }));
  expiring->stopMonitoring();
}

}  // namespace
}  // namespace wayfern
