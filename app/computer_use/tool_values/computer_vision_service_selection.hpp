#pragma once
// The vision model route a thread uses for visual steps, chosen for the current turn. The runtime bus
// only carries it from the turn start to the tool calls of that turn; it never looks inside.
#include <cstddef>
#include <functional>
#include <string>

namespace wayfern {

struct ComputerVisionServiceSelection {
  std::string id;
  friend bool operator==(const ComputerVisionServiceSelection&, const ComputerVisionServiceSelection&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ComputerVisionServiceSelection> {
  std::size_t operator()(const wayfern::ComputerVisionServiceSelection& selection) const noexcept {
    return std::hash<std::string>{}(selection.id);
  }
};
