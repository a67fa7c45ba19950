#pragma once
// What the select control script reported of an element, turned into the control a selection is approved
// for: a visible, enabled native select whose option catalog keeps within its budget.
#include <cstddef>
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kSelectOptionsMaximum = 4'096;
inline constexpr std::size_t kSelectOptionTextMaximumUTF16 = 4'096;
inline constexpr std::size_t kSelectOptionTextMaximumBytes = 16'384;
inline constexpr std::size_t kSelectCatalogMaximumUTF16 = 262'144;
inline constexpr std::size_t kSelectCatalogMaximumBytes = 1'048'576;
// The options' JSON text: the catalog's texts, each character escaped at most six bytes wide, and the
// members of every option.
inline constexpr std::size_t kSelectOptionsTextMaximumBytes =
    6 * kSelectCatalogMaximumBytes + kSelectOptionsMaximum * 128;

// The running sizes of the option texts read so far.
struct SelectCatalogTotals {
  std::size_t utf16Units = 0;
  std::size_t utf8Bytes = 0;
};

// One option entry at `position`, its texts added to `totals`; "select option metadata invalid" otherwise.
std::expected<BrowserPageSelectOptionState, BrowserProgramFailure> parseSelectOptionMetadata(
    const foundation::Json& entry, std::int64_t position, SelectCatalogTotals& totals);

// The control of the script's value object, its options in the JSON text "optionsJSON". A hidden control is notVisible
// before a disabled one is disabled; any other shape, the page's own budget answers included, is
// controlObservationInvalid.
std::expected<BrowserPageSelectControlBinding, BrowserProgramFailure> parseSelectControlMetadata(
    const foundation::JsonObject& value);

}  // namespace browser_provider
