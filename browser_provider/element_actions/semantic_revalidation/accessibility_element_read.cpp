#include "browser_provider/element_actions/semantic_revalidation/accessibility_element_read.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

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

std::expected<std::string, Failure> readAXScalar(const Json* value, const AccessibilityReadRules& rules) {
  if (value == nullptr) return std::string();
  const auto* object = value->ifObject();
  const auto* inner = object != nullptr ? findMember(*object, "value") : nullptr;
  if (inner == nullptr) return std::unexpected(rules.invalid("accessibility scalar shape invalid"));
  if (const auto* text = inner->ifString()) return *text;
  if (const auto* flag = inner->ifBool()) return std::string(*flag ? "true" : "false");
  std::optional<double> number;
  if (const auto* integer = inner->ifInteger()) number = static_cast<double>(*integer);
  if (const auto* unsignedInteger = inner->ifUnsignedInteger()) number = static_cast<double>(*unsignedInteger);
  if (const auto* floating = inner->ifNumber()) number = *floating;
  if (number) {
    if (auto text = shortestText(*number)) return *text;
  }
  return std::unexpected(rules.invalid("accessibility scalar value invalid"));
}

std::expected<std::optional<BrowserPageAXElement>, Failure> readAXNode(const Json& entry, std::int64_t backendNodeID,
                                                                       const AccessibilityReadRules& rules) {
  const auto* node = entry.ifObject();
  if (node == nullptr) return std::unexpected(rules.invalid("Accessibility node is not an object"));
  if (node->empty() || !isBackendNode(findMember(*node, "backendDOMNodeId"), backendNodeID)) return std::nullopt;
  const auto* ignored = findMember(*node, "ignored");
  const auto* nodeID = findString(*node, "nodeId");
  if (ignored == nullptr || ignored->ifBool() == nullptr || *ignored->ifBool() || nodeID == nullptr ||
      nodeID->empty()) {
    return std::unexpected(rules.invalid("requested accessibility node shape invalid"));
  }
  auto role = readAXScalar(findMember(*node, "role"), rules);
  if (!role) return std::unexpected(std::move(role.error()));
  auto name = readAXScalar(findMember(*node, "name"), rules);
  if (!name) return std::unexpected(std::move(name.error()));
  auto disabled = rules.disabled(findMember(*node, "properties"));
  if (!disabled) return std::unexpected(std::move(disabled.error()));
  return BrowserPageAXElement{*nodeID, std::move(*role), std::move(*name), *disabled};
}

std::expected<BrowserPageAXElement, Failure> readAXNodes(const BrowserProgramJSONValue& answer,
                                                         std::int64_t backendNodeID,
                                                         const AccessibilityReadRules& rules) {
  const auto* members = answer.ifObject();
  const auto* nodes = members != nullptr && !members->empty() ? findMember(*members, "nodes") : nullptr;
  if (nodes == nullptr || nodes->ifArray() == nullptr || nodes->ifArray()->size() > kAXNodesMaximum) {
    return std::unexpected(rules.invalid("Accessibility.getPartialAXTree nodes invalid"));
  }
  std::optional<BrowserPageAXElement> found;
  std::size_t matches = 0;
  for (const auto& entry : *nodes->ifArray()) {
    auto node = readAXNode(entry, backendNodeID, rules);
    if (!node) return std::unexpected(std::move(node.error()));
    if (*node) {
      ++matches;
      found = std::move(*node);
    }
  }
  if (matches != 1) return std::unexpected(rules.invalid("requested accessibility node count invalid"));
  return std::move(*found);
}

std::expected<BrowserProgramJSONValue, Failure> fetchPartialAXTree(CorvaneZurireviDebuggerPageSession& session,
                                                                   const BrowserPageActionElementBinding& binding) {
  BrowserLocatorFrameRoute route;
  if (const auto& scope = binding.frameScope) {
    if (scope->entries.empty()) return staleFrameLocator("frame-locator-empty-path");
    auto found = resolveFrameRoute(session, *scope, scope->entries.size() - 1);
    if (!found) return std::unexpected(std::move(found.error()));
    route = std::move(*found);
  }
  return session.sendCommand(
      "Accessibility.getPartialAXTree",
      foundation::JsonObject{{"backendNodeId", binding.backendDOMNodeID}, {"fetchRelatives", false}}, std::nullopt, {},
      route);
}

}  // namespace browser_provider
