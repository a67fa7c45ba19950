#include "app/home/window/home_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"
#include "app/conversation/update_buttons/wayfern_update_button.hpp"
#include "app/home/widgets/home_artwork.hpp"
#include "app/home/gates/home_permission_store.hpp"
#include "app/home/toolbar/home_window_actions.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

class HomeViewScriptedProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override { return answer; }
  SystemPermissionSnapshot answer;
};

std::vector<GtkWidget*> homeChildren(GtkWidget* widget) {
  std::vector<GtkWidget*> children;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    children.push_back(child);
  }
  return children;
}

bool homeTreeHasLabel(GtkWidget* widget, const std::string& text) {
  if (GTK_IS_LABEL(widget) && text == gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child : homeChildren(widget)) {
    if (homeTreeHasLabel(child, text)) return true;
  }
  return false;
}

GtkWidget* homeWidgetWithClass(GtkWidget* widget, const char* cssClass) {
  if (gtk_widget_has_css_class(widget, cssClass)) return widget;
  for (GtkWidget* child : homeChildren(widget)) {
    if (GtkWidget* found = homeWidgetWithClass(child, cssClass)) return found;
  }
  return nullptr;
}

class HomeViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 980);
    recent = gtk_label_new("recent conversations section");
    view.emplace(gates, store, HomeViewActions{[this] { ++opens; }, [this] { ++shortcutSettingsOpens; }},
                 HomeViewParts{nullptr, nullptr, recent, &picker});
    gtk_window_set_child(GTK_WINDOW(window), view->widget());
    gates.start();
  }
  void TearDown() override {
    view.reset();
    gtk_window_destroy(GTK_WINDOW(window));
  }

  HomeViewState readyState(WayfernLanguage language) {
    HomeViewState state;
    state.language = language;
    state.runtimeLaunchPhase = HomeRuntimeLaunchPhase::ready;
    state.recentThreadCount = 4;
    state.shortcutTitle = "Shortcut: Left Alt + Right Alt";
    state.modelCatalogLoadFailed = true;
    state.applicationURL = "file:///opt/corvane-talvo";
    state.resourcesDirectory = foundation::testing::buildPath("CT_HOME_RESOURCES");
    return state;
  }

  // Shows the window for a moment and, when CT_SCREENSHOT_DIR is set, saves what it draws.
  void showAndPicture(const char* name) {
    gtk_window_present(GTK_WINDOW(window));
    for (int i = 0; i < 200 && !gtk_widget_get_mapped(view->widget()); ++i) g_main_context_iteration(nullptr, TRUE);
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    platform::testing::saveWidgetPicture(window, name);
  }

  // A button's activation clicks it once its press has shown; the gate's action then clears the pending one.
  void activateUntilTheGateCloses(GtkWidget* button) {
    gtk_widget_activate(button);
    platform::testing::runMainLoopUntil([this] { return !store.permissionState().pendingAccessibilityGatedAction; });
    EXPECT_FALSE(store.permissionState().pendingAccessibilityGatedAction);
    EXPECT_TRUE(homeChildren(view->gateLayer()).empty());
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  HomeViewScriptedProbe probe;
  int trustPrompts = 0;
  HomePermissionStore store{probe, {[this] { ++trustPrompts; }, [] {}}};
  HomePermissionGates gates{{io.get_executor(), &store, &probe, &clock, [](std::string, TelemetryParameters) {}}};
  std::vector<std::string> appearances{"fox", "owl", "cat", "bear", "frog", "otter", "robin", "lynx", "heron", "seal"};
  HomeMascotPickerModel picker{{io.get_executor(), &clock,
                                *HomeMascotAppearanceChoice::make(appearances, {appearances.begin(), appearances.begin() + 7}, "owl"),
                                {}, {}, [](std::string, TelemetryParameters) {}}};
  GtkWidget* window = nullptr;
  GtkWidget* recent = nullptr;
  std::optional<HomeView> view;
  int opens = 0;
  int shortcutSettingsOpens = 0;
};

using HomeViewTest = HomeViewFixture;
using HomeViewAppearanceTest = HomeViewFixture;

TEST_F(HomeViewAppearanceTest, TheColumnShowsWarningHeroAndSectionsInOrderWithAPermissionMissing) {
  view->setState(readyState(WayfernLanguage::english));
  showAndPicture(std::getenv("GTK_THEME") ? "home-dark.png" : "home-light.png");
  const auto column = homeChildren(view->column());
  ASSERT_EQ(column.size(), 3u) << "warning, hero, sections";
  EXPECT_TRUE(homeTreeHasLabel(column[0], "The models could not be loaded. Check your connection; the application tries again by itself."));
  EXPECT_TRUE(homeTreeHasLabel(column[1], "Open Corvane Talvo"));
  const auto sections = homeChildren(column[2]);
  ASSERT_EQ(sections.size(), 3u) << "permission card, mascot picker, recent conversations";
  EXPECT_TRUE(homeTreeHasLabel(sections[0], "Permissions"));
  EXPECT_TRUE(homeTreeHasLabel(sections[1], "Character"));
  EXPECT_EQ(sections[2], recent);
  EXPECT_EQ(visibleRecentThreadCount(6, store.permissionState().snapshot), 3u);
}

TEST_F(HomeViewAppearanceTest, TheAccessibilityGateCoversTheWindowAndItsSuccessFaceClosesOnNotNow) {
  view->setState(readyState(WayfernLanguage::english));
  store.recordGatedAction(AccessibilityGatedAction::openFromHome);
  showAndPicture(std::getenv("GTK_THEME") ? "home-gate-dark.png" : "home-gate-light.png");
  ASSERT_EQ(homeChildren(view->gateLayer()).size(), 1u);
  EXPECT_TRUE(homeTreeHasLabel(view->gateLayer(), "Allow Accessibility"));

  probe.answer.accessibility = SystemPermissionAuthorization::granted;
  store.refreshSystemPermissionSnapshot(probe.answer);
  showAndPicture(std::getenv("GTK_THEME") ? "home-success-dark.png" : "home-success-light.png");
  EXPECT_TRUE(homeTreeHasLabel(view->gateLayer(), "Accessibility is on"));

  GtkWidget* notNow = nullptr;
  std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget) && gtk_widget_has_css_class(widget, "home-gate-secondary")) notNow = widget;
    for (GtkWidget* child : homeChildren(widget)) find(child);
  };
  find(view->gateLayer());
  ASSERT_NE(notNow, nullptr);
  activateUntilTheGateCloses(notNow);
}

// The gate's package icon is one view that follows the package's URL: rebuilding the gate for the same URL
// keeps it (its icon is not looked up again), and its drag carries the URL the window shows now.
TEST_F(HomeViewTest, TheGatesPackageIconIsKeptAcrossRebuildsAndFollowsTheURL) {
  view->setState(readyState(WayfernLanguage::english));
  store.recordGatedAction(AccessibilityGatedAction::openFromHome);
  const auto icon = [&] {
    GtkWidget* found = nullptr;
    std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
      if (gtk_widget_has_css_class(widget, "home-drag-icon")) found = widget;
      for (GtkWidget* child : homeChildren(widget)) find(child);
    };
    find(view->gateLayer());
    return found;
  };
  GtkWidget* first = icon();
  ASSERT_NE(first, nullptr) << "the gate offers no icon to drag";

  view->setState(readyState(WayfernLanguage::english));
  EXPECT_EQ(icon(), first) << "the same package keeps its icon";

  auto moved = readyState(WayfernLanguage::english);
  moved.applicationURL = "file:///usr/bin/env";
  view->setState(moved);
  ASSERT_EQ(icon(), first);
  GdkContentProvider* content = nullptr;
  for (GListModel* controllers = gtk_widget_observe_controllers(first); !content;) {
    for (guint index = 0; index < g_list_model_get_n_items(controllers) && !content; ++index) {
      auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, index));
      if (GTK_IS_DRAG_SOURCE(controller)) {
        g_signal_emit_by_name(controller, "prepare", 0.0, 0.0, &content);
      }
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    break;
  }
  ASSERT_NE(content, nullptr) << "the icon is no drag source";
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_FILE);
  ASSERT_TRUE(gdk_content_provider_get_value(content, &value, nullptr));
  char* uri = g_file_get_uri(G_FILE(g_value_get_object(&value)));
  EXPECT_STREQ(uri, "file:///usr/bin/env");
  g_free(uri);
  g_value_unset(&value);
  g_object_unref(content);
}

// With Screen Recording allowed already (as on an X11 desktop), the success face says so and only closes;
// it never asks to "also allow" what the permission card shows as allowed.
TEST_F(HomeViewAppearanceTest, TheSuccessFaceSaysScreenRecordingIsAllowedWhenItIs) {
  view->setState(readyState(WayfernLanguage::english));
  store.recordGatedAction(AccessibilityGatedAction::openFromHome);
  probe.answer.screenCapture = SystemPermissionAuthorization::granted;
  probe.answer.accessibility = SystemPermissionAuthorization::granted;
  store.refreshSystemPermissionSnapshot(probe.answer);
  showAndPicture(std::getenv("GTK_THEME") ? "home-success-allowed-dark.png" : "home-success-allowed-light.png");
  EXPECT_TRUE(homeTreeHasLabel(view->gateLayer(), "Accessibility is on"));
  EXPECT_TRUE(homeTreeHasLabel(view->gateLayer(), "Screen Recording is allowed too"));
  EXPECT_FALSE(homeTreeHasLabel(view->gateLayer(), "Also allow Screen Recording"));

  std::vector<GtkWidget*> buttons;
  std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) buttons.push_back(widget);
    for (GtkWidget* child : homeChildren(widget)) find(child);
  };
  find(view->gateLayer());
  ASSERT_EQ(buttons.size(), 1u) << "only Continue: nothing is left to allow";
  const char* label = gtk_button_get_label(GTK_BUTTON(buttons[0]));
  EXPECT_STREQ(label, "Continue");
  activateUntilTheGateCloses(buttons[0]);
}

TEST_F(HomeViewAppearanceTest, TheGalleryListsTheCatalogAndDoneBringsThePickToTheFrontOfTheRow) {
  view->setState(readyState(WayfernLanguage::english));
  showAndPicture("unused.png");
  picker.openGallery();
  ASSERT_NE(view->galleryWindow(), nullptr);
  GtkWidget* gallery = GTK_WIDGET(view->galleryWindow());
  for (int i = 0; i < 200 && !gtk_widget_get_mapped(gallery); ++i) g_main_context_iteration(nullptr, TRUE);
  picker.pick("heron", HomeMascotPickerModel::Source::gallery);
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  platform::testing::saveWidgetPicture(gallery, std::getenv("GTK_THEME") ? "gallery-dark.png" : "gallery-light.png");
  EXPECT_EQ(view->galleryWindow(), GTK_WINDOW(gallery)) << "a pick keeps the sheet";
  picker.confirmGallery();
  EXPECT_EQ(view->galleryWindow(), nullptr);
  EXPECT_EQ(picker.choice().homeRow().front(), "heron");
}

TEST_F(HomeViewTest, UnderOpenTheHeroSaysWhyTheLastOpenShowedNoCompanionUntilTheNextOne) {
  using Reason = HomeCompanionOpenRefusal::Reason;
  const std::string noWindow =
      "No window of another application is open to work beside. Open or bring forward the window you want help "
      "with, then press Open Corvane Talvo again.";
  const std::string failed = "Corvane Talvo could not open beside the window in front. Try again in a moment.";
  const std::string narrow =
      "The window in front is too narrow to work beside. Make it at least 320 pixels wide, then press Open Corvane "
      "Talvo again.";
  const std::string offScreen =
      "The window in front lies outside the screen. Move it onto the screen, then press Open Corvane Talvo again.";
  const std::string withoutControls =
      "The window in front cannot be closed, minimized or maximized, so Corvane Talvo does not work beside it. Bring "
      "forward the window you want help with, then press Open Corvane Talvo again.";
  const std::string unreadable =
      "Corvane Talvo could not read the window in front through the desktop's accessibility. Try again in a moment.";
  struct Case {
    std::optional<HomeCompanionOpenRefusal> refusal;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {HomeCompanionOpenRefusal{Reason::noWindowBeside}, {noWindow}},
      {HomeCompanionOpenRefusal{Reason::openingFailed}, {failed}},
      {HomeCompanionOpenRefusal{Reason::windowTooNarrow, 320}, {narrow}},
      {HomeCompanionOpenRefusal{Reason::windowOutsideDisplays}, {offScreen}},
      {HomeCompanionOpenRefusal{Reason::windowWithoutControls}, {withoutControls}},
      {HomeCompanionOpenRefusal{Reason::windowUnreadable}, {unreadable}},
      {std::nullopt, {}},
  };
  for (const Case& shown : cases) {
    HomeViewState state = readyState(WayfernLanguage::english);
    state.companionOpenRefusal = shown.refusal;
    view->setState(state);
    std::vector<std::string> said;
    for (const std::string& text : {noWindow, failed, narrow, offScreen, withoutControls, unreadable}) {
      if (homeTreeHasLabel(view->column(), text)) said.push_back(text);
    }
    EXPECT_EQ(said, shown.said);
  }
}

TEST_F(HomeViewTest, TheShortcutHintIsReportedAsAHomeClickThenOpensTheShortcutSettings) {
  const testing::ScopedRecordingClient analytics;
  view->setState(readyState(WayfernLanguage::english));
  GtkWidget* hint = homeWidgetWithClass(view->column(), "home-shortcut-hint");
  ASSERT_NE(hint, nullptr);
  g_signal_emit_by_name(hint, "clicked");
  EXPECT_EQ(shortcutSettingsOpens, 1);
  std::vector<std::string> surfaces;
  for (const auto& event : analytics->eventsWithoutStamps()) {
    if (event.name != "shortcut_settings_open_clicked") continue;
    const auto surface = event.parameters.find("surface");
    surfaces.push_back(surface != event.parameters.end() && surface->second.ifString() ? *surface->second.ifString() : "");
  }
  EXPECT_EQ(surfaces, std::vector<std::string>{"home"});
}

TEST_F(HomeViewTest, RightToLeftLanguagesLayTheWindowOutFromTheRight) {
  view->setState(readyState(WayfernLanguage::arabic));
  gates.requestScreenCaptureFromCard();
  showAndPicture("home-arabic.png");
  EXPECT_EQ(gtk_widget_get_direction(view->widget()), GTK_TEXT_DIR_RTL);
  EXPECT_TRUE(homeTreeHasLabel(view->column(), "افتح Corvane Talvo"));
  EXPECT_TRUE(homeTreeHasLabel(view->gateLayer(), "السماح بتسجيل الشاشة"));
}

// Presses a key on the display's keyboard (XTest, through xdotool) and runs the main context until
// `done` holds.
template <class Condition>
bool pressKeyUntil(const char* key, Condition done) {
  const std::string command = std::string("xdotool key ") + key;
  gint status = 0;
  if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) || status != 0) return false;
  return platform::testing::runMainLoopUntil(done);
}

TEST_F(HomeViewTest, OnTheKeyboardReturnAuthorizesAndEscapeCancelsTheGate) {
  view->setState(readyState(WayfernLanguage::english));
  store.recordGatedAction(AccessibilityGatedAction::newTask);
  showAndPicture("unused.png");
  ASSERT_TRUE(platform::testing::runMainLoopUntil([this] { return gtk_window_is_active(GTK_WINDOW(window)); }))
      << "the home window never took the keyboard focus";
  EXPECT_TRUE(pressKeyUntil("Return", [this] { return trustPrompts == 1; })) << "Return is the gate's Authorize";
  EXPECT_TRUE(store.permissionState().pendingAccessibilityGatedAction);
  EXPECT_TRUE(pressKeyUntil("Escape", [this] { return !store.permissionState().pendingAccessibilityGatedAction; }))
      << "Escape is the gate's Cancel";
  EXPECT_TRUE(homeChildren(view->gateLayer()).empty());
  EXPECT_EQ(trustPrompts, 1);
}

TEST_F(HomeViewTest, WhileLaunchingOnlyTheProgressShowsYetTheGateStillCovers) {
  HomeViewState state = readyState(WayfernLanguage::english);
  state.isLaunching = true;
  view->setState(state);
  store.recordGatedAction(AccessibilityGatedAction::newTask);
  EXPECT_EQ(view->column(), nullptr);
  EXPECT_EQ(homeChildren(view->gateLayer()).size(), 1u);
}

// The update model's driver, answered by the test; it offers one update once started.
class HomeViewOfferedUpdates final : public WayfernApplicationUpdating {
 public:
  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void start() override { handler_({WayfernUpdateEvent::available{{"2.4", "240"}}}); }
  std::expected<void, WayfernUpdateFailure> installUpdate() override { return {}; }

 private:
  EventHandler handler_;
};

// The window as a person sees it while an update waits: the update button leads the top row's controls.
TEST_F(HomeViewAppearanceTest, TheUpdateButtonLeadsTheTopRowWhileAnUpdateIsAvailable) {
  auto updates = WayfernUpdateModel::create(std::make_shared<HomeViewOfferedUpdates>(),
                                            [](const WayfernUpdateFailure&, std::string_view) {});
  GtkWidget* button =
      WayfernHomeUpdateButton::make(updates, WayfernLanguage::english, WayfernLanguagePreference::followSystem);
  HomeWindowActions actions({.accountModel = std::make_shared<HomeAccountActionModel>(CorvaneAccountAccess{
                                 CorvaneAccountCompositionFailure::environmentConfigurationMissing()}),
                             .clipboardWriter = std::make_shared<SettingsClipboardWriterAdapter>(),
                             .openSettings = [] {},
                             .presentBugReport = [](const FailureFeedbackDraft&) {},
                             .updateButton = button});
  view.reset();
  view.emplace(gates, store, HomeViewActions{[this] { ++opens; }, [] {}},
               HomeViewParts{actions.widget(), nullptr, recent, &picker});
  gtk_window_set_child(GTK_WINDOW(window), view->widget());
  view->setState(readyState(WayfernLanguage::english));
  updates->start();
  showAndPicture(std::getenv("GTK_THEME") ? "home-update-available-dark.png" : "home-update-available-light.png");
  EXPECT_TRUE(gtk_widget_get_mapped(button));
  EXPECT_EQ(gtk_widget_get_first_child(actions.widget()), button);
  EXPECT_TRUE(homeTreeHasLabel(button, "Update"));
  view.reset();
  gtk_window_set_child(GTK_WINDOW(window), nullptr);
}

// The background as drawn in the scheme of the run: its glow's rings along the middle of the top edge
// over the base colour, and the base alone below the glow.
TEST(HomeViewBackgroundAppearanceTest, TheGlowSpreadsFromTheTopCentreOverTheBaseColour) {
  gtk_init();
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 960, 875);
  GtkWidget* background = makeHomeBackground();
  gtk_window_set_child(GTK_WINDOW(window), background);
  gtk_window_present(GTK_WINDOW(window));
  for (int i = 0; i < 200 && !gtk_widget_get_mapped(background); ++i) g_main_context_iteration(nullptr, TRUE);
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  GdkTexture* texture = platform::testing::renderedWidgetTexture(background);
  const int width = gdk_texture_get_width(texture);
  const int height = gdk_texture_get_height(texture);
  std::vector<guchar> pixels(static_cast<std::size_t>(width) * height * 4);
  gdk_texture_download(texture, pixels.data(), static_cast<std::size_t>(width) * 4);
  g_object_unref(texture);
  gtk_window_destroy(GTK_WINDOW(window));
  ASSERT_GE(height, 700);

  const bool dark = GtkSystemColors::currentColorScheme() == ColorScheme::dark;
  const SrgbColor base =
      dark ? GtkSystemColors::resolve(SystemColor{SystemColorName::underPageBackground}) : SrgbColor::grey(1);
  const double glow = dark ? 0.10 : 1.0;
  const auto overBase = [&](const SrgbColor& colour) {
    return SrgbColor{base.red + (colour.red - base.red) * glow, base.green + (colour.green - base.green) * glow,
                     base.blue + (colour.blue - base.blue) * glow};
  };
  struct Point {
    int x;
    int y;
    SrgbColor expected;
    const char* what;
  };
  // The glow's radius is 430 high, its sky ring at 0.37 of it.
  for (const Point& point : {Point{width / 2, 0, overBase(WayfernFixedColors::mint), "the glow's centre"},
                             Point{width / 2, 159, overBase(WayfernFixedColors::sky), "its sky ring"},
                             Point{width / 2, 700, base, "below the glow"},
                             Point{0, height - 1, base, "the bottom corner"}}) {
    SCOPED_TRACE(point.what);
    // Cairo's ARGB, opaque, in the machine's byte order.
    const guchar* pixel = &pixels[(static_cast<std::size_t>(point.y) * width + point.x) * 4];
    EXPECT_NEAR(pixel[2] / 255.0, point.expected.red, 2.5 / 255);
    EXPECT_NEAR(pixel[1] / 255.0, point.expected.green, 2.5 / 255);
    EXPECT_NEAR(pixel[0] / 255.0, point.expected.blue, 2.5 / 255);
  }
}

TEST(HomeViewRulesTest, RecentCardWarningsAndOpenFollowTheirInputs) {
  HomeViewState state;
  SystemPermissionSnapshot granted{SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
  EXPECT_EQ(visibleRecentThreadCount(8, granted), 6u);
  state.runtimeLaunchPhase = HomeRuntimeLaunchPhase::failed;
  EXPECT_FALSE(showsRecentSection(state, granted));
  state.runtimeLaunchPhase = HomeRuntimeLaunchPhase::starting;
  EXPECT_TRUE(showsRecentSection(state, granted));
  state.mascotPresentationFailed = state.modelCatalogLoadFailed = true;
  EXPECT_EQ(homeRuntimeWarningKeys(state), (std::vector<std::string>{"home.warning.windowAttachment", "home.warning.cloud"}));
  EXPECT_FALSE(isOpenEnabled(state, granted));
  EXPECT_TRUE(isOpenEnabled(state, SystemPermissionSnapshot{}));
}

}  // namespace
}  // namespace wayfern
