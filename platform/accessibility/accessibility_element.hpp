#pragma once
// AccessibilityElement: a reference to one element of another application's accessibility tree. It is
// a plain value (copy it to any thread): two references are equal when they name the same element of
// the same connection, whatever the element's state. The owning process is part of the reference, as
// the peer the element was reached through; whether the element still exists is for the client to say.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct AccessibilityElement {
  // The process that owns the element.
  std::int32_t processID = 0;
  // Who answers for the element: a bus name for a real tree, a label of the simulated one; empty for
  // an application element whose peer is found from the process when first used.
  std::string peer;
  // The element within its peer.
  std::string path;

  friend bool operator==(const AccessibilityElement&, const AccessibilityElement&) = default;
};

std::size_t hashValue(const AccessibilityElement& element);

}  // namespace platform

template <>
struct std::hash<platform::AccessibilityElement> {
  std::size_t operator()(const platform::AccessibilityElement& element) const noexcept {
    return platform::hashValue(element);
  }
};
