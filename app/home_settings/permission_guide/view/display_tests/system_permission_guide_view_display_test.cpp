// The permission guide panel's content as a person meets it: hosted in a plain undecorated window (the
// panel presenter's part) on a desktop of the test's own, pressed, read and dragged with the pointer
// (xdotool) into the fixture settings program, which reports what was dropped.
#include "app/home_settings/permission_guide/view/system_permission_guide_view.hpp"

#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home_settings/permission_guide/drag/permission_guide_application_drag_view.hpp"
#include "app/home_settings/permission_guide/view/testing/permission_guide_view_test_parts.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

PermissionGuideViewAppearance appearance(bool light) {
  if (light) return {true, {0.11, 0.11, 0.13, 1}, {0.42, 0.42, 0.46, 1}};
  return {false, {0.96, 0.96, 0.97, 1}, {0.68, 0.68, 0.72, 1}};
}

class SystemPermissionGuideViewDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();  // ended in TearDownTestSuite
    // GTK opens the session's display, never the one this process was started with.
    ::setenv("DISPLAY", session_->displayName().c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GSK_RENDERER", "cairo", 1);
    gtk_init();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(session_, nullptr);
    entry_ = directory_.path() / "corvane-talvo.desktop";
    std::ofstream(entry_) << "[Desktop Entry]\nType=Application\nName=Corvane Talvo\nExec=/bin/true\n"
                             "Icon=preferences-desktop-accessibility\n";
  }
  void TearDown() override {
    for (GtkWindow* window : windows_) gtk_window_destroy(window);
    if (HasFailure()) std::cerr << session_->logs();
  }

  std::unique_ptr<SystemPermissionGuideView> makeView(SystemPermissionGuideKind kind, bool light,
                                                      std::function<void()> dismiss = {}) {
    SystemPermissionGuideViewEnvironment environment{
        appearance(light), testing::permissionGuideTestText, testing::permissionGuideTestArrow, 480};
    return std::make_unique<SystemPermissionGuideView>(kind, applicationURI(), std::move(dismiss),
                                                       std::move(environment));
  }
  std::string applicationURI() const { return "file://" + entry_.string(); }

  // The view in an undecorated 480 by 96 window moved to (x, y); its X window id once it shows.
  std::uint32_t host(SystemPermissionGuideView& view, int x, int y, bool light) {
    GtkWidget* window = gtk_window_new();
    windows_.push_back(GTK_WINDOW(window));
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 96);
    gtk_window_set_child(GTK_WINDOW(window), view.widget());
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", !light, nullptr);
    gtk_window_present(GTK_WINDOW(window));
    EXPECT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window); }));
    const auto xid = std::uint32_t(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
    run("/usr/bin/xdotool", {"windowmove", "--sync", std::to_string(xid), std::to_string(x), std::to_string(y)});
    iterateFor(300ms);
    return xid;
  }
  // Runs the main context until `done` holds or `limit` passes.
  static bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(2000);
    }
    return true;
  }
  static void iterateFor(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    iterateUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, span + 1s);
  }
  // Runs a program on the session's display while the main context keeps running; true when it exits 0.
  static bool run(const std::string& program, const std::vector<std::string>& arguments) {
    auto child = platform::ChildProcess::spawn(program, arguments, session_->clientEnvironment());
    if (!child) return false;
    std::optional<platform::ChildTermination> ended;
    iterateUntil([&] {
      ended = child->waitForExit(0ms).value_or(std::nullopt);
      return ended.has_value();
    }, 60s);
    return ended && *ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
  }
  static std::filesystem::path screenshotFolder(const foundation::testing::TemporaryDirectory& fallback) {
    const char* kept = std::getenv("CT_PERMISSION_GUIDE_SCREENSHOTS");
    return kept != nullptr && *kept != '\0' ? std::filesystem::path(kept) : fallback.path();
  }

  static inline platform::testing::DesktopSession* session_ = nullptr;  // one per program: GTK opens one display
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path entry_;
  std::vector<GtkWindow*> windows_;
};

TEST_F(SystemPermissionGuideViewDisplayTest, CloseLogsTheCancellationOnceThenDismisses) {
  testing::ScopedRecordingClient analytics;
  int dismissals = 0;
  auto view = makeView(SystemPermissionGuideKind::accessibility, true, [&] { ++dismissals; });
  host(*view, 40, 40, true);
  g_signal_emit_by_name(view->closeButton(), "clicked");
  EXPECT_EQ(dismissals, 1);
  const auto events = analytics->callsOf<testing::LoggedEvent>();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "permission_guide_cancelled");
  for (const auto& [key, value] : std::map<std::string, std::string>{{"permission_type", "accessibility"},
                                                                      {"surface", "system_permission_guide"},
                                                                      {"entry_point", "system_settings_overlay"}}) {
    const auto found = events[0].parameters.find(key);
    ASSERT_NE(found, events[0].parameters.end()) << key;
    EXPECT_EQ(found->second, foundation::Json(value)) << key;
  }
}

TEST_F(SystemPermissionGuideViewDisplayTest, InstructionStaysOnOneLineAndShrinksBeforeItIsCut) {
  auto view = makeView(SystemPermissionGuideKind::screenCapture, false);
  host(*view, 40, 40, false);
  GtkLabel* label = GTK_LABEL(view->instructionLabel());
  EXPECT_STREQ(gtk_label_get_text(label), testing::kPermissionGuideTestTexts.at("home.screenCaptureGate.drag.detail").c_str());
  EXPECT_TRUE(gtk_label_get_single_line_mode(label));
  EXPECT_EQ(gtk_label_get_ellipsize(label), PANGO_ELLIPSIZE_END);
  int height = 0;
  gtk_widget_measure(view->instructionLabel(), GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
  EXPECT_LE(height, 28) << "one line only";
  EXPECT_EQ(gtk_widget_get_height(view->widget()), 96);
  int width = 0;
  gtk_widget_measure(view->instructionLabel(), GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
  EXPECT_LE(width, 480 - 18 - 10 - 23 - 8) << "shrunk to the width the panel leaves it";
}

TEST_F(SystemPermissionGuideViewDisplayTest, AccessibilityNamesTheCloseButtonAndTheIconAndHidesTheArrowAndDragLayer) {
  auto view = makeView(SystemPermissionGuideKind::screenCapture, true);
  host(*view, 40, 40, true);
  const auto labelled = [](GtkWidget* widget, const char* label) {
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label);
    const std::string said = mismatch != nullptr ? mismatch : "";
    g_free(mismatch);
    return said;
  };
  EXPECT_EQ(labelled(view->closeButton(), "Close"), "");
  EXPECT_EQ(labelled(view->applicationIconImage(), "Corvane Talvo application icon"), "");
  for (GtkWidget* hidden : {view->arrow(), view->dragView().widget()}) {
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(hidden), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);
  }
}

TEST_F(SystemPermissionGuideViewDisplayTest, DraggingTheRowDropsTheApplicationEntryOnTheSettingsWindow) {
  const auto report = directory_.path() / "settings-report";
  auto settings = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_SETTINGS_FIXTURE_PATH"),
                                                {"--report", report.string(), "--windows", "1"},
                                                session_->clientEnvironment());
  ASSERT_TRUE(settings);
  ASSERT_TRUE(foundation::testing::waitForFileContaining(report, "ready", kWaitLimit));
  std::ifstream reportFile(report);
  std::string word, settingsWindow;
  reportFile >> word >> settingsWindow;
  ASSERT_EQ(word, "window");
  ASSERT_TRUE(run("/usr/bin/xdotool", {"windowmove", "--sync", settingsWindow, "700", "100"}));

  auto view = makeView(SystemPermissionGuideKind::accessibility, true);
  host(*view, 100, 800, true);
  // Pressed on the name, not on the icon: the drag layer covers the whole row.
  ASSERT_TRUE(run("/usr/bin/xdotool",
                  {"mousemove", "260", "868", "sleep", "0.3", "mousedown", "1", "sleep", "0.2", "mousemove", "300", "860",
                   "sleep", "0.2", "mousemove", "900", "400", "sleep", "0.3", "mousemove", "1000", "380", "sleep", "0.5",
                   "mouseup", "1"}));
  // The drop asks this process for the data: the main context runs while the fixture reads it.
  const auto reportText = [&] {
    std::ifstream all(report);
    std::stringstream text;
    text << all.rdbuf();
    return text.str();
  };
  EXPECT_TRUE(iterateUntil([&] { return reportText().find("dropped " + applicationURI() + "\n") != std::string::npos; }))
      << reportText();
  settings->sendSignal(SIGKILL);
  settings->waitForExit(5s);
}

TEST_F(SystemPermissionGuideViewDisplayTest, LightAndDarkPanelsAsAPersonSeesThem) {
  const auto folder = screenshotFolder(directory_);
  auto accessibility = makeView(SystemPermissionGuideKind::accessibility, true);
  auto capture = makeView(SystemPermissionGuideKind::screenCapture, true);
  host(*accessibility, 40, 40, true);
  host(*capture, 40, 160, true);
  for (const bool light : {true, false}) {
    // A new appearance restyles the panels in place.
    accessibility->setAppearance(appearance(light));
    capture->setAppearance(appearance(light));
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", !light, nullptr);
    iterateFor(300ms);
    const auto shot = folder / (light ? "permission-guide-light.png" : "permission-guide-dark.png");
    const auto picture = platform::testing::screenPictureCommand(shot, platform::testing::ScreenArea{0, 0, 560, 280});
    ASSERT_TRUE(run(picture.program, picture.arguments));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
  }
}

TEST_F(SystemPermissionGuideViewDisplayTest, DragViewReloadsTheIconOnlyForAnotherApplication) {
  PermissionGuideApplicationDragView drag(applicationURI(), "first");
  GdkPaintable* icon = drag.applicationIcon();
  ASSERT_NE(icon, nullptr);
  drag.update(applicationURI(), "second");
  EXPECT_EQ(drag.applicationIcon(), icon);
  EXPECT_STREQ(gtk_widget_get_tooltip_text(drag.widget()), "second");
  drag.update(applicationURI(), "");
  EXPECT_EQ(gtk_widget_get_tooltip_text(drag.widget()), nullptr);

  const auto other = directory_.path() / "other.desktop";
  std::ofstream(other) << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\nIcon=folder\n";
  drag.update("file://" + other.string(), "third");
  EXPECT_NE(drag.applicationIcon(), icon);
  EXPECT_EQ(drag.applicationURI(), "file://" + other.string());
}

}  // namespace
}  // namespace wayfern
