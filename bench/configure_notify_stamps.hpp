#pragma once
// When the desktop layer received a watched window's ConfigureNotify, and when the same notice, posted
// bare from there to the main context, ran on it: the floor of every path from that notification to a
// consumer on the main context, with the sources and controllers left out. Registered as the desktop
// layer's notify callback with the object's address as its data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace wayfern::bench {

class ConfigureNotifyStamps {
 public:
  using Post = std::function<void(std::function<void()>)>;
  explicit ConfigureNotifyStamps(Post postToMain) : postToMain_(std::move(postToMain)) {}

  void watch(std::uint32_t window) { window_ = window; }
  // Forgets the last notification: the next one of the watched window is stamped.
  void reset() {
    received_ = 0;
    posted_ = 0;
  }
  // Steady-clock nanoseconds, 0 until stamped.
  std::int64_t received() const { return received_.load(); }
  std::int64_t postedRan() const { return posted_.load(); }
  bool bothStamped() const { return received() != 0 && postedRan() != 0; }

  std::uintptr_t data() { return reinterpret_cast<std::uintptr_t>(this); }
  static void record(std::uint32_t, const void* data, std::ptrdiff_t length, std::uintptr_t self) {
    auto& stamps = *reinterpret_cast<ConfigureNotifyStamps*>(self);
    std::uint32_t windowID = 0;
    if (length == sizeof windowID) std::memcpy(&windowID, data, sizeof windowID);
    if (windowID != stamps.window_.load()) return;
    const std::int64_t receivedAt = now();
    std::int64_t unset = 0;
    if (!stamps.received_.compare_exchange_strong(unset, receivedAt)) return;
    // A notice of an earlier notification that runs after a reset stamps nothing.
    stamps.postToMain_([&stamps, receivedAt] {
      if (stamps.received_.load() == receivedAt) stamps.posted_ = now();
    });
  }

 private:
  static std::int64_t now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

  Post postToMain_;
  std::atomic<std::uint32_t> window_{0};
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> posted_{0};
};

// The counters of a path from the notification to its consumer, beside the bare post of the same
// notifications, in microseconds: median_us and p99_us, bare_post_median_us and bare_post_p99_us.
inline void setConfigureNotifyCounters(benchmark::State& state, std::vector<double> latencies,
                                       std::vector<double> barePosts) {
  const auto at = [](std::vector<double>& values, double share) {
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
  };
  state.counters["median_us"] = at(latencies, 0.5);
  state.counters["p99_us"] = at(latencies, 0.99);
  state.counters["bare_post_median_us"] = at(barePosts, 0.5);
  state.counters["bare_post_p99_us"] = at(barePosts, 0.99);
}

}  // namespace wayfern::bench
