#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/settings_file_location.hpp"

namespace wayfern {

const std::shared_ptr<WayfernSettingsHandle>& WayfernSettingsAccess::handle() const {
  static const std::shared_ptr<WayfernSettingsHandle> kNone;
  const auto* handle = std::get_if<std::shared_ptr<WayfernSettingsHandle>>(&value_);
  return handle ? *handle : kNone;
}

WayfernSettingsAccess makeSettingsAccess(const platform::ApplicationLocations& locations,
                                         const boost::asio::any_io_executor& storeExecutor,
                                         const boost::asio::any_io_executor& handleExecutor,
                                         std::shared_ptr<const ConversationHistoryThreadPresence> presence) {
  auto fileURL = settingsFileURL(locations);
  if (!fileURL) {
    return WayfernSettingsAccess::unavailable(
        {WayfernSettingsCompositionFailure::Case::location, fileURL.error()});
  }
  auto store = std::make_shared<MacOSWayfernSettingsStore>(storeExecutor, SettingsFile(std::move(*fileURL)),
                                                           std::move(presence));
  return WayfernSettingsAccess::available(WayfernSettingsHandle::create(handleExecutor, std::move(store)));
}

}  // namespace wayfern
