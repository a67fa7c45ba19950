#pragma once
// "browser.page.axCanonicalClick" and "browser.page.axCanonicalScroll": a node of the scope's committed
// canonical capture, named by its capture token and identity. Both are approved by the user like every
// page-changing call. A node of the tab's top document is bound to an internal index and asked as the
// index call's element click or element scroll; a node inside a child frame as a click or a wheel at the
// point worked out in that frame. The execution works the request out again and refuses a stale approval
// before any input. Scroll pages are 0.1 to 10, as for every page scroll. A child-frame node's form shows
// its point, not its role and name (those are bound through the arguments in the digest), and its scroll's
// wheel size (the node's height or width) is not part of the request.
#include <expected>
#include <functional>
#include <memory>

#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"

namespace browser_provider {

// The value setter clicks a canonical node as a step of its own call, which takes no approval; this entry,
// never routed from outside, is that click.
inline constexpr std::string_view kAXCanonicalOwnStepClickEntry = "browser.page.axCanonicalClick.ownStep";
inline constexpr std::string_view kCanonicalMainClickSubcallID = "canonical-main-click";

// "browser.page.axCanonicalBind" with these arguments: {"internalIndex"} of the bound node.
using AXCanonicalBind = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation)>;

struct AXCanonicalServices {
  AXIndexServices index;
  std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions;
  AXCanonicalBind bind;
};

std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepareAXCanonicalClickApproval(
    const AXCanonicalServices& services, const AXIndexCall& call, std::string_view programSubcallID);
// "<page.axCanonicalClick> approval binding missing" without an approved request of the node's route.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axCanonicalClick(
    const AXCanonicalServices& services, const AXIndexCall& call, const BrowserProgramActionApprovalRequest* approved);

std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepareAXCanonicalScrollApproval(
    const AXCanonicalServices& services, const AXIndexCall& call, std::string_view programSubcallID);
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axCanonicalScroll(
    const AXCanonicalServices& services, const AXIndexCall& call, const BrowserProgramActionApprovalRequest* approved);

// The click as another call's own step: its request prepared and used at once ("canonical-main-click" in
// the top document), nothing asked.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axCanonicalClickAsOwnStep(
    const AXCanonicalServices& services, const AXIndexCall& call);

// Every accessibility click and scroll: "browser.page.click", the index calls, the canonical calls and the
// own-step click, which bind through the "browser.page.axCanonicalBind" entry already in `entries`.
void addAXPointerActions(PageActionEntries& entries, std::shared_ptr<const foundation::Clock> clock,
                         std::shared_ptr<BrowserAXRevisionStore> axRevisions,
                         std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions);

}  // namespace browser_provider
