#pragma once
// AgentDynamicToolCallID: the runtime's identifier of one call of a tool the application offers, as a
// successor binding records which call confirmed it. 1 to 256 bytes of UTF-8, kept unchanged.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

struct AgentDynamicToolCallID {
  std::string rawValue;

  inline static constexpr std::size_t maximumBytes = 256;
  // None for an empty text or one longer than 256 bytes.
  static std::optional<AgentDynamicToolCallID> make(std::string_view text);

  friend bool operator==(const AgentDynamicToolCallID&, const AgentDynamicToolCallID&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentDynamicToolCallID> {
  std::size_t operator()(const wayfern::AgentDynamicToolCallID& id) const noexcept {
    return std::hash<std::string>{}(id.rawValue);
  }
};
