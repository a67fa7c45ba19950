#pragma once
// The facts recorded for every captured element that decide whether its value may be set through
// accessibility, and that decision. Only kinds verified as value-bearing controls pass: an unknown role, an
// unreadable Chrome role or missing facts refuse rather than guess.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// {"role", "chromeRole"?, "tagName"?, "settable" | "settableAmbiguous"}. `properties` is the node's DevTools
// "properties" list; `chromeRole` the "value" of its Chrome role, absent when it has none.
BrowserProgramJSONValue axValueSettability(std::string_view role, const std::optional<std::string>& tagName,
                                           const std::optional<BrowserProgramJSONValue>& properties,
                                           const std::optional<BrowserProgramJSONValue>& chromeRole);

// Succeeds when the facts show a value-bearing control whose value may be set; otherwise
// stalePageReference with the reason ("AX-value-eligibility-..." or "AX-element-value-not-settable").
std::expected<void, BrowserProgramFailure> checkAXValueEligibility(const std::optional<BrowserProgramJSONValue>& facts);

inline constexpr std::string_view kAXExpandAction = "Expand";
inline constexpr std::string_view kAXCollapseAction = "Collapse";

// ["Collapse"] for an expanded element (even one that also says collapsed), ["Expand"] for a collapsed one,
// none otherwise; only the string entries of an array count.
std::vector<std::string> axSecondaryActions(const std::optional<BrowserProgramJSONValue>& states);

}  // namespace browser_provider
