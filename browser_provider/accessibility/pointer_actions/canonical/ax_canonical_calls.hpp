#pragma once
// "browser.page.axCanonicalClick" and "browser.page.axCanonicalScroll": a node of the scope's committed
// canonical capture, named by its capture token and identity. A node of the tab's top document is bound
// to an internal index and clicked or scrolled by the index calls, with an approval request the call
// prepares and uses itself; a node inside a child frame is clicked or scrolled at the point worked out in
// that frame. Scroll pages are 0.1 to 10, as for every page scroll.
#include <expected>
#include <functional>
#include <memory>

#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"
#include "browser_provider/accessibility/revisions/browser_ax_canonical_revision_store.hpp"

namespace browser_provider {

inline constexpr std::string_view kCanonicalMainClickSubcallID = "canonical-main-click";
inline constexpr std::string_view kCanonicalMainScrollSubcallID = "canonical-main-scroll";

// "browser.page.axCanonicalBind" with these arguments: {"internalIndex"} of the bound node.
using AXCanonicalBind = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation)>;

struct AXCanonicalServices {
  AXIndexServices index;
  std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions;
  AXCanonicalBind bind;
};

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axCanonicalClick(const AXCanonicalServices& services,
                                                                               const AXIndexCall& call);
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> axCanonicalScroll(const AXCanonicalServices& services,
                                                                                const AXIndexCall& call);

// Every accessibility click and scroll: "browser.page.click", the index calls and the canonical calls,
// which bind through the "browser.page.axCanonicalBind" entry already in `entries`.
void addAXPointerActions(PageActionEntries& entries, std::shared_ptr<const foundation::Clock> clock,
                         std::shared_ptr<BrowserAXRevisionStore> axRevisions,
                         std::shared_ptr<BrowserAXCanonicalRevisionStore> canonicalAXRevisions);

}  // namespace browser_provider
