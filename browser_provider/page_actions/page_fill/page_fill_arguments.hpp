#pragma once
// The arguments of "browser.page.fill", decoded exactly before anything is read from the page: a target, a
// snapshot reference and the text that replaces the control's content. Every refusal is the
// workerProtocolViolation "browser.page.fill arguments invalid", or the target's own.
#include <cstddef>
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kPageFillValueMaximumUTF16 = 16'384;
inline constexpr std::size_t kPageFillValueMaximumBytes = 65'536;

// {"target", "snapshotId", "elementRef", "value"} exactly; the value may be empty but holds no NUL.
std::expected<BrowserPageFillRequest, BrowserProgramFailure> decodeFillArguments(const foundation::Json& arguments);

}  // namespace browser_provider
