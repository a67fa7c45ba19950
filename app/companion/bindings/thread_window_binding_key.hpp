#pragma once
// One live window instance: a window identity within the capture scope it was seen in. Two active
// bindings never hold the same key.
#include <cstddef>
#include <functional>

#include "app/companion/model/binding/thread_window_evidence_records.hpp"

namespace wayfern {

struct ThreadWindowBindingKey {
  WindowInstanceCaptureScopeID captureScopeID;
  WindowIdentity identity;

  static ThreadWindowBindingKey of(const ThreadWindowInstanceEvidence& instance) {
    return {instance.captureScopeID, instance.identity};
  }
  friend bool operator==(const ThreadWindowBindingKey&, const ThreadWindowBindingKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ThreadWindowBindingKey> {
  std::size_t operator()(const wayfern::ThreadWindowBindingKey& key) const noexcept {
    const std::size_t scope = std::hash<wayfern::WindowInstanceCaptureScopeID>{}(key.captureScopeID);
    return scope ^ (std::hash<wayfern::WindowIdentity>{}(key.identity) + 0x9e3779b97f4a7c15ULL + (scope << 6) + (scope >> 2));
  }
};
