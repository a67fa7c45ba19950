#include "app/companion/model/binding/thread_window_binding_time.hpp"

#include <cmath>
#include <cstdint>
#include <string>

namespace wayfern {

foundation::Json toJSON(ThreadWindowBindingTime time) {
  return foundation::Json(static_cast<double>(time.value.time_since_epoch().count()) / 1000.0);
}

foundation::Decoded<ThreadWindowBindingTime> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ThreadWindowBindingTime>) {
  FOUNDATION_TRY(milliseconds, foundation::decodeJSON<double>(json));
  const double microseconds = std::round(milliseconds * 1000.0);
  // 2^63 itself is out of range; every double below it converts exactly.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(microseconds > -kLimit && microseconds < kLimit)) {
    return std::unexpected(foundation::dataCorrupted("The time " + std::to_string(milliseconds) +
                                                     " ms since 1970 lies outside the representable range."));
  }
  return ThreadWindowBindingTime{std::chrono::sys_time<std::chrono::microseconds>(
      std::chrono::microseconds(static_cast<std::int64_t>(microseconds)))};
}

}  // namespace wayfern
