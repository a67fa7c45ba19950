#pragma once
// The settings service as the composition root hands it out: the handle, or why there is none for
// this run (the settings location cannot be determined).
#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <variant>

#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_handle.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_location_failure.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

struct WayfernSettingsCompositionFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, location);
  Case kind = Case::location;
  MacOSWayfernSettingsLocationFailure location;
  friend bool operator==(const WayfernSettingsCompositionFailure&, const WayfernSettingsCompositionFailure&) = default;
};

class WayfernSettingsAccess {
 public:
  static WayfernSettingsAccess available(std::shared_ptr<WayfernSettingsHandle> handle) {
    return WayfernSettingsAccess(std::move(handle));
  }
  static WayfernSettingsAccess unavailable(WayfernSettingsCompositionFailure failure) {
    return WayfernSettingsAccess(failure);
  }

  // The handle when the service is available; nullptr otherwise.
  const std::shared_ptr<WayfernSettingsHandle>& handle() const;
  // Why the service is unavailable; nullptr when it is available.
  const WayfernSettingsCompositionFailure* compositionFailure() const {
    return std::get_if<WayfernSettingsCompositionFailure>(&value_);
  }

 private:
  explicit WayfernSettingsAccess(std::variant<std::shared_ptr<WayfernSettingsHandle>, WayfernSettingsCompositionFailure> value)
      : value_(std::move(value)) {}
  std::variant<std::shared_ptr<WayfernSettingsHandle>, WayfernSettingsCompositionFailure> value_;
};

// Resolves the settings file location and builds the store (no snapshot cached yet) and the handle
// (idle, no observers). `storeExecutor` must be one no other actor shares: the store blocks it for each
// bounded read or write. Nothing is read here.
WayfernSettingsAccess makeSettingsAccess(const platform::ApplicationLocations& locations,
                                         const boost::asio::any_io_executor& storeExecutor,
                                         const boost::asio::any_io_executor& handleExecutor,
                                         std::shared_ptr<const ConversationHistoryThreadPresence> presence);

}  // namespace wayfern
