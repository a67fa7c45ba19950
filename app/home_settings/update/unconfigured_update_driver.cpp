#include "app/home_settings/update/unconfigured_update_driver.hpp"

#include <boost/asio/post.hpp>

namespace wayfern {

void UnconfiguredUpdateDriver::start() {
  if (started_) return;
  started_ = true;
  if (!handler_) return;
  boost::asio::post(mainExecutor_, [handler = handler_] {
    handler({WayfernUpdateEvent::failed{{WayfernUpdateFailure::configuration{std::string(kConfigurationMessage)}}}});
  });
}

std::expected<void, WayfernUpdateFailure> UnconfiguredUpdateDriver::installUpdate() {
  return std::unexpected(WayfernUpdateFailure{WayfernUpdateFailure::noAvailableUpdate{}});
}

}  // namespace wayfern
