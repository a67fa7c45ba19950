#include "browser_provider/element_actions/semantic_revalidation/press_accessibility_element.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

Failure pressObservationInvalid(std::string evidence) {
  return Failure::pagePressFailed(BrowserPagePressFailureKind::accessibilityObservationInvalid, std::move(evidence),
                                  false, false);
}

const AccessibilityReadRules& pressRules() {
  static const AccessibilityReadRules rules{pressObservationInvalid, readPressDisabledProperty};
  return rules;
}

}  // namespace

std::expected<bool, Failure> readPressDisabledProperty(const Json* properties) {
  if (properties == nullptr) return false;
  const auto* entries = properties->ifArray();
  if (entries == nullptr || entries->size() > kAXPropertiesMaximum) {
    return std::unexpected(pressObservationInvalid("accessibility properties invalid"));
  }
  bool disabled = false;
  for (const auto& entry : *entries) {
    const auto* property = entry.ifObject();
    const auto* name = property != nullptr ? findString(*property, "name") : nullptr;
    const auto* outer = property != nullptr ? findMember(*property, "value") : nullptr;
    if (name == nullptr || outer == nullptr || outer->ifObject() == nullptr) {
      return std::unexpected(pressObservationInvalid("accessibility property shape invalid"));
    }
    // Relation properties ("labelledby") carry related nodes and no inner value; only "disabled" is read.
    const auto* inner = outer->find("value");
    if (*name == "disabled" && inner != nullptr && inner->ifBool() != nullptr && *inner->ifBool()) disabled = true;
  }
  return disabled;
}

std::expected<BrowserPagePressAXElement, Failure> parsePressAXNodes(const BrowserProgramJSONValue& answer,
                                                                    std::int64_t backendNodeID) {
  return readAXNodes(answer, backendNodeID, pressRules());
}

}  // namespace browser_provider
