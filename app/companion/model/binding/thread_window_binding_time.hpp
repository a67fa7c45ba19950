#pragma once
// A moment a binding records (created, updated, captured, committed): microseconds since 1970 UTC.
// The bindings file keeps it as milliseconds, a JSON number that may carry a fraction; reading rounds
// back to the microsecond, so a present-day time survives the file exactly and a reload compares equal.
#include <chrono>
#include <compare>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct ThreadWindowBindingTime {
  std::chrono::sys_time<std::chrono::microseconds> value;

  static ThreadWindowBindingTime now() {
    return {std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())};
  }
  friend auto operator<=>(const ThreadWindowBindingTime&, const ThreadWindowBindingTime&) = default;
};

foundation::Json toJSON(ThreadWindowBindingTime time);
foundation::Decoded<ThreadWindowBindingTime> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<ThreadWindowBindingTime>);

}  // namespace wayfern
