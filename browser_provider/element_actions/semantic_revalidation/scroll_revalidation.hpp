#pragma once
// A scroll element checked against the live page: its accessibility node id, role and name as the tree
// shows them now must be the approved ones. Unlike a fill, a scroll reads no disabled state and no frame
// route: scroll elements live in the top-level document.
#include <expected>
#include <string>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserPageScrollAXElement {
  std::string accessibilityNodeID;
  std::string role;
  std::string name;
  friend bool operator==(const BrowserPageScrollAXElement&, const BrowserPageScrollAXElement&) = default;
};

// The element of one "Accessibility.getPartialAXTree" answer; malformed answers are pageScrollFailed
// (accessibilityObservationInvalid) with the fill reading's evidence texts.
std::expected<BrowserPageScrollAXElement, BrowserProgramFailure> parseScrollAXNodes(
    const BrowserProgramJSONValue& answer, std::int64_t backendNodeID);

// Another node id, role or name is stalePageReference ("scroll-element-semantic-identity-changed").
std::expected<BrowserPageScrollAXElement, BrowserProgramFailure> revalidateScrollElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

}  // namespace browser_provider
