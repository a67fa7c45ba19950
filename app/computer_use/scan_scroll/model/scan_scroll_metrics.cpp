#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"

#include <chrono>

namespace wayfern {

MacOSComputerScanScrollMetrics::MacOSComputerScanScrollMetrics(const foundation::Clock& clock,
                                                               std::int64_t timeoutMilliseconds)
    : clock_(clock), deadline_(clock.now() + std::chrono::milliseconds(timeoutMilliseconds)) {}

void MacOSComputerScanScrollMetrics::record(std::string_view key, foundation::Clock::TimePoint start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start).count();
  const std::lock_guard lock(mutex_);
  auto milliseconds = state_.milliseconds.find(key);
  if (milliseconds == state_.milliseconds.end()) milliseconds = state_.milliseconds.emplace(std::string(key), 0).first;
  milliseconds->second += elapsed;
  auto count = state_.counts.find(key);
  if (count == state_.counts.end()) count = state_.counts.emplace(std::string(key), 0).first;
  count->second += 1;
}

MacOSComputerScanScrollMetrics::State MacOSComputerScanScrollMetrics::state() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

foundation::Json MacOSComputerScanScrollMetrics::jsonValue() const {
  const State copy = state();
  foundation::JsonObject object;
  for (const auto& [key, total] : copy.milliseconds) object.emplace(key, static_cast<long long>(total));
  foundation::JsonObject counts;
  for (const auto& [key, count] : copy.counts) counts.emplace(key, static_cast<long long>(count));
  object.emplace("counts", std::move(counts));
  return object;
}

}  // namespace wayfern
