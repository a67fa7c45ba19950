#include "browser_provider/locator/identity/locator_accessibility_identity.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

// A whole number of the integer kinds only: a double equal to the id is another value.
bool isBackendNode(const foundation::Json* value, std::int64_t backendNodeID) {
  if (value == nullptr) return false;
  if (const auto* integer = value->ifInteger()) return *integer == backendNodeID;
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) {
    return backendNodeID >= 0 && *unsignedInteger == static_cast<std::uint64_t>(backendNodeID);
  }
  return false;
}

// {"value": <string>}'s text, else the fallback.
std::string valueText(const foundation::Json* property, std::string_view fallback) {
  const auto* text = property != nullptr ? property->findString("value") : nullptr;
  return text != nullptr ? *text : std::string(fallback);
}

}  // namespace

std::expected<BrowserLocatorAccessibilityIdentity, Failure> readLocatorAccessibilityIdentity(
    const BrowserProgramJSONValue& answer, std::int64_t backendNodeID, std::string_view method,
    std::string_view fallbackRole, std::string_view fallbackName, const BrowserProgramJSONValue& target) {
  const auto failure = [&](std::string evidence) {
    return std::unexpected(Failure::locatorResolutionFailed(
        std::string(method), BrowserLocatorResolutionFailureKind::observationInvalid, std::move(evidence), target));
  };
  const auto* members = answer.ifObject();
  const auto* nodes = members != nullptr && !members->empty() ? findMember(*members, "nodes") : nullptr;
  if (nodes == nullptr || nodes->ifArray() == nullptr) return failure("locator accessibility response invalid");
  const foundation::JsonObject* node = nullptr;
  for (const auto& entry : *nodes->ifArray()) {
    const auto* candidate = entry.ifObject();
    if (candidate == nullptr || candidate->empty()) continue;
    if (isBackendNode(findMember(*candidate, "backendDOMNodeId"), backendNodeID)) {
      node = candidate;
      break;
    }
  }
  if (node == nullptr) return failure("locator accessibility identity missing");
  const auto* ignored = findMember(*node, "ignored");
  if (ignored == nullptr || ignored->ifBool() == nullptr || *ignored->ifBool()) {
    return failure("resolved locator accessibility node is ignored");
  }
  const auto* nodeID = findString(*node, "nodeId");
  if (nodeID == nullptr || nodeID->empty() || nodeID->size() > kAccessibilityNodeIDMaximumBytes) {
    return failure("resolved locator accessibility nodeId invalid");
  }
  return BrowserLocatorAccessibilityIdentity{*nodeID, valueText(findMember(*node, "role"), fallbackRole),
                                             valueText(findMember(*node, "name"), fallbackName)};
}

}  // namespace browser_provider
