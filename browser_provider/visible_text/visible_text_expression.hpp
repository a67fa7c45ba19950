#pragma once
// The expression one frame evaluates: the parameter prelude the host writes, then the fixed script body.
// Visible-text mode reads what a person sees and never an input's value; element-state mode lists the
// interactive elements, the visible frame owners, and remembers the elements for later actions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::int64_t kVisibleTextMaximumNodeCharacters = 160;
inline constexpr std::string_view kVisibleTextWorldName = "corvane-talvo-visible-text-v1";
inline constexpr std::string_view kElementStateWorldName = "corvane-talvo-dom-cua-v1";

// The compact, key-sorted JSON text of `value`; "null" when it cannot be encoded.
std::string jsonText(const foundation::Json& value);

// `reviewerOnly` picks visible-text mode; `requestedClip` ({x, y, width, height}) narrows the viewport
// and is for element-state mode only.
std::string visibleTextExpression(std::int64_t maximumCharacters, std::int64_t maximumElements, bool reviewerOnly,
                                  const std::optional<foundation::JsonObject>& requestedClip = std::nullopt);

}  // namespace browser_provider
