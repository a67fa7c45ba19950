#pragma once
// The select member of the element identity checks: a native select reached by a snapshot reference read
// again from the accessibility tree, by the same command and rules as a fill's element, and refused in a
// selection's own words.
#include <expected>
#include <string>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct BrowserPageSelectAXElement {
  std::string accessibilityNodeID;
  std::string role;
  std::string name;
  bool disabled = false;
  friend bool operator==(const BrowserPageSelectAXElement&, const BrowserPageSelectAXElement&) = default;
};

// Another node id, role or name is the stale reference "select-element-semantic-identity-changed"; an
// unreadable answer is pageSelectFailed (accessibilityObservationInvalid) and a disabled element, once it
// is known to be the same one, pageSelectFailed (disabled), all flags false.
std::expected<BrowserPageSelectAXElement, BrowserProgramFailure> revalidateSelectElementIdentity(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

}  // namespace browser_provider
