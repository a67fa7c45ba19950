#pragma once
// "browser.page.domClick", "browser.page.domScroll" and "browser.page.domState": exact arguments, every
// number bounded, then the element actions do the work and their result is the call's.
#include "browser_provider/service/element_calls/element_call_owner.hpp"

namespace browser_provider {

// {"target", "nodeID", "clickCount" 1 or 2} for a click; {"target", "nodeID", "scrollX", "scrollY"} (finite,
// magnitude at most 10^9) for a scroll.
std::expected<BrowserDOMPointerAction, BrowserProgramFailure> decodeDOMPointerArguments(
    std::string_view method, const foundation::Json& arguments);

class DOMElementCalls final : public ElementCallOwner {
 public:
  using ElementCallOwner::ElementCallOwner;

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // These calls ask for no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
