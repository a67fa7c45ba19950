#pragma once
// For tests: the checked controls page of the fixture pages in chromium, with controls located as the
// locator's resolution hands them over (backend node, frame scope, the accessibility tree's role and name),
// and a resolver that finds the element of a css plan, or of a frame plan of css steps, that way.
#include <expected>
#include <string>
#include <vector>

#include "browser_provider/locator/checked_controls/set_checked_guards.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/locator/identity/locator_accessibility_identity.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider::testing {

// A css plan, or a frame plan through the owners `frames` select.
inline foundation::Json cssPlan(const std::string& selector, const std::vector<std::string>& frames = {}) {
  foundation::Json inner = foundation::JsonObject{{"kind", "css"}, {"selector", selector}};
  if (frames.empty()) return inner;
  foundation::JsonArray steps;
  for (const auto& frame : frames) steps.push_back(foundation::JsonObject{{"kind", "css"}, {"selector", frame}});
  return foundation::JsonObject{{"kind", "frame"}, {"frames", std::move(steps)}, {"inner", std::move(inner)}};
}

class CheckedControlPageBed : public ElementObjectPageBed {
 protected:
  void SetUp() override { openPage("checked_controls.html"); }

  // The element `selector` selects in the frame `frames` reach, as a strict resolution reports it.
  std::expected<BrowserPageLocatedElement, BrowserProgramFailure> locateControl(
      CorvaneZurireviDebuggerPageSession& session, const std::vector<std::string>& frames,
      const std::string& selector) const {
    auto mainFrame = fetchFrameTree(session);
    if (!mainFrame) return std::unexpected(mainFrame.error());
    auto located = locate(session, frames, selector, false);
    if (!located) return std::unexpected(located.error());
    auto tree = session.sendCommand(
        "Accessibility.getPartialAXTree",
        foundation::JsonObject{{"backendNodeId", located->backendNodeID}, {"fetchRelatives", false}}, std::nullopt,
        {}, located->route());
    if (!tree) return std::unexpected(tree.error());
    auto identity = readLocatorAccessibilityIdentity(*tree, located->backendNodeID, kSetCheckedMethod, "", "",
                                                     target().jsonValue());
    if (!identity) return std::unexpected(identity.error());
    return BrowserPageLocatedElement{target(),      *mainFrame,     identity->accessibilityNodeID,
                                     located->backendNodeID, identity->role, identity->name, located->scope};
  }

  // Resolves the plans `cssPlan` writes; an expected main frame that is not the current one is a changed
  // document. Each query is kept.
  SetCheckedLocatorResolver resolver() {
    return [this](CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorQuery& query)
               -> std::expected<BrowserPageLocatedElement, BrowserProgramFailure> {
      queries.push_back(query);
      const auto& plan = query.plan.value;
      std::vector<std::string> frames;
      const foundation::Json* inner = &plan;
      if (const auto* steps = plan.find("frames")) {
        for (const auto& step : *steps->ifArray()) frames.push_back(*step.findString("selector"));
        inner = plan.find("inner");
      }
      auto element = locateControl(session, frames, *inner->findString("selector"));
      if (element && query.expectedMainFrame && *query.expectedMainFrame != element->mainFrame) {
        return std::unexpected(BrowserProgramFailure::documentChanged());
      }
      return element;
    };
  }

  std::vector<SetCheckedLocatorQuery> queries;
};

}  // namespace browser_provider::testing
