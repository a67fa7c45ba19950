#include "browser_provider/page_operations/native_select/select_control_metadata.hpp"

#include <algorithm>
#include <string>

#include "browser_provider/page_operations/native_select/select_refusal.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageSelectFailureKind;

const foundation::Json* member(const foundation::JsonObject& value, std::string_view name) {
  const auto found = value.find(name);
  return found != value.end() ? &found->second : nullptr;
}

const bool* boolean(const foundation::JsonObject& value, std::string_view name) {
  const auto* found = member(value, name);
  return found != nullptr ? found->ifBool() : nullptr;
}

const std::string* text(const foundation::JsonObject& value, std::string_view name) {
  const auto* found = member(value, name);
  return found != nullptr ? found->ifString() : nullptr;
}

bool isTrue(const foundation::JsonObject& value, std::string_view name) {
  const auto* found = boolean(value, name);
  return found != nullptr && *found;
}

// Within one option's limits; its sizes added to `totals`.
bool countOptionText(const std::string& optionText, SelectCatalogTotals& totals) {
  const auto units = foundation::text::utf16Length(optionText);
  if (units > kSelectOptionTextMaximumUTF16 || optionText.size() > kSelectOptionTextMaximumBytes) return false;
  totals.utf16Units += units;
  totals.utf8Bytes += optionText.size();
  return true;
}

}  // namespace

std::expected<BrowserPageSelectOptionState, Failure> parseSelectOptionMetadata(const foundation::Json& entry,
                                                                               std::int64_t position,
                                                                               SelectCatalogTotals& totals) {
  const auto invalid = [] { return selectRefusal(Kind::controlObservationInvalid, "select option metadata invalid"); };
  const auto* option = entry.ifObject();
  if (option == nullptr) return invalid();
  const auto* indexValue = member(*option, "index");
  const auto index = indexValue != nullptr ? integerValue(*indexValue) : std::nullopt;
  const auto* value = text(*option, "value");
  const auto* label = text(*option, "label");
  const auto* disabled = boolean(*option, "disabled");
  const auto* selected = boolean(*option, "selected");
  if (index != position || value == nullptr || label == nullptr || disabled == nullptr || selected == nullptr ||
      !foundation::text::isValidUTF8(*value) || !foundation::text::isValidUTF8(*label) ||
      !countOptionText(*value, totals) || !countOptionText(*label, totals)) {
    return invalid();
  }
  return BrowserPageSelectOptionState{
      .index = position, .value = *value, .label = *label, .disabled = *disabled, .selected = *selected};
}

std::expected<BrowserPageSelectControlBinding, Failure> parseSelectControlMetadata(
    const foundation::JsonObject& value) {
  const auto* status = text(value, "status");
  const auto* nodeName = text(value, "nodeName");
  const auto* multiple = boolean(value, "multiple");
  const auto* required = boolean(value, "required");
  const auto* visible = boolean(value, "visible");
  const auto* disabled = boolean(value, "disabled");
  // The options come as one JSON text, decoded under the provider's own limits.
  const auto* optionsText = text(value, "optionsJSON");
  const auto optionsValue = optionsText != nullptr && optionsText->size() <= kSelectOptionsTextMaximumBytes
                                ? decodeBrowserProgramJSON(*optionsText)
                                : std::unexpected(BrowserProgramJSONDecodeFailure::invalidText);
  const auto* options = optionsValue ? optionsValue->ifArray() : nullptr;
  if (status == nullptr || *status != "succeeded" || !isTrue(value, "connected") ||
      !isTrue(value, "topLevelDocument") || nodeName == nullptr || *nodeName != "select" || multiple == nullptr ||
      required == nullptr || visible == nullptr || disabled == nullptr || options == nullptr ||
      options->size() > kSelectOptionsMaximum) {
    return selectRefusal(Kind::controlObservationInvalid,
                         "select control metadata invalid or exceeds its option budget");
  }
  if (!*visible) return selectRefusal(Kind::notVisible, "native select is not visible");
  if (*disabled) return selectRefusal(Kind::disabled, "native select is disabled");

  BrowserPageSelectControlBinding control{.multiple = *multiple, .required = *required, .visible = true, .options = {}};
  SelectCatalogTotals totals;
  for (std::size_t position = 0; position < options->size(); ++position) {
    auto option = parseSelectOptionMetadata((*options)[position], static_cast<std::int64_t>(position), totals);
    if (!option) return std::unexpected(std::move(option.error()));
    control.options.push_back(std::move(*option));
  }
  const auto selectedCount = std::ranges::count_if(control.options, [](const auto& option) { return option.selected; });
  if (totals.utf16Units > kSelectCatalogMaximumUTF16 || totals.utf8Bytes > kSelectCatalogMaximumBytes ||
      (!control.multiple && selectedCount > 1)) {
    return selectRefusal(Kind::controlObservationInvalid,
                         "select option catalog exceeds its budget or is inconsistent");
  }
  return control;
}

}  // namespace browser_provider
