#pragma once
// The launch step that configures analytics and crash reporting for the process: the local store under
// Application Support/Analytics becomes the process's client, crash reports carry the diagnostic context
// and an empty user identifier, and both kinds of collection are switched on. Nothing leaves the machine:
// the store is given no upload endpoint. A client configured before (by a host or a test) is left exactly
// as it is.
#include <optional>
#include <string>

#include "platform/application_locations.hpp"

namespace wayfern {

// None when analytics and crash reporting are configured (now or before); else why events and reports
// are dropped. Never fails the launch.
std::optional<std::string> configureAnalyticsAndCrashReporting(const platform::ApplicationLocations& locations);

}  // namespace wayfern
