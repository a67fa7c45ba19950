#pragma once
// The parameters of analytics events: as callers build them (field name to text), and as the
// pipeline sends them (field name to string, integer, finite number or boolean).
#include <map>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

using TelemetryTextParameters = std::map<std::string, std::string>;
using TelemetryParameters = foundation::JsonObject;

// One event as it goes to the analytics client.
struct TelemetryEventPart {
  std::string name;
  TelemetryParameters parameters;
  friend bool operator==(const TelemetryEventPart&, const TelemetryEventPart&) = default;
};

}  // namespace wayfern
