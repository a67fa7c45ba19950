#include "browser_provider/locator/click_sequence/click_accessibility_node.hpp"

#include <charconv>
#include <cmath>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> observationInvalid(std::string evidence) {
  return std::unexpected(
      Failure::pageClickFailed(BrowserPageClickFailureKind::accessibilityObservationInvalid, std::move(evidence),
                               false, false));
}

bool isNonEmptyObject(const foundation::Json& value) {
  return value.ifObject() != nullptr && !value.ifObject()->empty();
}

// The shortest text that reads back as `number`, marked as a number when it would read as an integer.
std::string decimalText(double number) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
  std::string text(buffer, written.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::expected<std::string, Failure> accessibilityScalarText(const foundation::Json* value) {
  if (value == nullptr) return std::string();
  const auto* inner = isNonEmptyObject(*value) ? value->find("value") : nullptr;
  if (inner == nullptr) return observationInvalid("accessibility scalar shape invalid");
  if (const auto* text = inner->ifString()) return *text;
  if (const auto* flag = inner->ifBool()) return std::string(*flag ? "true" : "false");
  std::optional<double> number;
  if (const auto* integer = inner->ifInteger()) number = static_cast<double>(*integer);
  if (const auto* unsignedInteger = inner->ifUnsignedInteger()) number = static_cast<double>(*unsignedInteger);
  if (const auto* real = inner->ifNumber()) number = *real;
  if (!number || !std::isfinite(*number)) return observationInvalid("accessibility scalar value invalid");
  return decimalText(*number);
}

std::expected<bool, Failure> accessibilityDisabledProperty(const foundation::Json* properties) {
  if (properties == nullptr) return false;
  const auto* list = properties->ifArray();
  if (list == nullptr || list->size() > kClickAXNodePropertiesMaximum) {
    return observationInvalid("accessibility properties invalid");
  }
  for (const auto& property : *list) {
    const auto* name = isNonEmptyObject(property) ? property.findString("name") : nullptr;
    if (name == nullptr) return observationInvalid("accessibility property shape invalid");
    if (*name != "disabled") continue;
    const auto* value = property.find("value");
    const auto* flag = value != nullptr && isNonEmptyObject(*value) && value->find("value") != nullptr
                           ? value->find("value")->ifBool()
                           : nullptr;
    if (flag == nullptr) return observationInvalid("accessibility disabled property is not boolean");
    if (*flag) return true;
  }
  return false;
}

std::expected<std::optional<BrowserPageClickAXElement>, Failure> readAXNodeIfRequested(const foundation::Json& node,
                                                                                      std::int64_t backendNodeID) {
  if (node.ifObject() == nullptr) return observationInvalid("Accessibility node is not an object");
  const auto* backend = node.find("backendDOMNodeId");
  // Unsigned values within the signed range are stored as signed integers, so only those can match.
  const auto* id = backend != nullptr ? backend->ifInteger() : nullptr;
  if (id == nullptr || *id != backendNodeID) return std::nullopt;
  const auto* ignored = node.find("ignored");
  if (ignored == nullptr || ignored->ifBool() == nullptr || *ignored->ifBool()) {
    return observationInvalid("requested accessibility node is ignored");
  }
  const auto* nodeID = node.findString("nodeId");
  if (nodeID == nullptr || nodeID->empty() || nodeID->size() > kClickAXNodeIDMaximumBytes) {
    return observationInvalid("requested accessibility nodeId invalid");
  }
  auto role = accessibilityScalarText(node.find("role"));
  if (!role) return std::unexpected(std::move(role.error()));
  auto name = accessibilityScalarText(node.find("name"));
  if (!name) return std::unexpected(std::move(name.error()));
  auto disabled = accessibilityDisabledProperty(node.find("properties"));
  if (!disabled) return std::unexpected(std::move(disabled.error()));
  return BrowserPageClickAXElement{*nodeID, std::move(*role), std::move(*name), *disabled};
}

std::expected<BrowserPageClickAXElement, Failure> readRequestedAXNode(const foundation::Json& answer,
                                                                     std::int64_t backendNodeID) {
  const auto* nodes = isNonEmptyObject(answer) ? answer.find("nodes") : nullptr;
  const auto* list = nodes != nullptr ? nodes->ifArray() : nullptr;
  if (list == nullptr || list->size() > kClickAXAnswerMaximumNodes) {
    return observationInvalid("Accessibility.getPartialAXTree nodes invalid");
  }
  std::optional<BrowserPageClickAXElement> found;
  std::size_t matches = 0;
  for (const auto& node : *list) {
    auto read = readAXNodeIfRequested(node, backendNodeID);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!*read) continue;
    ++matches;
    found = std::move(**read);
  }
  if (matches != 1) return observationInvalid("requested accessibility node count invalid");
  return std::move(*found);
}

}  // namespace browser_provider
