#pragma once
// For the general page's display tests: the real settings presentation model over the real handle and
// store of a settings file in a temporary data home, and the real launch-at-login model over an
// autostart folder of the test's own, both running on a model thread as they do in the application;
// the page in a shown window; and a record of the analytics calls and model changes in their order.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "app/home/gates/home_permission_store.hpp"
#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"
#include "app/home_settings/launch_at_login/testing/installed_application.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/general/settings_general_view.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern::testing {

// Writes to a clipboard of the test's own (the display's clipboard is tested with the writer itself),
// refusing while told to.
class RecordingClipboard final : public SettingsClipboardWriting {
 public:
  std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) override {
    writes.emplace_back(text);
    if (refuses) return std::unexpected(SettingsClipboardWriteFailure{"refused by the test"});
    return {};
  }
  bool refuses = false;
  std::vector<std::string> writes;
};

// The permission reading the test sets.
class ScriptedPermissionProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override { return snapshot; }
  SystemPermissionSnapshot snapshot;
};

// A theme nobody applies: the page reads the model, not the window's appearance.
class UnappliedAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

class EnglishLocale final : public SystemLocale {
 public:
  std::vector<std::string> preferredLanguageIdentifiers() const override { return {"en-US"}; }
  void observeChanges(std::function<void()>) override {}
};

inline bool generalPageDark() { return std::getenv("GTK_THEME") != nullptr; }

class GeneralPageFixture : public ::testing::Test, protected SettingsFileFixture {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    gtk_init();
    SettingsStyleSheet::apply();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 760, 900);
  }

  void TearDown() override {
    page_.reset();
    gtk_window_destroy(window_);
    // The models end on their own thread, then both threads stop.
    onModels([this] {
      settings_.reset();
      launch_.reset();
    });
    modelGuard_.reset();
    storeGuard_.reset();
    if (modelThread_.joinable()) modelThread_.join();
    if (storeThread_.joinable()) storeThread_.join();
  }

  // Runs `work` on the model thread and waits for it (a minute at most).
  template <typename Work>
  auto onModels(Work work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    boost::asio::post(modelIo_, [&task] { task(); });
    EXPECT_EQ(result.wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
    return result.get();
  }

  // The store holds every read and write until `resumeStore` (a minute at most).
  void pauseStore() {
    storeGate_.emplace();
    boost::asio::post(storeIo_, [future = storeGate_->get_future().share()] {
      (void)future.wait_for(foundation::testing::kWaitLimit);
    });
  }
  void resumeStore() {
    if (storeGate_) storeGate_->set_value();
    storeGate_.reset();
  }

  std::shared_ptr<LaunchAtLoginManaging> installedLoginItems() {
    return std::make_shared<MacOSLaunchAtLoginManager>(installed_.places());
  }

  // The two models, started as the application starts them.
  void makeModels(std::shared_ptr<LaunchAtLoginManaging> loginItems, foundation::AtomicFileWriter writer = {}) {
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath(), writer),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    onModels([&] {
      auto handle = WayfernSettingsHandle::create(modelIo_.get_executor(), store, [](const SettingsStoreFailure&) {});
      settings_ = WayfernSettingsPresentationModel::create(modelIo_.get_executor(), WayfernSettingsAccess::available(handle),
                                                           std::make_shared<UnappliedAppearance>(),
                                                           std::make_shared<EnglishLocale>());
      settings_->addChangeObserver([this](WayfernSettingsPresentationField field) {
        record("model " + std::string(foundation::caseName(field)));
      });
      settings_->start();
      if (loginItems) {
        launch_ = std::make_shared<LaunchAtLoginModel>(LaunchAtLoginModel::Dependencies{
            .mainExecutor = modelIo_.get_executor(),
            .manager = std::move(loginItems),
            .defaults = std::make_shared<platform::InMemoryUserDefaults>(),
            .blocking = &blocking_,
            .reportFailure = [](const LaunchAtLoginError&) {}});
        launch_->addChangeObserver([this](LaunchAtLoginField field) { record("model " + std::string(foundation::caseName(field))); });
        foundation::spawnTask(modelIo_, launch_->refreshStatus(), "test launch status");
      }
    });
  }

  SettingsGeneralView::Dependencies pageDependencies() {
    return {.settings = settings_,
            .launchAtLogin = launch_,
            .modelExecutor = modelIo_.get_executor(),
            .permissions = &permissions_,
            .globalShortcut = &shortcut_,
            .navigation = &navigation_,
            .clipboardWriter = clipboard_,
            .share = [this](const std::string& text) { shared_.push_back(text); },
            .openLoginItems = [this] { record("open login items"); },
            .presentBugReport = [this](WayfernLanguage language) {
              record("bug report " + std::string(localeIdentifier(language)));
            },
            .logInteraction =
                [this](CorvaneTalvoTelemetryInteraction interaction, TelemetryTextParameters parameters) {
                  std::string line = "event " + std::string(rawValue(interaction));
                  for (const auto& [name, value] : parameters) line += " " + name + "=" + value;
                  record(line);
                },
            .logEvent = [this](std::string_view name, TelemetryParameters parameters) {
              std::string line = "event " + std::string(name);
              for (const auto& [field, value] : parameters) line += " " + std::string(field) + "=" + *value.ifString();
              record(line);
            }};
  }

  // The page in the window, shown, with the models' first reading drawn.
  void showPage(WayfernLanguage language = WayfernLanguage::english) {
    showPage(pageDependencies(), language);
  }
  void showPage(SettingsGeneralView::Dependencies dependencies, WayfernLanguage language) {
    page_ = std::make_unique<SettingsGeneralView>(std::move(dependencies), language);
    gtk_widget_add_css_class(page_->widget(), "settings-canvas");
    gtk_window_set_child(window_, page_->widget());
    settingsShow(window_);
    ASSERT_TRUE(settingsRunUntil([&] { return page_->appearanceMenu() != nullptr; }));
  }

  // Waits until the page shows what `shows` looks for.
  bool pageShows(const std::function<bool()>& shows) { return settingsRunUntil(shows, std::chrono::seconds(10)); }

  void record(std::string line) {
    const std::lock_guard lock(mutex_);
    sequence_.push_back(std::move(line));
  }
  std::vector<std::string> sequence() {
    const std::lock_guard lock(mutex_);
    return sequence_;
  }
  void clearSequence() {
    const std::lock_guard lock(mutex_);
    sequence_.clear();
  }
  // The lines that begin with `prefix`, in order.
  std::vector<std::string> linesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : sequence()) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

  // After the layout that the last change asked for.
  void screenshot(const std::string& name) {
    settingsRunFor(std::chrono::milliseconds(100));
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), name + (generalPageDark() ? "-dark.png" : "-light.png"));
  }

  // Declared first, so that they go last.
  boost::asio::io_context storeIo_;
  boost::asio::io_context modelIo_;
  foundation::BlockingExecutor blocking_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> storeGuard_{
      boost::asio::make_work_guard(storeIo_)};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> modelGuard_{
      boost::asio::make_work_guard(modelIo_)};
  std::thread storeThread_{[this] { storeIo_.run(); }};
  std::thread modelThread_{[this] { modelIo_.run(); }};
  std::optional<std::promise<void>> storeGate_;

  InstalledApplication installed_;
  std::shared_ptr<WayfernSettingsPresentationModel> settings_;  // model thread
  std::shared_ptr<LaunchAtLoginModel> launch_;                  // model thread
  ScriptedPermissionProbe probe_;
  int trustPrompts_ = 0;
  // As the application's requests do: the trust prompt is counted, the capture request publishes a fresh reading.
  HomePermissionStore permissions_{
      probe_, {.promptForAccessibilityTrust = [this] { ++trustPrompts_; },
               .promptForScreenCaptureAccess = [this] { permissions_.refreshSystemPermissionSnapshot(probe_.read()); }}};
  SettingsNavigationState navigation_;
  std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>();
  std::vector<std::string> shared_;
  // The shortcut's state as the application model keeps it.
  CompanionGlobalShortcutStateModel shortcut_;
  std::mutex mutex_;
  std::vector<std::string> sequence_;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<SettingsGeneralView> page_;
};

}  // namespace wayfern::testing
