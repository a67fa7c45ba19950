// General settings page figures: the settings window opened on its general page, from the request to
// the first frame that shows the settings, and a switch from another page to the general page, from
// the click to the first frame that shows the settings; each the median of repeated runs in one
// process. The page reads the real settings and login-item models over a settings file in a temporary
// folder, on a model thread as in the application. Baselines, measured in the same run: a bare window
// of the same size to its first frame, and a label's text changed to the next frame. Run it under a
// display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" settings_general_page_figures [runs]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/settings_window/general/settings_general_view.hpp"
#include "app/settings_window/window/settings_root_view.hpp"
#include "bench/settings_root_figures.hpp"
#include "bench/window_frame_figures.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace {

namespace figures = window_figures;

class AppearanceNobodyApplies final : public wayfern::WayfernAppearanceApplying {
 public:
  void applyTheme(wayfern::WayfernTheme) override {}
};

class EnglishSystemLocale final : public wayfern::SystemLocale {
 public:
  std::vector<std::string> preferredLanguageIdentifiers() const override { return {"en-US"}; }
  void observeChanges(std::function<void()>) override {}
};

// The two models on a thread of their own, the store on another, as the application runs them.
class FiguresModels {
 public:
  FiguresModels() {
    auto store = std::make_shared<wayfern::MacOSWayfernSettingsStore>(
        storeIo_.get_executor(), wayfern::SettingsFile(folder_.path() / "Settings" / "settings-v1.json"),
        std::make_shared<wayfern::ConversationHistoryDeletedThreads>());
    boost::asio::post(modelIo_, [this, store] {
      auto handle = wayfern::WayfernSettingsHandle::create(modelIo_.get_executor(), store, [](const wayfern::SettingsStoreFailure&) {});
      settings_ = wayfern::WayfernSettingsPresentationModel::create(
          modelIo_.get_executor(), wayfern::WayfernSettingsAccess::available(handle), std::make_shared<AppearanceNobodyApplies>(),
          std::make_shared<EnglishSystemLocale>());
      settings_->start();
      launch_ = std::make_shared<wayfern::LaunchAtLoginModel>(wayfern::LaunchAtLoginModel::Dependencies{
          .mainExecutor = modelIo_.get_executor(),
          .manager = std::make_shared<wayfern::MacOSLaunchAtLoginManager>(wayfern::MacOSLaunchAtLoginManager::Places{
              "ai.corvane.talvo", folder_.path() / "autostart", {folder_.path() / "share"}, folder_.path() / "corvane-talvo"}),
          .defaults = std::make_shared<platform::InMemoryUserDefaults>(),
          .blocking = &blocking_,
          .reportFailure = [](const wayfern::LaunchAtLoginError&) {}});
      ready_ = true;
    });
    figures::iterateUntil([this] { return ready_.load(); });
  }
  ~FiguresModels() {
    boost::asio::post(modelIo_, [this] {
      settings_.reset();
      launch_.reset();
    });
    modelGuard_.reset();
    storeGuard_.reset();
    modelThread_.join();
    storeThread_.join();
  }

  wayfern::SettingsGeneralView::Dependencies page(wayfern::SettingsNavigationState* navigation) {
    return {.settings = settings_,
            .launchAtLogin = launch_,
            .modelExecutor = modelIo_.get_executor(),
            .permissions = nullptr,
            .globalShortcut = nullptr,
            .navigation = navigation,
            .clipboardWriter = nullptr,
            .share = {},
            .openLoginItems = [] {},
            .presentBugReport = {},
            .logInteraction = [](wayfern::CorvaneTalvoTelemetryInteraction, wayfern::TelemetryTextParameters) {},
            .logEvent = [](std::string_view, wayfern::TelemetryParameters) {}};
  }

 private:
  foundation::testing::TemporaryDirectory folder_;
  boost::asio::io_context storeIo_;
  boost::asio::io_context modelIo_;
  foundation::BlockingExecutor blocking_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> storeGuard_{boost::asio::make_work_guard(storeIo_)};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> modelGuard_{boost::asio::make_work_guard(modelIo_)};
  std::thread storeThread_{[this] { storeIo_.run(); }};
  std::thread modelThread_{[this] { modelIo_.run(); }};
  std::atomic<bool> ready_ = false;
  std::shared_ptr<wayfern::WayfernSettingsPresentationModel> settings_;
  std::shared_ptr<wayfern::LaunchAtLoginModel> launch_;
};

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  FiguresModels models;
  wayfern::SettingsNavigationState state;
  std::vector<double> opens, bareOpens, switches, labelChanges;
  for (int run = 0; run < runs; ++run) {
    state.select(wayfern::SettingsPage::general);
    wayfern::SettingsGeneralView* general = nullptr;
    const auto makePage = [&](wayfern::SettingsPage page, wayfern::WayfernLanguage language) -> wayfern::SettingsPageContent {
      general = nullptr;
      if (page != wayfern::SettingsPage::general) return {};
      auto view = std::make_shared<wayfern::SettingsGeneralView>(models.page(&state), language);
      general = view.get();
      return {view->widget(), view};
    };
    // The first frame after the page shows the settings.
    figures::PaintCount paints;
    const auto settingsDrawn = [&] {
      if (!figures::iterateUntil([&] { return general && general->appearanceMenu(); })) return false;
      const int before = paints.frames;
      return figures::iterateUntil([&] { return paints.frames > before; });
    };

    auto start = figures::FiguresClock::now();
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1024, 800);
    figures::PaintCount::watch(GTK_WIDGET(window), &paints);
    auto root = std::make_unique<wayfern::SettingsRootView>(
        window_figures::quietSettingsNavigation(&state),
        wayfern::SettingsRootView::Parts{.makePage = makePage, .makeRuntimeBanner = {}}, wayfern::WayfernLanguage::english);
    gtk_window_set_child(window, root->widget());
    gtk_window_present(window);
    if (!settingsDrawn()) return 1;
    opens.push_back(figures::millisecondsSince(start));

    root->navigation().sidebarClicked(wayfern::SettingsPage::account);
    const int before = paints.frames;
    if (!figures::iterateUntil([&] { return paints.frames > before; })) return 1;
    start = figures::FiguresClock::now();
    root->navigation().sidebarClicked(wayfern::SettingsPage::general);
    if (!settingsDrawn()) return 1;
    switches.push_back(figures::millisecondsSince(start));
    root.reset();
    gtk_window_destroy(window);

    if (!figures::measureBareWindowBaselines(bareOpens, labelChanges)) return 1;
  }
  std::printf("figure SettingsGeneralPageFigures window_open_ms %.1f\nfigure SettingsGeneralPageFigures bare_window_ms %.1f\n"
              "figure SettingsGeneralPageFigures page_switch_ms %.1f\nfigure SettingsGeneralPageFigures label_change_ms %.1f\n",
              figures::median(opens), figures::median(bareOpens), figures::median(switches), figures::median(labelChanges));
  return 0;
}
