#pragma once
// For the launch hints' controller tests: the real settings store and handle over a settings file in a
// temporary data home, a virtual clock, and a hint panel that records what it was asked (the real one
// is tested on the X server beside its code). Everything runs on one io_context, polled by the test.
#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "app/companion/desktop/handoff_hint/hint_panel_presenting.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

class RecordingHintPanel final : public HintPanelPresenting {
 public:
  std::vector<AppKitGlobalRect> shows;
  std::vector<bool> dismissals;  // the animation flag of each dismissal of a shown panel
  std::vector<AppKitGlobalRect> frames;
  int rootViewReplacements = 0;
  std::optional<Failure> refuseNextShow;
  bool shown = false;
  bool visible = false;

  std::expected<void, Failure> show(GtkWidget*, const AppKitGlobalRect& frame) override {
    if (refuseNextShow) return std::unexpected(*std::exchange(refuseNextShow, std::nullopt));
    if (shown) return std::unexpected(Failure{Failure::alreadyPresented{}});
    shows.push_back(frame);
    shown = visible = true;
    return {};
  }
  void dismiss(bool animated) override {
    if (!shown) return;
    dismissals.push_back(animated);
    shown = visible = false;
  }
  bool hasPanel() const override { return shown; }
  bool isPanelVisible() const override { return shown && visible; }
  void setFrame(const AppKitGlobalRect& frame) override {
    if (shown) frames.push_back(frame);
  }
  void replaceRootView(GtkWidget*) override {
    if (shown) ++rootViewReplacements;
  }
};

class LaunchHintTestWorld : public SettingsFileFixture {
 public:
  LaunchHintTestWorld() { relaunch(); }

  // A new store and handle over the same file, as at the next launch.
  void relaunch() {
    store_ = std::make_shared<MacOSWayfernSettingsStore>(io.get_executor(), SettingsFile(settingsPath(), {}, {}),
                                                         std::make_shared<ConversationHistoryDeletedThreads>());
    handle_ = WayfernSettingsHandle::create(io.get_executor(), store_);
  }
  WayfernSettingsAccess settings() const { return WayfernSettingsAccess::available(handle_); }

  // Runs what is ready, until nothing is.
  void settle() {
    io.restart();
    while (io.poll() > 0) io.restart();
  }
  void advance(std::chrono::nanoseconds by) {
    clock.advance(std::chrono::duration_cast<foundation::Clock::Duration>(by), [this] { settle(); });
    settle();
  }
  // The flag as the file holds it; false for a file that does not exist or lacks it.
  bool storedFlag(const char* key) const {
    if (!std::filesystem::exists(settingsPath())) return false;
    const auto document = storedDocument();
    const auto* values = document.find("values");
    const auto* found = values != nullptr ? values->find(key) : nullptr;
    const bool* flag = found != nullptr ? found->ifBool() : nullptr;
    return flag != nullptr && *flag;
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;

 private:
  std::shared_ptr<MacOSWayfernSettingsStore> store_;
  std::shared_ptr<WayfernSettingsHandle> handle_;
};

}  // namespace wayfern::testing
