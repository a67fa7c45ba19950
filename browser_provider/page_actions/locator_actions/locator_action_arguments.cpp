#include "browser_provider/page_actions/locator_actions/locator_action_arguments.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/native_select/select_arguments.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

constexpr std::array<std::string_view, 3> kCommonKeys{"target", "locator", "timeoutMs"};
constexpr std::array<std::string_view, 1> kValueKeys{"value"};
constexpr std::array<std::string_view, 2> kPressKeys{"key", "modifiers"};
constexpr std::array<std::string_view, 1> kSelectKeys{"options"};

const std::map<std::string_view, std::span<const std::string_view>, std::less<>>& extraKeyTable() {
  static const std::map<std::string_view, std::span<const std::string_view>, std::less<>> table{
      {"browser.locator.click", {}},
      {"browser.locator.dblclick", {}},
      {"browser.locator.downloadMedia", {}},
      {"browser.locator.fill", kValueKeys},
      {"browser.locator.type", kValueKeys},
      {"browser.locator.press", kPressKeys},
      {"browser.locator.selectOption", kSelectKeys},
  };
  return table;
}

std::unexpected<Failure> refused(std::string message) {
  return std::unexpected(pageActionViolation(std::move(message)));
}

bool allowedKey(std::string_view key, std::span<const std::string_view> extraKeys) {
  return std::ranges::find(kCommonKeys, key) != kCommonKeys.end() ||
         std::ranges::find(extraKeys, key) != extraKeys.end();
}

std::optional<std::int64_t> timeoutOf(const foundation::Json* value) {
  if (value == nullptr) return kLocatorActionDefaultTimeoutMilliseconds;
  if (value->ifInteger() == nullptr && value->ifUnsignedInteger() == nullptr) return std::nullopt;
  const auto integer = integerValue(*value);
  if (!integer || *integer < 1 || *integer > kLocatorActionMaximumTimeoutMilliseconds) return std::nullopt;
  return integer;
}

// The string under `key` of a non-empty argument object.
const std::string* memberString(const BrowserProgramJSONValue& arguments, std::string_view key) {
  const auto* members = arguments.ifObject();
  if (members == nullptr || members->empty()) return nullptr;
  return arguments.findString(key);
}

}  // namespace

std::span<const std::string_view> locatorActionExtraKeys(std::string_view method) {
  const auto& table = extraKeyTable();
  const auto found = table.find(method);
  return found == table.end() ? std::span<const std::string_view>{} : found->second;
}

std::expected<LocatorActionCommon, Failure> LocatorActionCommon::decode(const BrowserProgramJSONValue& arguments,
                                                                        std::string_view method,
                                                                        std::span<const std::string_view> extraKeys) {
  const std::string name(method);
  const auto* members = arguments.ifObject();
  if (members == nullptr || !members->contains("target") || !members->contains("locator")) {
    return refused(name + " arguments invalid");
  }
  for (const auto& [key, value] : *members) {
    if (!allowedKey(key, extraKeys)) return refused(name + " arguments invalid");
  }
  const auto timeout = timeoutOf(arguments.find("timeoutMs"));
  if (!timeout) return refused(name + " timeoutMs invalid");
  auto target = decodePageTarget(*arguments.find("target"), method);
  if (!target) return std::unexpected(std::move(target.error()));
  const auto& locator = *arguments.find("locator");
  int nodeCount = 0;
  if (auto valid = BrowserLocatorPlan::validatePlanNode(locator, 0, nodeCount); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  return LocatorActionCommon{std::move(*target), BrowserLocatorPlan{locator}, *timeout};
}

std::expected<std::string, Failure> decodeLocatorFillValue(const BrowserProgramJSONValue& arguments) {
  const auto* value = memberString(arguments, "value");
  if (value == nullptr || value->find('\0') != std::string::npos ||
      foundation::text::utf16Length(*value) > kLocatorFillValueMaximumUTF16Units) {
    return refused("locator.fill value invalid");
  }
  return *value;
}

std::expected<BrowserPagePressKey, Failure> decodeLocatorPressKey(const BrowserProgramJSONValue& arguments) {
  const auto* key = memberString(arguments, "key");
  const auto decoded = key != nullptr ? pressKeyFromRawValue(*key) : std::nullopt;
  if (!decoded) return refused("locator.press key invalid");
  return *decoded;
}

std::expected<std::vector<BrowserPagePressModifier>, Failure> decodeLocatorPressModifiers(
    const BrowserProgramJSONValue& arguments) {
  const auto* members = arguments.ifObject();
  if (members == nullptr || members->empty() || !members->contains("modifiers")) return {};
  const auto* list = arguments.find("modifiers")->ifArray();
  if (list == nullptr || list->size() != 1 || list->front().ifString() == nullptr) {
    return refused("locator.press modifiers invalid");
  }
  const auto modifier = pressModifierFromRawValue(*list->front().ifString());
  if (!modifier) return refused("locator.press modifiers invalid");
  return std::vector{*modifier};
}

std::expected<BrowserPageSelectRequest, Failure> decodeLocatorSelectOptions(
    const BrowserProgramJSONValue& arguments, const BrowserPageActionElementBinding& element) {
  const auto* members = arguments.ifObject();
  if (members == nullptr || members->empty() || !members->contains("options")) {
    return refused("locator.selectOption options missing");
  }
  return decodeSelectArguments(foundation::JsonObject{{"target", element.target.jsonValue()},
                                                      {"snapshotId", element.snapshotID},
                                                      {"elementRef", element.elementReference},
                                                      {"options", *arguments.find("options")}});
}

}  // namespace browser_provider
