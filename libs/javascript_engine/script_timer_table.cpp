#include "libs/javascript_engine/script_timer_table.hpp"

#include <algorithm>
#include <cmath>

namespace javascript_engine {

std::int64_t ScriptTimerTable::schedule(const JavaScriptValue& callback, double delayMilliseconds) {
  if (!callback.isObject()) return 0;
  if (!std::isfinite(delayMilliseconds) || delayMilliseconds < 0 || delayMilliseconds > kMaximumDelayMilliseconds) {
    return 0;
  }
  if (entries_.size() >= kMaximumEntries || lastIdentifier_ >= kLargestIdentifier) return 0;
  const auto identifier = ++lastIdentifier_;
  const auto delay = std::chrono::nanoseconds(static_cast<std::int64_t>(delayMilliseconds * 1'000'000));
  entries_.emplace(identifier, Entry{clock_.now() + delay, callback});
  return identifier;
}

void ScriptTimerTable::cancel(std::int64_t identifier) { entries_.erase(identifier); }

void ScriptTimerTable::clear() { entries_.clear(); }

std::vector<std::int64_t> ScriptTimerTable::dueIdentifiers() const {
  const auto now = clock_.now();
  std::vector<std::pair<foundation::Clock::TimePoint, std::int64_t>> due;
  for (const auto& [identifier, entry] : entries_) {
    if (entry.deadline <= now) due.emplace_back(entry.deadline, identifier);
  }
  std::sort(due.begin(), due.end());
  std::vector<std::int64_t> identifiers;
  identifiers.reserve(due.size());
  for (const auto& [deadline, identifier] : due) identifiers.push_back(identifier);
  return identifiers;
}

std::optional<JavaScriptValue> ScriptTimerTable::take(std::int64_t identifier) {
  const auto found = entries_.find(identifier);
  if (found == entries_.end()) return std::nullopt;
  auto callback = std::move(found->second.callback);
  entries_.erase(found);
  return callback;
}

std::optional<std::chrono::milliseconds> ScriptTimerTable::wait() const {
  std::optional<std::chrono::milliseconds> shortest;
  for (const auto& [identifier, entry] : entries_) {
    const auto remaining = entry.deadline - clock_.now();
    auto contribution = std::chrono::milliseconds(0);
    if (remaining > foundation::Clock::Duration::zero()) {
      contribution = std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), kLongestWait);
    }
    if (!shortest || contribution < *shortest) shortest = contribution;
  }
  return shortest;
}

}  // namespace javascript_engine
