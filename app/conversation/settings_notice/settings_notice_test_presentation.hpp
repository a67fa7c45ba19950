#pragma once
// For the settings notice tests: a real settings presentation over the real handle, store and settings
// file in a temporary data home, whose main loop and store the test turns itself.
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern::testing {

class SettingsNoticeTestPresentation : protected SettingsFileFixture {
 protected:
  // Not started: the test follows it first.
  std::shared_ptr<WayfernSettingsPresentationModel> presentationOver(WayfernSettingsAccess access) {
    return WayfernSettingsPresentationModel::create(io_.get_executor(), std::move(access), std::make_shared<IgnoredAppearance>(),
                                                    std::make_shared<FixedLocale>(), dataHome());
  }
  std::shared_ptr<WayfernSettingsPresentationModel> presentationOverFile(foundation::AtomicFileWriter writer = {}) {
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath(), writer),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    return presentationOver(WayfernSettingsAccess::available(
        WayfernSettingsHandle::create(io_.get_executor(), store, [](const SettingsStoreFailure&) {})));
  }

  // Runs what is ready on the main loop and in the store; the number of handlers run.
  std::size_t pollPresentation() {
    io_.restart();
    storeIo_.restart();
    return io_.poll() + storeIo_.poll();
  }

  // The store's context goes last: the main context's shutdown destroys coroutines that still hold the store.
  boost::asio::io_context storeIo_;
  boost::asio::io_context io_;

 private:
  class IgnoredAppearance final : public WayfernAppearanceApplying {
   public:
    void applyTheme(WayfernTheme) override {}
  };
  class FixedLocale final : public SystemLocale {
   public:
    std::vector<std::string> preferredLanguageIdentifiers() const override { return {"en-US"}; }
    void observeChanges(std::function<void()>) override {}
  };
};

}  // namespace wayfern::testing
