#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

std::unexpected<Failure> observationInvalid(std::string evidence) {
  return std::unexpected(
      Failure::pageFillFailed(BrowserPageFillFailureKind::accessibilityObservationInvalid, std::move(evidence), false));
}

// Integers only: a double equal to the id is another value, and so is an unsigned one past 64 signed bits.
bool isBackendNode(const Json* value, std::int64_t backendNodeID) {
  if (value == nullptr) return false;
  if (const auto* integer = value->ifInteger()) return *integer == backendNodeID;
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) {
    return backendNodeID >= 0 && *unsignedInteger == static_cast<std::uint64_t>(backendNodeID);
  }
  return false;
}

std::optional<std::string> shortestText(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  if (error != std::errc()) return std::nullopt;
  std::string text(buffer.data(), end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::expected<std::string, Failure> parseFillAXScalar(const Json* value) {
  if (value == nullptr) return std::string();
  const auto* object = value->ifObject();
  const auto* inner = object != nullptr ? findMember(*object, "value") : nullptr;
  if (inner == nullptr) return observationInvalid("accessibility scalar shape invalid");
  if (const auto* text = inner->ifString()) return *text;
  if (const auto* flag = inner->ifBool()) return std::string(*flag ? "true" : "false");
  std::optional<double> number;
  if (const auto* integer = inner->ifInteger()) number = static_cast<double>(*integer);
  if (const auto* unsignedInteger = inner->ifUnsignedInteger()) number = static_cast<double>(*unsignedInteger);
  if (const auto* floating = inner->ifNumber()) number = *floating;
  if (number) {
    if (auto text = shortestText(*number)) return *text;
  }
  return observationInvalid("accessibility scalar value invalid");
}

std::expected<bool, Failure> parseFillAXDisabled(const Json* properties) {
  if (properties == nullptr) return false;
  const auto* entries = properties->ifArray();
  if (entries == nullptr || entries->size() > kFillAXPropertiesMaximum) {
    return observationInvalid("accessibility properties invalid");
  }
  for (const auto& entry : *entries) {
    const auto* property = entry.ifObject();
    const auto* name = property != nullptr && !property->empty() ? findString(*property, "name") : nullptr;
    if (name == nullptr) return observationInvalid("accessibility property shape invalid");
    if (*name != "disabled") continue;
    const auto* outer = findMember(*property, "value");
    const auto* inner = outer != nullptr && outer->ifObject() != nullptr ? outer->find("value") : nullptr;
    if (inner == nullptr || inner->ifBool() == nullptr) {
      return observationInvalid("accessibility disabled property invalid");
    }
    return *inner->ifBool();
  }
  return false;
}

std::expected<std::optional<BrowserPageFillAXElement>, Failure> parseFillAXNode(const Json& entry,
                                                                               std::int64_t backendNodeID) {
  const auto* node = entry.ifObject();
  if (node == nullptr) return observationInvalid("Accessibility node is not an object");
  if (node->empty() || !isBackendNode(findMember(*node, "backendDOMNodeId"), backendNodeID)) return std::nullopt;
  const auto* ignored = findMember(*node, "ignored");
  const auto* nodeID = findString(*node, "nodeId");
  if (ignored == nullptr || ignored->ifBool() == nullptr || *ignored->ifBool() || nodeID == nullptr ||
      nodeID->empty()) {
    return observationInvalid("requested accessibility node shape invalid");
  }
  auto role = parseFillAXScalar(findMember(*node, "role"));
  if (!role) return std::unexpected(std::move(role.error()));
  auto name = parseFillAXScalar(findMember(*node, "name"));
  if (!name) return std::unexpected(std::move(name.error()));
  auto disabled = parseFillAXDisabled(findMember(*node, "properties"));
  if (!disabled) return std::unexpected(std::move(disabled.error()));
  return BrowserPageFillAXElement{*nodeID, std::move(*role), std::move(*name), *disabled};
}

std::expected<BrowserPageFillAXElement, Failure> parseFillAXNodes(const BrowserProgramJSONValue& answer,
                                                                  std::int64_t backendNodeID) {
  const auto* members = answer.ifObject();
  const auto* nodes = members != nullptr && !members->empty() ? findMember(*members, "nodes") : nullptr;
  if (nodes == nullptr || nodes->ifArray() == nullptr || nodes->ifArray()->size() > kFillAXNodesMaximum) {
    return observationInvalid("Accessibility.getPartialAXTree nodes invalid");
  }
  std::optional<BrowserPageFillAXElement> found;
  std::size_t matches = 0;
  for (const auto& entry : *nodes->ifArray()) {
    auto node = parseFillAXNode(entry, backendNodeID);
    if (!node) return std::unexpected(std::move(node.error()));
    if (*node) {
      ++matches;
      found = std::move(*node);
    }
  }
  if (matches != 1) return observationInvalid("requested accessibility node count invalid");
  return std::move(*found);
}

}  // namespace browser_provider
