// The sign-in window with real GTK windows on a virtual X display, under the openbox window manager
// (minimising and activation are the window manager's work).
#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"

#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window_reader.hpp"
#include "app/owned_windows/companion_panel_window_type.hpp"
#include "app/owned_windows/owned_panel.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// Turns the main context until `done` holds (window-manager round trips); false when it never does.
template <typename Predicate>
bool runMainContextUntil(Predicate done, std::chrono::milliseconds within = kWaitLimit) {
  const auto limit = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

void turnMainContextFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  runMainContextUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

bool isMinimized(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface != nullptr && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

// A window of the companion panel type that the window manager manages, so that minimising applies to
// it too (the companion's own panels are never managed: see the test with a real one).
GType companionPanelType() { return companionPanelWindowType(); }

class MacOSSignInWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check()) << "no display: run the test under xvfb-run";
    gchar* arguments[] = {const_cast<gchar*>("openbox"), const_cast<gchar*>("--sm-disable"), nullptr};
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async(nullptr, arguments, nullptr,
                              GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                              &windowManager_, &error))
        << (error != nullptr ? error->message : "openbox did not start");
    GdkX11Screen* screen = gdk_x11_display_get_screen(gdk_display_get_default());
    ASSERT_TRUE(runMainContextUntil(
        [screen] { return std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown"; }))
        << "the window manager never came up";
  }
  static void TearDownTestSuite() {
    if (windowManager_ <= 0) return;
    ::kill(windowManager_, SIGTERM);
    ::waitpid(windowManager_, nullptr, 0);
  }

  void TearDown() override {
    MacOSSignInWindow::setFallbackPresenter({});
    for (GtkWindow* window : windows_) gtk_window_destroy(window);
  }

  GtkWindow* showWindow(const char* title, GType type = GTK_TYPE_WINDOW) {
    auto* window = GTK_WINDOW(g_object_new(type, "title", title, "default-width", 320, "default-height", 200, nullptr));
    windows_.push_back(window);
    gtk_window_present(window);
    // A window manager still starting can map the first window without taking it in; asked again, it
    // brings the window to the front once it manages it.
    bool active = false;
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         !active && std::chrono::steady_clock::now() < giveUp;) {
      active = runMainContextUntil([window] { return gtk_window_is_active(window); }, 5s);
      if (!active) gtk_window_present(window);
    }
    EXPECT_TRUE(active) << title << " never became active";
    return window;
  }
  void minimize(GtkWindow* window) {
    gtk_window_minimize(window);
    ASSERT_TRUE(runMainContextUntil([window] { return isMinimized(window); }));
  }

  static inline GPid windowManager_ = 0;
  std::vector<GtkWindow*> windows_;
  int fallbackCalls_ = 0;
  std::function<void()> countingFallback_ = [this] { ++fallbackCalls_; };
};

TEST_F(MacOSSignInWindowTest, AClosedOrDestroyedWindowIsForgottenAndNotReactivated) {
  const struct {
    const char* name;
    void (*end)(GtkWindow*);
  } cases[] = {{"closed", gtk_window_close}, {"destroyed", gtk_window_destroy}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto* window = GTK_WINDOW(g_object_ref(showWindow("Requesting")));
    std::erase(windows_, window);
    MacOSSignInWindow signInWindow(window);
    MacOSSignInWindow::setFallbackPresenter(countingFallback_);
    testCase.end(window);
    g_object_unref(window);
    EXPECT_EQ(signInWindow.window(), nullptr);
    signInWindow.reactivateRequestingWindow();
    EXPECT_EQ(fallbackCalls_, 0);
  }

  // A close that the window turns down keeps it remembered.
  GtkWindow* refusing = showWindow("Refuses to close");
  g_signal_connect(refusing, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer) -> gboolean { return TRUE; }), nullptr);
  const MacOSSignInWindow remembered(refusing);
  gtk_window_close(refusing);
  EXPECT_EQ(remembered.window(), refusing);
}

TEST_F(MacOSSignInWindowTest, AMinimizedWindowIsRestoredAndBroughtToTheFront) {
  GtkWindow* requesting = showWindow("Requesting");
  const MacOSSignInWindow signInWindow(requesting);
  minimize(requesting);
  GtkWindow* browser = showWindow("Another application's window");

  signInWindow.reactivateRequestingWindow();
  EXPECT_TRUE(runMainContextUntil([&] { return !isMinimized(requesting) && gtk_window_is_active(requesting); }));
  EXPECT_FALSE(gtk_window_is_active(browser));

  // Behind another window, not minimised: brought to the front all the same.
  gtk_window_present(browser);
  ASSERT_TRUE(runMainContextUntil([&] { return gtk_window_is_active(browser); }));
  signInWindow.reactivateRequestingWindow();
  EXPECT_TRUE(runMainContextUntil([&] { return gtk_window_is_active(requesting); }));
}

TEST_F(MacOSSignInWindowTest, ACompanionPanelThatCannotBeShownLeavesItToTheFallbackPresenter) {
  const struct {
    const char* name;
    bool hide;
    bool minimize;
    bool withPresenter;
  } cases[] = {
      {"hidden, with a presenter", true, false, true},
      {"hidden, without a presenter", true, false, false},
      {"minimised, with a presenter", false, true, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    fallbackCalls_ = 0;
    MacOSSignInWindow::setFallbackPresenter(testCase.withPresenter ? countingFallback_ : std::function<void()>{});
    GtkWindow* panel = showWindow("Companion panel", companionPanelType());
    const MacOSSignInWindow signInWindow(panel);
    if (testCase.hide) gtk_widget_set_visible(GTK_WIDGET(panel), FALSE);
    if (testCase.minimize) minimize(panel);
    GtkWindow* other = showWindow("Other window");

    signInWindow.reactivateRequestingWindow();
    turnMainContextFor(300ms);  // room for anything the window manager would do
    EXPECT_EQ(fallbackCalls_, testCase.withPresenter ? 1 : 0);
    EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(panel)), !testCase.hide) << "the panel is not touched";
    EXPECT_EQ(isMinimized(panel), testCase.minimize);
    EXPECT_TRUE(gtk_window_is_active(other));
  }

  // A panel on screen is brought forward like any window.
  fallbackCalls_ = 0;
  MacOSSignInWindow::setFallbackPresenter(countingFallback_);
  GtkWindow* panel = showWindow("Visible companion panel", companionPanelType());
  const MacOSSignInWindow signInWindow(panel);
  showWindow("Other window");
  signInWindow.reactivateRequestingWindow();
  EXPECT_TRUE(runMainContextUntil([panel] { return gtk_window_is_active(panel); }));
  EXPECT_EQ(fallbackCalls_, 0);
}

// A sign-in asked from a companion's conversation page remembers the companion's own panel, which the
// companion orders out when it closes: the sign-in's end leaves it hidden and opens the fallback instead.
TEST_F(MacOSSignInWindowTest, TheCompanionsOwnPanelOrderedOutIsLeftHiddenAndTheFallbackActs) {
  MacOSSignInWindow::setFallbackPresenter(countingFallback_);
  OwnedWindowRegistry registry;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(display), 0));
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  g_object_unref(monitor);
  auto panel = OwnedPanel::create({OwnedPanelLevel::floating, AppKitGlobalRect{{50, 50, 200, 200}},
                                   gtk_label_new("Companion"), [geometry] { return double(geometry.height); }, &registry,
                                   OwnedPanelKind::companion, nullptr});
  ASSERT_TRUE(panel) << panel.error();
  (*panel)->orderFront();
  ASSERT_TRUE((*panel)->read().isVisible);
  const MacOSSignInWindow signInWindow((*panel)->window());
  (*panel)->orderOut();
  ASSERT_FALSE((*panel)->read().isVisible);

  signInWindow.reactivateRequestingWindow();
  turnMainContextFor(300ms);  // room for a map the reactivation would ask for
  EXPECT_EQ(fallbackCalls_, 1);
  EXPECT_FALSE((*panel)->read().isVisible) << "the companion's panel is shown only by its presenter";
  (*panel)->close();
}

TEST_F(MacOSSignInWindowTest, TheReaderPublishesTheWindowItIsShownIn) {
  std::vector<std::shared_ptr<MacOSSignInWindow>> published;
  GtkWidget* reader = MacOSSignInWindowReader::makeWindowView(
      [&published](std::shared_ptr<MacOSSignInWindow> window) { published.push_back(std::move(window)); });
  g_object_ref_sink(reader);
  GtkWindow* first = showWindow("First");
  GtkWindow* second = showWindow("Second");

  gtk_window_set_child(first, reader);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]->window(), first);

  // Moved to the second window: it leaves the first (nothing), then publishes a new object.
  gtk_window_set_child(first, nullptr);
  gtk_window_set_child(second, reader);
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[1], nullptr);
  ASSERT_NE(published[2], nullptr);
  EXPECT_EQ(published[2]->window(), second);
  EXPECT_EQ(published[0]->window(), first) << "the earlier object still remembers its own window";

  gtk_window_set_child(second, nullptr);
  ASSERT_EQ(published.size(), 4u);
  EXPECT_EQ(published[3], nullptr);
  g_object_unref(reader);
}

}  // namespace
}  // namespace wayfern
