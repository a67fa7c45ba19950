#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

Failure fillObservationInvalid(std::string evidence) {
  return Failure::pageFillFailed(BrowserPageFillFailureKind::accessibilityObservationInvalid, std::move(evidence),
                                 false);
}

const AccessibilityReadRules& fillRules() {
  static const AccessibilityReadRules rules{fillObservationInvalid, parseFillAXDisabled};
  return rules;
}

}  // namespace

std::expected<std::string, Failure> parseFillAXScalar(const Json* value) { return readAXScalar(value, fillRules()); }

std::expected<bool, Failure> parseFillAXDisabled(const Json* properties) {
  if (properties == nullptr) return false;
  const auto* entries = properties->ifArray();
  if (entries == nullptr || entries->size() > kFillAXPropertiesMaximum) {
    return std::unexpected(fillObservationInvalid("accessibility properties invalid"));
  }
  for (const auto& entry : *entries) {
    const auto* property = entry.ifObject();
    const auto* name = property != nullptr && !property->empty() ? findString(*property, "name") : nullptr;
    if (name == nullptr) return std::unexpected(fillObservationInvalid("accessibility property shape invalid"));
    if (*name != "disabled") continue;
    const auto* outer = findMember(*property, "value");
    const auto* inner = outer != nullptr && outer->ifObject() != nullptr ? outer->find("value") : nullptr;
    if (inner == nullptr || inner->ifBool() == nullptr) {
      return std::unexpected(fillObservationInvalid("accessibility disabled property invalid"));
    }
    return *inner->ifBool();
  }
  return false;
}

std::expected<std::optional<BrowserPageFillAXElement>, Failure> parseFillAXNode(const Json& entry,
                                                                               std::int64_t backendNodeID) {
  return readAXNode(entry, backendNodeID, fillRules());
}

std::expected<BrowserPageFillAXElement, Failure> parseFillAXNodes(const BrowserProgramJSONValue& answer,
                                                                  std::int64_t backendNodeID) {
  return readAXNodes(answer, backendNodeID, fillRules());
}

}  // namespace browser_provider
