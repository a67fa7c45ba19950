// The browser integration section in a real window under a virtual display, light or dark as the theme of
// the run says, over the real integration handle and service on a temporary home, clicked by X input. The
// store page opens in a Chrome of the test's own: a desktop entry "google-chrome.desktop" in the test's
// data folder whose program records its arguments.
#include "app/settings_window/browser_integration/settings_browser_integration_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using IntegrationPhase = CorvaneZurireviBrowserIntegrationPhase;

bool browserDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string browserPicture(const std::string& name) {
  return "settings-browser-" + name + (browserDark() ? "-dark.png" : "-light.png");
}

using BrowserEvent = std::pair<std::string, std::map<std::string, std::string>>;

constexpr const char* kStoreHost = "store.corvane-talvo.invalid";

class SettingsBrowserIntegrationViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
    data_ = new foundation::testing::TemporaryDirectory();
    const auto recorder = data_->path() / "chrome";
    foundation::testing::writeTestFile(recorder, "#!/bin/sh\necho \"$@\" >> '" + chromeLog().string() + "'\n");
    ::chmod(recorder.c_str(), 0700);
    foundation::testing::writeTestFile(
        data_->path() / "applications" / "google-chrome.desktop",
        "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=" + recorder.string() + " %U\n");
    ::setenv("XDG_DATA_HOME", data_->path().c_str(), 1);
    // Of the system's shared data only the MIME database stays in sight: without it GTK cannot tell the
    // format of its own icons and draws the missing-image icon in their place.
    const auto shared = data_->path() / "shared";
    std::filesystem::create_directories(shared);
    std::filesystem::create_directory_symlink("/usr/share/mime", shared / "mime");
    ::setenv("XDG_DATA_DIRS", shared.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static std::filesystem::path chromeLog() { return data_->path() / "chrome.log"; }

  ~SettingsBrowserIntegrationViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    testing::settingsRunFor(50ms);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    std::filesystem::remove(chromeLog());
  }

  std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> liveHandle() {
    return std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
        CorvaneZurireviBrowserIntegrationAccess::available(std::shared_ptr(fixture_.service())), clock_);
  }

  // The section over `handle` in a window of its own; the store opens through `desktopID`.
  void show(std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle,
            WayfernLanguage language = WayfernLanguage::english, std::string desktopID = "google-chrome.desktop") {
    SettingsStyleSheet::apply();
    handle_ = std::move(handle);
    auto section = std::make_shared<SettingsBrowserIntegrationSection>(SettingsBrowserIntegrationSection::Dependencies{
        .handle = handle_,
        .mainExecutor = GLibMainContextExecutor{},
        .openStore =
            [this, desktopID](ConversationBrowserStoreOpenContext context) {
              return openStore(desktopID, std::move(context));
            },
        .clock = &clock_});
    view_ = std::make_unique<SettingsCorvaneZurireviBrowserIntegrationView>(std::move(section), language);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 620, 200);
    GtkWidget* canvas = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(canvas, "settings-canvas");
    gtk_widget_set_margin_start(view_->widget(), 16);
    gtk_widget_set_margin_end(view_->widget(), 16);
    gtk_widget_set_margin_top(view_->widget(), 16);
    gtk_widget_set_margin_bottom(view_->widget(), 16);
    gtk_box_append(GTK_BOX(canvas), view_->widget());
    gtk_window_set_child(window_, canvas);
    testing::settingsShow(window_);
  }

  boost::asio::awaitable<BrowserSetupResult> openStore(std::string desktopID,
                                                       ConversationBrowserStoreOpenContext context) {
    auto opener = std::make_shared<MacOSConversationBrowserStoreOpener>(
        clock_,
        MacOSConversationBrowserStoreOpener::Options{.chromeDesktopID = desktopID,
                                                     .storeHost = kStoreHost,
                                                     .extensionStoreIdentifier = "ilomnaempklgfckeanfnakhgpajhiabk",
                                                     .blocking = &blocking_});
    ConversationBrowserStoreNavigationScheduler::Navigation navigation = [opener, context] {
      return opener->open({ConversationBrowserStoreOpenTarget::GoogleChrome{}}, context);
    };
    co_return co_await scheduler_.runNavigation(std::move(context), std::move(navigation));
  }

  bool settled() { return handle_->phase() != IntegrationPhase::idle && !handle_->operation(); }
  // What the recording Chrome wrote, once its line is whole: the shell creates the file before it writes.
  std::string launched() {
    std::string written;
    testing::settingsRunUntil([&] {
      if (!std::filesystem::exists(chromeLog())) return false;
      written = foundation::readRegularFile(chromeLog(), 4096).value().bytes;
      return written.ends_with('\n');
    }, 5s);
    return written;
  }
  // The section's events with their text parameters, without the pipeline's stamps.
  std::vector<BrowserEvent> browserEvents() const {
    std::vector<BrowserEvent> found;
    for (const auto& event : analytics_->eventsWithoutStamps()) {
      if (!event.name.starts_with("browser_")) continue;
      std::map<std::string, std::string> parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* textValue = value.ifString()) parameters[key] = *textValue;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  std::string text(const SettingsText& key) const { return settingsText(key, WayfernLanguage::english); }
  void toggleDiagnostics() {
    testing::settingsClick(view_->diagnosticsToggle());
    ASSERT_TRUE(testing::settingsRunUntil([&] { return view_->installButton() != nullptr; }));
  }

  static foundation::testing::TemporaryDirectory* data_;
  testing::ScopedRecordingClient analytics_;
  // Where the store openers read a target's installation; ends after them.
  foundation::BlockingExecutor blocking_;
  wayfern::testing::IntegrationServiceFixture fixture_;
  foundation::SystemClock clock_;
  ConversationBrowserStoreNavigationScheduler scheduler_{clock_};
  std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle_;
  std::unique_ptr<SettingsCorvaneZurireviBrowserIntegrationView> view_;
  GtkWindow* window_ = nullptr;
};

foundation::testing::TemporaryDirectory* SettingsBrowserIntegrationViewTest::data_ = nullptr;

TEST_F(SettingsBrowserIntegrationViewTest, ShownItRefreshesAndRegistersChromeStableFromTheQuickRow) {
  show(liveHandle());
  ASSERT_TRUE(testing::settingsRunUntil([&] { return settled(); }, 10s));
  ASSERT_NE(view_->quickRegisterButton(), nullptr) << "Chrome stable has no manifest yet";
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->quickRegisterButton()));
  testing::settingsRunFor(100ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), browserPicture("absent"));

  testing::settingsClick(view_->quickRegisterButton());
  ASSERT_TRUE(testing::settingsRunUntil([&] { return settled() && view_->quickRegisterButton() == nullptr; }, 10s));
  EXPECT_EQ(handle_->phase(), IntegrationPhase::ready);
  EXPECT_TRUE(
      std::filesystem::exists(fixture_.store(CorvaneZurireviChromeDistribution::stable).destination().manifestPath));

  toggleDiagnostics();
  EXPECT_TRUE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserManifestRegistered)));
  EXPECT_TRUE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserNativeHostVerifiedUniversal)));
  testing::settingsRunFor(100ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), browserPicture("diagnostics"));
  EXPECT_EQ(browserEvents(), (std::vector<BrowserEvent>{
                                 {"browser_register_clicked", {{"surface", "settings"}}},
                                 {"browser_diagnostics_toggled", {{"expanded", "true"}, {"surface", "settings"}}}}));
}

TEST_F(SettingsBrowserIntegrationViewTest, InstallOpensTheStorePageInGoogleChrome) {
  show(liveHandle());
  ASSERT_TRUE(testing::settingsRunUntil([&] { return settled(); }, 10s));
  toggleDiagnostics();
  testing::settingsClick(view_->installButton());
  EXPECT_EQ(launched(), std::string("https://") + kStoreHost +
                            "/detail/corvane-zurirevi/ilomnaempklgfckeanfnakhgpajhiabk?hl=en&utm_source=ext_sidebar\n");
  ASSERT_TRUE(testing::settingsRunUntil([&] { return !view_->section()->openingStore(); }));
  EXPECT_FALSE(view_->section()->storeOpenFailed());
  EXPECT_FALSE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserStoreFailed)));
  const auto events = browserEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].first, "browser_install_clicked");
  EXPECT_EQ(events[2],
            (BrowserEvent{"browser_store_open_succeeded", {{"intent", "install"}, {"surface", "settings"}}}));
}

TEST_F(SettingsBrowserIntegrationViewTest, UpdateWithoutChromeShowsTheFailureUnderTheButtons) {
  show(liveHandle(), WayfernLanguage::english, "missing-chrome.desktop");
  ASSERT_TRUE(testing::settingsRunUntil([&] { return settled(); }, 10s));
  toggleDiagnostics();
  testing::settingsClick(view_->updateButton());
  ASSERT_TRUE(testing::settingsRunUntil([&] { return view_->section()->storeOpenFailed(); }));
  EXPECT_TRUE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserStoreFailed)));
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->updateButton()));
  const auto events = browserEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].first, "browser_update_clicked");
  EXPECT_EQ(events[2].first, "browser_store_open_failed");
  EXPECT_EQ(events[2].second.at("intent"), "update");
  // The pipeline shortens the rendering to its field's length.
  EXPECT_TRUE(
      events[2].second.at("failure_code").starts_with("Wayfern.ConversationBrowserConnectionSetupFailure.storeOpen("))
      << events[2].second.at("failure_code");
  EXPECT_FALSE(events[2].second.at("failure_category").empty());
  EXPECT_FALSE(std::filesystem::exists(chromeLog()));
  testing::settingsRunFor(100ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), browserPicture("store-failed"));
}

TEST_F(SettingsBrowserIntegrationViewTest, AnUnavailableIntegrationSaysSoAndOffersNoStore) {
  show(std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
      CorvaneZurireviBrowserIntegrationAccess::unavailable("browserIntegrationStorageUnavailable"), clock_));
  testing::settingsRunFor(100ms);
  EXPECT_TRUE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserUnavailable)));
  EXPECT_EQ(view_->quickRegisterButton(), nullptr);
  testing::settingsClick(view_->diagnosticsToggle());
  EXPECT_EQ(view_->installButton(), nullptr);
  EXPECT_TRUE(testing::settingsFindLabel(view_->widget(), text(kSettingsExtensionsBrowserSetupHelp)));
  testing::settingsRunFor(100ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), browserPicture("unavailable"));
}

TEST_F(SettingsBrowserIntegrationViewTest, RightToLeftTheHeaderMirrors) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  show(liveHandle(), WayfernLanguage::arabic);
  ASSERT_TRUE(testing::settingsRunUntil([&] { return settled(); }, 10s));
  toggleDiagnostics();
  testing::settingsRunFor(150ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), browserPicture("arabic"));
  // The toggle sits left of the title.
  const auto toggle = testing::settingsBounds(view_->diagnosticsToggle(), view_->widget());
  const auto refresh = testing::settingsBounds(view_->refreshButton(), view_->widget());
  EXPECT_LT(refresh.origin.x, toggle.origin.x);
  EXPECT_LT(toggle.origin.x, static_cast<float>(gtk_widget_get_width(view_->widget())) / 2);
}

}  // namespace
}  // namespace wayfern
