#pragma once
// The arguments of "browser.page.select", decoded exactly before anything is read from the page: a target,
// a snapshot reference and 1 to 64 options, each by value, label or index, within a text budget. The
// locator's option selection decodes its options through the same steps. Every refusal is a
// workerProtocolViolation with a fixed message.
#include <cstddef>
#include <expected>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kSelectRequestOptionsMaximum = 64;
inline constexpr std::int64_t kSelectRequestIndexMaximum = 4'095;
inline constexpr std::size_t kSelectRequestStringMaximumUTF16 = 4'096;
inline constexpr std::size_t kSelectRequestStringMaximumBytes = 16'384;
inline constexpr std::size_t kSelectRequestTextMaximumUTF16 = 16'384;
inline constexpr std::size_t kSelectRequestTextMaximumBytes = 65'536;

// The running sizes of the option strings decoded so far.
struct SelectRequestTextTotals {
  std::size_t utf16Units = 0;
  std::size_t utf8Bytes = 0;
};

// One option string: no NUL, at most 4,096 UTF-16 units and 16,384 bytes; its sizes added to `totals`.
std::expected<void, BrowserProgramFailure> checkSelectOptionString(std::string_view text,
                                                                   SelectRequestTextTotals& totals);

// {"kind": "value", "value"}, {"kind": "label", "label"} or {"kind": "index", "index"} exactly.
std::expected<BrowserPageSelectOptionRequest, BrowserProgramFailure> decodeSelectOption(
    const foundation::Json& value, SelectRequestTextTotals& totals);

// {"target", "snapshotId", "elementRef", "options"} exactly.
std::expected<BrowserPageSelectRequest, BrowserProgramFailure> decodeSelectArguments(const foundation::Json& arguments);

}  // namespace browser_provider
