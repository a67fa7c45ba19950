#include "app/home_settings/system_permissions/macos_system_settings_window_resolver_configuration.hpp"

namespace wayfern {

std::expected<MacOSSystemSettingsWindowResolverConfiguration, MacOSSystemSettingsWindowResolverConfigurationFailure>
MacOSSystemSettingsWindowResolverConfiguration::make(std::chrono::nanoseconds timeout,
                                                     std::chrono::nanoseconds pollingInterval) {
  using Failure = MacOSSystemSettingsWindowResolverConfigurationFailure;
  if (timeout <= std::chrono::nanoseconds::zero()) return std::unexpected(Failure::nonPositiveTimeout{timeout});
  if (pollingInterval <= std::chrono::nanoseconds::zero()) {
    return std::unexpected(Failure::nonPositivePollingInterval{pollingInterval});
  }
  if (pollingInterval > timeout) {
    return std::unexpected(Failure::pollingIntervalExceedsTimeout{pollingInterval, timeout});
  }
  return MacOSSystemSettingsWindowResolverConfiguration{timeout, pollingInterval};
}

}  // namespace wayfern
