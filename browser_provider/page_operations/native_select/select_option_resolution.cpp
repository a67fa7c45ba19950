#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"

#include <algorithm>
#include <string>

#include "browser_provider/page_operations/native_select/select_refusal.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageSelectFailureKind;

bool matches(const BrowserPageSelectOptionRequest& request, const BrowserPageSelectOptionState& option) {
  struct Match {
    const BrowserPageSelectOptionState& option;
    bool operator()(const BrowserPageSelectOptionByValue& byValue) const {
      return foundation::text::canonicallyEquivalent(byValue.value, option.value);
    }
    bool operator()(const BrowserPageSelectOptionByLabel& byLabel) const {
      return foundation::text::canonicallyEquivalent(byLabel.label, option.label);
    }
    bool operator()(const BrowserPageSelectOptionByIndex& byIndex) const { return byIndex.index == option.index; }
  };
  return std::visit(Match{option}, request);
}

}  // namespace

std::expected<std::vector<BrowserPageSelectOptionState>, Failure> resolveRequestedSelectOptions(
    const std::vector<BrowserPageSelectOptionRequest>& requested, bool multiple,
    const std::vector<BrowserPageSelectOptionState>& options) {
  std::vector<const BrowserPageSelectOptionRequest*> remaining;
  for (const auto& request : requested) remaining.push_back(&request);
  std::vector<BrowserPageSelectOptionState> resolved;
  for (const auto& option : options) {
    const auto matchesOption = [&](const BrowserPageSelectOptionRequest* request) { return matches(*request, option); };
    if (std::ranges::none_of(remaining, matchesOption)) continue;
    if (option.disabled) {
      return selectRefusal(Kind::optionDisabled,
                           "requested option at index " + std::to_string(option.index) + " is disabled");
    }
    resolved.push_back(option);
    // A single select takes this one option; the requests that matched nothing do not count against it.
    if (!multiple) return resolved;
    std::erase_if(remaining, matchesOption);
  }
  if (!remaining.empty() || resolved.empty()) {
    return selectRefusal(Kind::optionNotFound, "one or more requested options were not found");
  }
  return resolved;
}

}  // namespace browser_provider
