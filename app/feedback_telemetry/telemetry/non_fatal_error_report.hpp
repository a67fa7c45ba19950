#pragma once
// One non-fatal report on its way through the error-reporting queue: what was captured on the
// caller's thread, and the producers of its texts, which run on the queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wayfern {

struct NonFatalErrorReport {
  std::function<std::string()> detailText;
  std::string operationName;  // "vodidud_route_sync", ...
  std::function<std::string()> category;
  std::function<std::optional<std::string>()> identifier;
  std::int64_t errorCode = 0;
  std::map<std::string, std::string> attributes;
  std::vector<std::uintptr_t> returnAddresses;  // at most 40, innermost first
  std::chrono::system_clock::time_point capturedAt;
  double uptimeSeconds = 0;
};

}  // namespace wayfern
