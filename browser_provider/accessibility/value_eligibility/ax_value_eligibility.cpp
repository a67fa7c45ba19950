#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

std::unexpected<BrowserProgramFailure> refused(std::string reason) {
  return std::unexpected(BrowserProgramFailure::stalePageReference(std::move(reason)));
}

bool isSettableEntry(const Json& entry) {
  const auto* object = entry.ifObject();
  if (object == nullptr || object->empty()) return false;
  const auto* name = foundation::findString(*object, "name");
  return name != nullptr && *name == "settable";
}

bool settableValue(const Json& entry) {
  const auto* value = entry.find("value");
  const auto* inner = value != nullptr ? value->find("value") : nullptr;
  const auto* flag = inner != nullptr ? inner->ifBool() : nullptr;
  return flag != nullptr && *flag;
}

// The role DevTools' own Chrome role number stands for, where it names a control whose kind matters here.
std::optional<std::string_view> mappedChromeRole(std::int64_t value) {
  static constexpr std::array<std::pair<std::int64_t, std::string_view>, 22> kRoles{{
      {9, "button"},     {24, "button"},    {25, "button"},      {34, "button"},  {88, "button"},  {93, "button"},
      {113, "button"},   {127, "button"},   {140, "button"},     {157, "button"}, {175, "button"}, {211, "button"},
      {213, "button"},   {20, "textbox"},   {21, "textbox"},     {137, "textbox"}, {170, "textbox"},
      {141, "checkbox"}, {171, "checkbox"}, {209, "nativeSelect"},
  }};
  const auto* found = std::ranges::find(kRoles, value, &std::pair<std::int64_t, std::string_view>::first);
  if (found == kRoles.end()) return std::nullopt;
  return found->second;
}

// The Chrome role as a number from 0 to 255: nothing when absent or null, a failure for any other value.
std::expected<std::optional<std::int64_t>, BrowserProgramFailure> chromeRoleNumber(const JsonObject& facts) {
  const auto* chromeRole = foundation::findMember(facts, "chromeRole");
  if (chromeRole == nullptr || chromeRole->isNull()) return std::nullopt;
  const bool isInteger = chromeRole->ifInteger() != nullptr || chromeRole->ifUnsignedInteger() != nullptr;
  const auto number = isInteger ? integerValue(*chromeRole) : std::nullopt;
  if (!number || *number < 0 || *number > 255) return refused("AX-value-eligibility-unverified-chrome-role");
  return number;
}

std::expected<void, BrowserProgramFailure> settableCheck(const JsonObject& facts) {
  const auto* ambiguous = foundation::findMember(facts, "settableAmbiguous");
  if (ambiguous != nullptr && ambiguous->ifBool() != nullptr && *ambiguous->ifBool()) {
    return refused("AX-value-eligibility-settable-unverified");
  }
  const auto* settable = foundation::findMember(facts, "settable");
  const auto* flag = settable != nullptr ? settable->ifBool() : nullptr;
  if (flag == nullptr) return refused("AX-value-eligibility-settable-unverified");
  if (!*flag) return refused("AX-element-value-not-settable");
  return {};
}

std::expected<void, BrowserProgramFailure> tagCheck(const JsonObject& facts, std::string_view expectedTag) {
  const auto* tagName = foundation::findString(facts, "tagName");
  if (tagName == nullptr) return refused("AX-value-eligibility-tag-unverified");
  if (foundation::text::lowercased(*tagName) != expectedTag) return refused("AX-element-value-not-settable");
  return {};
}

bool isOneOf(std::string_view role, std::initializer_list<std::string_view> roles) {
  return std::ranges::find(roles, role) != roles.end();
}

}  // namespace

BrowserProgramJSONValue axValueSettability(std::string_view role, const std::optional<std::string>& tagName,
                                           const std::optional<BrowserProgramJSONValue>& properties,
                                           const std::optional<BrowserProgramJSONValue>& chromeRole) {
  JsonObject facts{{"role", Json(role)}};
  if (chromeRole) facts.emplace("chromeRole", *chromeRole);
  if (tagName) facts.emplace("tagName", *tagName);
  std::vector<const Json*> settableEntries;
  if (const auto* entries = properties ? properties->ifArray() : nullptr) {
    for (const auto& entry : *entries) {
      if (isSettableEntry(entry)) settableEntries.push_back(&entry);
    }
  }
  if (settableEntries.size() > 1) {
    facts.emplace("settableAmbiguous", true);
  } else {
    facts.emplace("settable", !settableEntries.empty() && settableValue(*settableEntries.front()));
  }
  return BrowserProgramJSONValue(Json(std::move(facts)));
}

std::expected<void, BrowserProgramFailure> checkAXValueEligibility(const std::optional<BrowserProgramJSONValue>& facts) {
  const auto* object = facts ? facts->ifObject() : nullptr;
  const auto* role = object != nullptr && !object->empty() ? foundation::findString(*object, "role") : nullptr;
  if (role == nullptr) return refused("AX-value-eligibility-source-missing");
  auto chromeRole = chromeRoleNumber(*object);
  if (!chromeRole) return std::unexpected(std::move(chromeRole.error()));
  std::string_view effectiveRole = *role;
  if (*chromeRole) effectiveRole = mappedChromeRole(**chromeRole).value_or(effectiveRole);

  if (isOneOf(effectiveRole, {"textbox", "combobox", "searchbox", "textField", "TextField", "popUpButton"})) {
    return settableCheck(*object);
  }
  // Chromium names a colour input's role "ColorWell"; the role list's "colorWell" is the same role.
  if (isOneOf(effectiveRole, {"checkbox", "radio", "slider", "spinbutton", "switch", "colorWell", "ColorWell"})) {
    return tagCheck(*object, "input");
  }
  if (effectiveRole == "nativeSelect") {
    if (*chromeRole != 209) return refused("AX-value-eligibility-unverified-role");
    return tagCheck(*object, "select");
  }
  if (effectiveRole == "tab") return {};
  if (isOneOf(effectiveRole, {"button", "listbox", "list", "option", "menuitemcheckbox", "menuitemradio"})) {
    return refused("AX-element-value-not-settable");
  }
  return refused("AX-value-eligibility-unverified-role");
}

std::vector<std::string> axSecondaryActions(const std::optional<BrowserProgramJSONValue>& states) {
  const auto* entries = states ? states->ifArray() : nullptr;
  if (entries == nullptr) return {};
  const auto has = [entries](std::string_view state) {
    return std::ranges::any_of(*entries, [state](const Json& entry) {
      const auto* text = entry.ifString();
      return text != nullptr && *text == state;
    });
  };
  if (has("expanded")) return {std::string(kAXCollapseAction)};
  if (has("collapsed")) return {std::string(kAXExpandAction)};
  return {};
}

}  // namespace browser_provider
