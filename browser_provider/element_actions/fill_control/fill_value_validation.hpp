#pragma once
// Whether a control can hold a fill's value as it stands, decided before any input: its maximum length in
// UTF-16 code units, no line break in a single-line input, and a number input only an explicit finite
// number written with a dot, whatever the user's locale.
#include <expected>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// pageFillFailed (valueInvalidForControl) with the rule's text when the value does not fit.
std::expected<void, BrowserProgramFailure> validateFillValue(std::string_view value,
                                                             const BrowserPageFillControlBinding& control);

}  // namespace browser_provider
