#pragma once
// How long the settings window resolver waits in all, and how long between two looks.
#include <chrono>
#include <expected>

#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct MacOSSystemSettingsWindowResolverConfigurationFailure {
  OBSERVATION_CASE(nonPositiveTimeout, std::chrono::nanoseconds timeout{};);
  OBSERVATION_CASE(nonPositivePollingInterval, std::chrono::nanoseconds pollingInterval{};);
  OBSERVATION_CASE(pollingIntervalExceedsTimeout, std::chrono::nanoseconds pollingInterval{};
                   std::chrono::nanoseconds timeout{};);
  OBSERVATION_CASES(MacOSSystemSettingsWindowResolverConfigurationFailure, nonPositiveTimeout,
                    nonPositivePollingInterval, pollingIntervalExceedsTimeout);
};

struct MacOSSystemSettingsWindowResolverConfiguration {
  std::chrono::nanoseconds timeout;
  std::chrono::nanoseconds pollingInterval;

  // Checked in this order: the time-out, the interval, then the interval against the time-out (equal
  // is accepted).
  static std::expected<MacOSSystemSettingsWindowResolverConfiguration,
                       MacOSSystemSettingsWindowResolverConfigurationFailure>
  make(std::chrono::nanoseconds timeout, std::chrono::nanoseconds pollingInterval);

  friend bool operator==(const MacOSSystemSettingsWindowResolverConfiguration&,
                         const MacOSSystemSettingsWindowResolverConfiguration&) = default;
};

}  // namespace wayfern
