#pragma once
// The tab, documents and call values the approval tests build their requests from.
#include <string_view>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider::approval_testing {

inline BrowserPageTarget testTarget() { return {"browser-1", "connection-1", 7}; }

inline BrowserPageMainFrame testDocument(std::string_view loaderID = "loader-1") {
  return {"frame-1", std::string(loaderID), "https://example.test/two"};
}

// An element of the test document found through snapshot "snapshot-1".
inline BrowserPageActionElementBinding testElement(std::string role, std::string name) {
  return {.snapshotID = "snapshot-1",
          .elementReference = "e12",
          .target = testTarget(),
          .mainFrame = testDocument(),
          .accessibilityNodeID = "ax-40",
          .backendDOMNodeID = 40,
          .role = std::move(role),
          .name = std::move(name),
          .resolutionKind = BrowserPageActionElementResolutionKind::snapshotReference,
          .frameScope = std::nullopt};
}

// JSON text the test writes by hand; a syntax error there is the test's own fault.
inline BrowserProgramJSONValue json(std::string_view text) { return decodeBrowserProgramJSON(text).value(); }

// The call's arguments: the target and whatever else the call passed.
inline foundation::Json targetArguments(foundation::JsonObject more = {}) {
  more.emplace("target", testTarget().jsonValue());
  return more;
}

}  // namespace browser_provider::approval_testing
