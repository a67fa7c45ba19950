#pragma once
// AgentDynamicToolCallID: the runtime's identifier of one call of a tool the application offers, as a
// successor binding records which call confirmed it. 1 to 256 bytes of UTF-8, kept unchanged.
// Stored as {"rawValue": "<text>"}; texts that are canonically equivalent name the same call.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

struct AgentDynamicToolCallID {
  std::string rawValue;

  inline static constexpr std::size_t maximumBytes = 256;
  // None for an empty text or one longer than 256 bytes. Reading the stored form checks no length.
  static std::optional<AgentDynamicToolCallID> make(std::string_view text);

  friend bool operator==(const AgentDynamicToolCallID& a, const AgentDynamicToolCallID& b) {
    return foundation::text::canonicallyEquivalent(a.rawValue, b.rawValue);
  }
};

foundation::Json toJSON(const AgentDynamicToolCallID& id);
foundation::Decoded<AgentDynamicToolCallID> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentDynamicToolCallID>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentDynamicToolCallID> {
  std::size_t operator()(const wayfern::AgentDynamicToolCallID& id) const noexcept {
    // By the composed form, so that equivalent texts share a hash as they share equality.
    return std::hash<std::string>{}(foundation::text::composedForm(id.rawValue));
  }
};
