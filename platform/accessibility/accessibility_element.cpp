#include "platform/accessibility/accessibility_element.hpp"

#include <string_view>

namespace platform {

std::size_t hashValue(const AccessibilityElement& element) {
  // boost::hash_combine's mixing, so elements of one peer that differ only in path spread well.
  std::size_t seed = std::hash<std::int32_t>{}(element.processID);
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::string_view>{}(element.peer));
  mix(std::hash<std::string_view>{}(element.path));
  return seed;
}

}  // namespace platform
