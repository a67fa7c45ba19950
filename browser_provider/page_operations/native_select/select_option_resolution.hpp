#pragma once
// The options a selection asks for, matched against a native select's options as the page shows them: by
// value, by label or by position. The result is in the control's order, each option at most once; a single
// select takes the first option any request names.
#include <expected>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// A requested option that is disabled is refused by its position in the control (optionDisabled); requests
// left unmatched, or nothing matched at all, are optionNotFound. Texts match when canonically equivalent.
std::expected<std::vector<BrowserPageSelectOptionState>, BrowserProgramFailure> resolveRequestedSelectOptions(
    const std::vector<BrowserPageSelectOptionRequest>& requested, bool multiple,
    const std::vector<BrowserPageSelectOptionState>& options);

}  // namespace browser_provider
