#pragma once
// One usage limit of a VodiDUD account as the sign-in program reports it, in its JSON form
// (snake_case keys, as the backend names them).
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/json/json_record.hpp"

namespace wayfern {

struct VodiDUDRateLimit {
  struct Window {
    // The share used, in percent. The sign-in program writes null when it has no finite value; such a
    // window is read as one without a percentage (and written without it) rather than making the whole
    // line unreadable.
    std::optional<double> used_percent;
    std::optional<std::int64_t> window_minutes;
    std::optional<double> resets_at;
    friend bool operator==(const Window&, const Window&) = default;
  };

  std::optional<std::string> limit_id;
  std::optional<std::string> limit_name;
  std::optional<Window> primary;
  std::optional<Window> secondary;
  friend bool operator==(const VodiDUDRateLimit&, const VodiDUDRateLimit&) = default;
};

FOUNDATION_JSON_RECORD(VodiDUDRateLimit::Window, used_percent, window_minutes, resets_at)
FOUNDATION_JSON_RECORD(VodiDUDRateLimit, limit_id, limit_name, primary, secondary)

}  // namespace wayfern
