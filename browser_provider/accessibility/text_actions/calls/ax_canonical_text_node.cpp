#include "browser_provider/accessibility/text_actions/calls/ax_canonical_text_node.hpp"

#include <utility>

#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"

namespace browser_provider {

std::optional<CorvaneZurireviAXFrameTextAction> AXCanonicalTextNode::frameAction() const {
  if (action.captured.frameScope.entries.size() <= 1) return std::nullopt;
  return action;
}

std::expected<AXCanonicalTextNode, BrowserProgramFailure> canonicalTextNode(
    const BrowserAXCanonicalRevisionStore& store, const BrowserAXScope& scope, std::string_view token,
    std::string_view identity) {
  auto captured = store.frameIdentity(scope, token, identity);
  if (!captured) return std::unexpected(std::move(captured.error()));
  auto action = CorvaneZurireviAXFrameTextAction::make(std::move(*captured), scope.target, token, identity);
  if (!action) return std::unexpected(std::move(action.error()));
  return AXCanonicalTextNode{std::move(*action)};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> canonicalValueEligibilityFacts(
    const BrowserAXCanonicalRevisionStore& store, const BrowserAXScope& scope, std::string_view token,
    std::string_view identity) {
  auto resolved = store.resolveActiveNode(scope, token, identity);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserAXCanonicalNode& node = *resolved->node;
  const std::string* role = node.role.ifString();
  const std::string* tagName = node.dom.findString("tagName");
  return axValueSettability(
      role == nullptr ? std::string_view() : std::string_view(*role),
      tagName == nullptr ? std::nullopt : std::optional<std::string>(*tagName), devToolsPropertyList(node.properties),
      node.chromeRole.isNull() ? std::nullopt : std::optional<BrowserProgramJSONValue>(node.chromeRole));
}

}  // namespace browser_provider
