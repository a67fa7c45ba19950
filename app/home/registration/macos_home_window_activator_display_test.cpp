// The home window activator on a desktop of the test's own (Xvfb, openbox) while another program's
// window is in front: the home window comes forward and becomes the active window, the activation
// settles and forgets its window, and requests while it runs start no second one.
#include "app/home/registration/macos_home_window_activator.hpp"

#include <algorithm>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/gtk/gtk_window_activation.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/program_on_desktop.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class HomeWindowActivatorDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startOverlayDesktop(desktop_);
    auto target = platform::testing::DesktopTargetProgram::start(*desktop_.session);
    ASSERT_TRUE(target) << target.error();
    target_ = target->release();
    auto window = target_->openWindow("front", "Another Application");
    ASSERT_TRUE(window) << window.error();
    targetWindow_ = *window;
  }
  static void TearDownTestSuite() {
    delete target_;
    testing::endOverlayDesktop(desktop_);
  }

  ~HomeWindowActivatorDisplayTest() override {
    testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); });
    MacOSHomeWindowActivator::setRegisteredHomeWindow(nullptr);
    for (auto* window : windows_) gtk_window_destroy(window);
    testing::pumpFor(100ms);
  }

  // A shown home window, then the other program's window put in front of it.
  GtkWindow* shownWindowBehindTheOtherProgram(const char* title) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    windows_.push_back(window);
    gtk_window_set_title(window, title);
    gtk_window_set_default_size(window, 300, 200);
    gtk_window_present(window);
    EXPECT_TRUE(testing::pumpUntil([&] { return testing::xidOf(window) != 0 && server().frameOf(testing::xidOf(window)); }));
    putTheOtherProgramInFront();
    return window;
  }
  // The server's active window is the other program's and GTK has heard of its own windows' focus leaving
  // (it hears later than the server says so; until then a window still counts as active, and an
  // activation of it ends at once).
  bool theOtherProgramIsInFront() const {
    return server().activeWindow() == targetWindow_ && std::ranges::none_of(windows_, gtk_window_is_active);
  }
  // The window manager may give the focus to a window just shown after the activation: the other program
  // is put in front again until it is seen there.
  void putTheOtherProgramInFront() {
    int attempts = 0;
    do {
      ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                        {"windowactivate", "--sync", std::to_string(targetWindow_)}));
      (void)testing::pumpUntil([this] { return theOtherProgramIsInFront(); }, 4s);
    } while (!theOtherProgramIsInFront() && ++attempts < 5);
    ASSERT_TRUE(theOtherProgramIsInFront()) << "the other program never stayed in front";
  }
  // The main loop turned while work of the default priority is always waiting, as a launch keeps it on a
  // loaded machine: X events and timers run, idle work waits. Until `done` holds or the limit passes.
  static bool pumpWhileBusyUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    static GSourceFuncs steadyWork{
        .prepare = [](GSource*, int* timeout) -> gboolean {
          *timeout = 0;
          return TRUE;
        },
        .check = nullptr,
        .dispatch = [](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
        .finalize = nullptr,
        .closure_callback = nullptr,
        .closure_marshal = nullptr,
    };
    GSource* busy = g_source_new(&steadyWork, sizeof(GSource));
    g_source_attach(busy, nullptr);
    const auto deadline = testing::SteadyClock::now() + limit;
    bool held = true;
    while (!done()) {
      if (testing::SteadyClock::now() >= deadline) {
        held = false;
        break;
      }
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(2000);
    }
    g_source_destroy(busy);
    g_source_unref(busy);
    return held;
  }
  static testing::ServerView& server() { return *desktop_.server; }

  static testing::OverlayDesktop desktop_;
  static platform::testing::DesktopTargetProgram* target_;
  static std::uint32_t targetWindow_;
  std::vector<GtkWindow*> windows_;
};

testing::OverlayDesktop HomeWindowActivatorDisplayTest::desktop_;
platform::testing::DesktopTargetProgram* HomeWindowActivatorDisplayTest::target_ = nullptr;
std::uint32_t HomeWindowActivatorDisplayTest::targetWindow_ = 0;

TEST_F(HomeWindowActivatorDisplayTest, TheRegisteredHomeWindowBecomesActiveOverAnotherProgramAndTheActivationSettles) {
  GtkWindow* home = shownWindowBehindTheOtherProgram("Home");
  MacOSHomeWindowActivator::setRegisteredHomeWindow(home);
  MacOSHomeWindowActivator::activateHomeWindow();
  EXPECT_TRUE(MacOSHomeWindowActivator::isActivating());
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), home);
  const auto began = testing::SteadyClock::now();
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  EXPECT_LT(testing::SteadyClock::now() - began, 1500ms);
  EXPECT_EQ(server().activeWindow(), testing::xidOf(home));
  EXPECT_TRUE(gtk_window_is_active(home));
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), nullptr);
}

TEST_F(HomeWindowActivatorDisplayTest, WithoutAnyHomeWindowNothingIsPresentedAndNoActivationKeepsRunning) {
  shownWindowBehindTheOtherProgram("Not The Home Window");
  MacOSHomeWindowActivator::activateHomeWindow();
  // No window to name in a request: the activation ends as a refused one does, the other program in front.
  EXPECT_FALSE(MacOSHomeWindowActivator::isActivating());
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), nullptr);
  testing::pumpFor(200ms);
  EXPECT_EQ(server().activeWindow(), targetWindow_);
}

TEST_F(HomeWindowActivatorDisplayTest, AMinimisedHomeWindowComesBackActive) {
  GtkWindow* home = shownWindowBehindTheOtherProgram("Minimised Home");
  gtk_window_minimize(home);
  ASSERT_TRUE(testing::pumpUntil([&] { return !server().frameOf(testing::xidOf(home)); })) << "never minimised";
  MacOSHomeWindowActivator::activateHomeWindow(home);
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  EXPECT_TRUE(server().frameOf(testing::xidOf(home)));
  EXPECT_EQ(server().activeWindow(), testing::xidOf(home));
}

// Minimised before the main loop turns again, as a person quick on the button does (or a window manager
// that answers late): the activation's later presentation leaves the window minimised, and a request
// while that activation still settles asks the window manager again and brings it back.
TEST_F(HomeWindowActivatorDisplayTest, AWindowMinimisedRightAfterItsActivationStaysSoUntilTheNextRequest) {
  GtkWindow* home = shownWindowBehindTheOtherProgram("Minimised After");
  const std::uint32_t window = testing::xidOf(home);
  MacOSHomeWindowActivator::setRegisteredHomeWindow(home);
  MacOSHomeWindowActivator::activateHomeWindow();
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowminimize", "--sync", std::to_string(window)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return !server().frameOf(window); })) << "never minimised";
  const auto viewableOrSettled = [&] { return server().frameOf(window) || !MacOSHomeWindowActivator::isActivating(); };
  ASSERT_TRUE(testing::pumpUntil(viewableOrSettled, kWaitLimit));
  EXPECT_FALSE(testing::pumpUntil([&] { return server().frameOf(window).has_value(); }, 500ms))
      << "the activation brought back a window minimised after it";

  MacOSHomeWindowActivator::activateHomeWindow();
  ASSERT_TRUE(MacOSHomeWindowActivator::isActivating());
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowminimize", "--sync", std::to_string(window)}));
  MacOSHomeWindowActivator::activateHomeWindow();
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  EXPECT_TRUE(testing::pumpUntil([&] { return server().frameOf(window) && server().activeWindow() == window; }))
      << "a request while the activation settled left the minimised window where it was";
}

// A launch keeps the main loop busy on a loaded machine: the home window comes forward and the person
// turns to another program before idle work runs. The activation's later presentation, run then, leaves
// the other program in front.
TEST_F(HomeWindowActivatorDisplayTest, AWindowActivatedAndLeftBeforeTheMainLoopIdlesStaysBehindTheOtherProgram) {
  GtkWindow* home = shownWindowBehindTheOtherProgram("Left Home");
  const std::uint32_t window = testing::xidOf(home);
  MacOSHomeWindowActivator::setRegisteredHomeWindow(home);
  MacOSHomeWindowActivator::activateHomeWindow();
  ASSERT_TRUE(pumpWhileBusyUntil([&] {
    return server().activeWindow() == window && gtk_window_is_active(home) && !MacOSHomeWindowActivator::isActivating();
  })) << "the home window never became active";
  ASSERT_TRUE(platform::testing::runProgramOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                                     {"windowactivate", "--sync", std::to_string(targetWindow_)},
                                                     pumpWhileBusyUntil));
  ASSERT_TRUE(pumpWhileBusyUntil([this] { return theOtherProgramIsInFront(); }))
      << "the other program never came in front";
  // The idle work waiting runs in the order it was added: once this has run, so has the activation's.
  bool idled = false;
  g_idle_add_once(+[](gpointer done) { *static_cast<bool*>(done) = true; }, &idled);
  ASSERT_TRUE(testing::pumpUntil([&] { return idled; }));
  EXPECT_FALSE(testing::pumpUntil([&] { return server().activeWindow() == window; }, 1s))
      << "the activation's later presentation brought the home window back over the program the person turned to";
}

TEST_F(HomeWindowActivatorDisplayTest, ARequestWhileTheApplicationIsActiveStartsNothingAndKeepsNoWindow) {
  GtkWindow* home = shownWindowBehindTheOtherProgram("Active Home");
  MacOSHomeWindowActivator::activateHomeWindow(home);
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  ASSERT_EQ(server().activeWindow(), testing::xidOf(home));
  MacOSHomeWindowActivator::activateHomeWindow(home);
  EXPECT_FALSE(MacOSHomeWindowActivator::isActivating());
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), nullptr);
}

TEST_F(HomeWindowActivatorDisplayTest, ASecondRequestWhileOneSettlesBecomesTheWindowThatOneSettles) {
  GtkWindow* first = shownWindowBehindTheOtherProgram("First");
  GtkWindow* second = shownWindowBehindTheOtherProgram("Second");
  MacOSHomeWindowActivator::activateHomeWindow(first);
  ASSERT_TRUE(MacOSHomeWindowActivator::isActivating());
  // Still behind the other program as far as the window manager has answered.
  MacOSHomeWindowActivator::activateHomeWindow(second);
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), second);
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  EXPECT_TRUE(gtk_window_is_active(second));
  EXPECT_EQ(server().activeWindow(), testing::xidOf(second));
}

TEST_F(HomeWindowActivatorDisplayTest, AWindowClosedWhileSettlingEndsTheActivationOnceTheApplicationIsActive) {
  GtkWindow* stays = shownWindowBehindTheOtherProgram("Stays");
  // Put behind as the other is, so that a focus the window manager gives it late is waited out too.
  GtkWindow* closes = shownWindowBehindTheOtherProgram("Closes");
  MacOSHomeWindowActivator::activateHomeWindow(closes);
  ASSERT_TRUE(MacOSHomeWindowActivator::isActivating());
  std::erase(windows_, closes);
  gtk_window_destroy(closes);
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), nullptr);
  // A window manager that had activated the closed window may give the focus back to our other one by
  // itself: the application is active again and the activation has ended at its next check.
  testing::pumpFor(150ms);
  if (!MacOSHomeWindowActivator::isActivating()) {
    EXPECT_EQ(server().activeWindow(), testing::xidOf(stays)) << "ended while another application was active";
    return;
  }
  // Else our other window brought in front makes it active: the activation ends at its next check, well
  // before it would give up.
  const auto requested = testing::SteadyClock::now();
  ASSERT_TRUE(platform::requestWindowActivation(stays));
  ASSERT_TRUE(testing::pumpUntil([] { return !MacOSHomeWindowActivator::isActivating(); }));
  EXPECT_LT(testing::SteadyClock::now() - requested, 500ms);
  EXPECT_EQ(server().activeWindow(), testing::xidOf(stays));
}

}  // namespace
}  // namespace wayfern
