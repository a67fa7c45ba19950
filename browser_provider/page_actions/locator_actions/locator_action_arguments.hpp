#pragma once
// The argument object every element action addressed by locator shares (the tab, the locator plan and a
// time-out) and the decoders of the few keys each action adds. Every refusal is workerProtocolViolation
// with a fixed message; the target decoder and the plan checks fail with their own.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/locator/plan/browser_locator_plan.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::int64_t kLocatorActionDefaultTimeoutMilliseconds = 3'000;
inline constexpr std::int64_t kLocatorActionMaximumTimeoutMilliseconds = 30'000;
inline constexpr std::size_t kLocatorFillValueMaximumUTF16Units = 16'384;

struct LocatorActionCommon {
  BrowserPageTarget target;
  BrowserLocatorPlan plan;
  std::int64_t timeoutMilliseconds = kLocatorActionDefaultTimeoutMilliseconds;

  // `method` is the call's full name ("browser.locator.click") and begins the messages; `extraKeys` are the
  // keys the action accepts besides "target", "locator" and "timeoutMs".
  static std::expected<LocatorActionCommon, BrowserProgramFailure> decode(const BrowserProgramJSONValue& arguments,
                                                                          std::string_view method,
                                                                          std::span<const std::string_view> extraKeys);
};

// The keys a locator action takes besides the common ones; none for a method the table does not name.
std::span<const std::string_view> locatorActionExtraKeys(std::string_view method);

// "value": a string of at most 16,384 UTF-16 code units without NUL (fill and type alike).
std::expected<std::string, BrowserProgramFailure> decodeLocatorFillValue(const BrowserProgramJSONValue& arguments);
// "key": one of the fourteen key names, case-sensitive.
std::expected<BrowserPagePressKey, BrowserProgramFailure> decodeLocatorPressKey(
    const BrowserProgramJSONValue& arguments);
// "modifiers": absent, or exactly ["Shift"].
std::expected<std::vector<BrowserPagePressModifier>, BrowserProgramFailure> decodeLocatorPressModifiers(
    const BrowserProgramJSONValue& arguments);

// "options" decoded as a page select of the located element decodes them, with its forms, limits and
// messages; "locator.selectOption options missing" without the key.
std::expected<BrowserPageSelectRequest, BrowserProgramFailure> decodeLocatorSelectOptions(
    const BrowserProgramJSONValue& arguments, const BrowserPageActionElementBinding& element);

}  // namespace browser_provider
