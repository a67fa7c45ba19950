#include "browser_provider/accessibility/text_actions/procedure/ax_frame_text_action.hpp"

#include <string>
#include <utility>

namespace browser_provider {

std::expected<CorvaneZurireviAXFrameTextAction, BrowserProgramFailure> CorvaneZurireviAXFrameTextAction::make(
    BrowserAXCanonicalRevisionStore::FrameIdentity captured, const BrowserPageTarget& target,
    std::string_view captureToken, std::string_view identity) {
  const auto& entries = captured.frameScope.entries;
  const BrowserAXCanonicalNode& node = captured.node;
  const bool valid = !entries.empty() && !entries.front().parentID && entries.back().frameID == node.frameID &&
                     entries.back().targetID == node.targetID && node.backendDOMNodeID && *node.backendDOMNodeID >= 1 &&
                     node.accessibilityNodeID && !node.accessibilityNodeID->empty() && node.role.ifString() != nullptr;
  if (!valid) return std::unexpected(BrowserProgramFailure::stalePageReference(std::string(kAXFrameTextTargetInvalid)));
  const std::string* name = node.name.ifString();
  BrowserPageActionElementBinding binding{std::string(captureToken),
                                          std::string(identity),
                                          target,
                                          captured.mainFrame,
                                          *node.accessibilityNodeID,
                                          *node.backendDOMNodeID,
                                          *node.role.ifString(),
                                          name == nullptr ? std::string() : *name,
                                          BrowserPageActionElementResolutionKind::snapshotReference,
                                          std::nullopt};
  return CorvaneZurireviAXFrameTextAction{std::move(captured), std::move(binding)};
}

}  // namespace browser_provider
