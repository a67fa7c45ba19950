#pragma once
// For tests: the fill controls page of the fixture pages in chromium, with elements found by a selector in
// the top document or in a frame a list of owner selectors reaches, as an approved binding would name them.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider::testing {

struct LocatedElement {
  std::optional<BrowserLocatorFrameScope> scope;
  std::int64_t backendNodeID = 0;
  // The route of the element's frame as the scope recorded it.
  std::optional<std::string> route() const { return scope ? scope->entries.back().sessionID : std::nullopt; }
};

class ElementObjectPageBed : public LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("fill_controls.html"); }

  // `body` in a prepared session that ends after `left`: for a frame that went away, whose route is waited
  // for until the session's deadline.
  template <class Body>
  auto runWithin(std::chrono::milliseconds left, Body&& body) {
    CorvaneZurireviDebuggerPageSession prepared(*chromium_, clock_, target(), CorvaneZurireviPageOperation::inspect,
                                                clock_.now() + left);
    return runPrepared(prepared, body);
  }

  // The element `selector` selects in the frame `frames` reach; without frames and `scoped` false it has no
  // scope, as an element of the top document.
  static std::expected<LocatedElement, BrowserProgramFailure> locate(CorvaneZurireviDebuggerPageSession& session,
                                                                     const std::vector<std::string>& frames,
                                                                     const std::string& selector, bool scoped = true) {
    auto scope = liveFrameScope(session, frames);
    if (!scope) return std::unexpected(scope.error());
    auto objectID = elementObjectIn(session, *scope, selector);
    if (!objectID) return std::unexpected(objectID.error());
    const auto route = scope->entries.back().sessionID;
    auto described = session.sendCommand("DOM.describeNode", foundation::JsonObject{{"objectId", *objectID}},
                                         std::nullopt, {}, route);
    (void)session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", *objectID}}, std::nullopt,
                              {}, route);
    if (!described) return std::unexpected(described.error());
    const auto* node = described->find("node");
    const auto* backend = node != nullptr ? node->find("backendNodeId") : nullptr;
    if (backend == nullptr || backend->ifInteger() == nullptr) {
      return std::unexpected(BrowserProgramFailure::stalePageReference("test-helper-no-node " + selector));
    }
    LocatedElement located{std::nullopt, *backend->ifInteger()};
    if (scoped || !frames.empty()) located.scope = std::move(*scope);
    return located;
  }

  // The element `selector` selects in the frame `frames` reach, bound as snapshot "snapshot-1" or a locator
  // binds it, with the role and name `readAX` (one of the element actions' readers of a partial tree)
  // finds; with `nullptr` for `readAX`, without an accessibility identity, as a hidden element has none.
  template <class ReadAX>
  std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> bindElement(
      CorvaneZurireviDebuggerPageSession& session, const std::vector<std::string>& frames,
      const std::string& selector, ReadAX&& readAX,
      BrowserPageActionElementResolutionKind kind = BrowserPageActionElementResolutionKind::snapshotReference) const {
    auto located = locate(session, frames, selector, !frames.empty());
    if (!located) return std::unexpected(located.error());
    auto mainFrame = fetchFrameTree(session);
    if (!mainFrame) return std::unexpected(mainFrame.error());
    BrowserPageActionElementBinding binding{"snapshot-1", "e1", target(), *mainFrame, "", located->backendNodeID,
                                            "", "", kind, located->scope};
    if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<ReadAX>>) {
      auto tree = session.sendCommand(
          "Accessibility.getPartialAXTree",
          foundation::JsonObject{{"backendNodeId", located->backendNodeID}, {"fetchRelatives", false}}, std::nullopt,
          {}, located->route());
      if (!tree) return std::unexpected(tree.error());
      auto node = readAX(*tree, located->backendNodeID);
      if (!node) return std::unexpected(node.error());
      binding.accessibilityNodeID = node->accessibilityNodeID;
      binding.role = node->role;
      binding.name = node->name;
    }
    return binding;
  }
};

}  // namespace browser_provider::testing
