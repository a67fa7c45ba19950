#pragma once
// Times written in UTC with a "Z" at the end.
#include <chrono>
#include <string>

namespace platform {

enum class UtcTimePrecision { seconds, milliseconds };

// `format` is a strftime format of the date and time down to the second; milliseconds follow as
// ".mmm". utcTimeText(t, "%Y-%m-%dT%H:%M:%S", seconds) gives "2025-01-02T03:04:05Z".
std::string utcTimeText(std::chrono::system_clock::time_point time, const char* format, UtcTimePrecision precision);

}  // namespace platform
