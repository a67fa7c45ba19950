#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

std::unexpected<BrowserProgramFailure> refused(std::string evidence) {
  return std::unexpected(BrowserProgramFailure::pageFillFailed(BrowserPageFillFailureKind::valueInvalidForControl,
                                                               std::move(evidence), false));
}

// The whole text is one decimal or exponent number (no sign "+", no hexadecimal, nothing around it) whose
// value is finite. A value too small for a double is finite (it rounds towards zero); one too large is not.
bool isExplicitFiniteNumber(std::string_view text) {
  double number = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number, std::chars_format::general);
  if (stop != end) return false;
  if (error == std::errc()) return std::isfinite(number);
  if (error != std::errc::result_out_of_range) return false;
  // Out of range either way: the C locale's strtod tells an overflow (infinite) from an underflow.
  const auto c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return false;
  const std::string copy(text);
  const auto magnitude = strtod_l(copy.c_str(), nullptr, c);
  freelocale(c);
  return std::isfinite(magnitude);
}

}  // namespace

std::expected<void, BrowserProgramFailure> validateFillValue(std::string_view value,
                                                             const BrowserPageFillControlBinding& control) {
  if (control.maximumLength &&
      foundation::text::utf16Length(value) > static_cast<std::uint64_t>(*control.maximumLength)) {
    return refused("value exceeds the exact control maximumLength");
  }
  if (control.kind == BrowserPageFillControlKind::textarea ||
      control.kind == BrowserPageFillControlKind::contentEditable) {
    return {};
  }
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return refused("single-line input value contains a line break");
  }
  if (control.inputType == "number" && !value.empty() && !isExplicitFiniteNumber(value)) {
    return refused("number input requires an explicit finite numeric value");
  }
  return {};
}

}  // namespace browser_provider
