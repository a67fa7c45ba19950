#pragma once
// What the fill control script reported of an element, turned into the control a fill or type is approved
// for: an input of a text-like type, a textarea or a content-editable element, neither disabled nor read-only.
#include <expected>
#include <set>
#include <string>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::size_t kFillControlTextMaximumBytes = 128;

// The input types a fill writes into.
const std::set<std::string, std::less<>>& supportedFillInputTypes();

// The control of the script's value object; a wrong shape, a disconnected element or one outside the
// expected document is "fill control metadata invalid".
std::expected<BrowserPageFillControlBinding, BrowserProgramFailure> parseFillControlMetadata(
    const foundation::JsonObject& value);

}  // namespace browser_provider
