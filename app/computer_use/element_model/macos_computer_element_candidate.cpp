#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"

#include <algorithm>

#include "app/computer_use/element_model/element_text.hpp"
#include "app/computer_use/request_model/computer_accessibility_action_name.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kTextAreaQuoteLimit = 4096;
constexpr std::int64_t kQuoteLimit = 1024;
constexpr std::int64_t kSecondaryActionsLimit = 512;

}  // namespace

ComputerRetainedElementIdentity MacOSComputerNativeElementIdentity::retaining(platform::AccessibilityElement element) {
  return {std::make_shared<const MacOSComputerNativeElementIdentity>(std::move(element))};
}

const platform::AccessibilityElement* MacOSComputerNativeElementIdentity::elementOf(
    const ComputerRetainedElementIdentity& identity) {
  const auto* native = dynamic_cast<const MacOSComputerNativeElementIdentity*>(identity.native.get());
  return native ? &native->element_ : nullptr;
}

bool MacOSComputerNativeElementIdentity::sameElement(const ComputerNativeElementIdentity& other) const {
  const auto* native = dynamic_cast<const MacOSComputerNativeElementIdentity*>(&other);
  return native && native->element_ == element_;
}

std::size_t MacOSComputerNativeElementIdentity::elementHash() const { return platform::hashValue(element_); }

std::string MacOSComputerElementCandidate::searchableText(const ComputerAccessibilityTextExclusions& exclusions) const {
  if (std::find(exclusions.begin(), exclusions.end(), ComputerAccessibilityTextField::content) != exclusions.end()) {
    return {};
  }
  std::vector<std::string> texts = textParts(facts, exclusions);
  texts.insert(texts.end(), descendantText.begin(), descendantText.end());
  std::vector<std::string> unique;
  for (auto& text : texts) {
    if (std::find(unique.begin(), unique.end(), text) == unique.end()) unique.push_back(std::move(text));
  }
  return joinedTexts(unique, " | ");
}

MacOSComputerElementCandidate::Description MacOSComputerElementCandidate::description(
    const ComputerAccessibilityTextExclusions& exclusions, std::int64_t& budget) const {
  std::vector<std::string> parts;
  const BudgetedText quoted =
      truncatedText(searchableText(exclusions), facts.role == "AXTextArea" ? kTextAreaQuoteLimit : kQuoteLimit, budget);
  std::string rolePart = roleDescription(facts);
  if (quoted.text) rolePart += " \u201C" + *quoted.text + "\u201D";
  parts.push_back(std::move(rolePart));
  if (auto state = stateDescription(facts)) parts.push_back(std::move(*state));
  if (facts.enabled == false) parts.emplace_back("disabled");
  if (facts.selected) {
    if (*facts.selected) parts.emplace_back("selected");
    else parts.emplace_back(facts.selectable == true ? "selectable, not selected" : "not selected");
  }
  if (facts.focused == true) parts.emplace_back("focused");
  if (const auto scroll = scrollDescriptions(facts); !scroll.empty()) parts.push_back(joinedTexts(scroll, ", "));
  std::vector<std::string> secondary;
  for (const auto& name : facts.actionNames) {
    if (name == "AXPress") continue;
    if (const auto stripped = strippedAccessibilityPrefix(name)) secondary.push_back(stripped->modelValue());
  }
  BudgetedText actions;
  if (!secondary.empty()) actions = truncatedText(joinedTexts(secondary, ", "), kSecondaryActionsLimit, budget);
  if (actions.text) parts.push_back("Secondary Actions: " + *actions.text);
  return {joinedTexts(parts, "; "), quoted.truncated || actions.truncated};
}

}  // namespace wayfern
