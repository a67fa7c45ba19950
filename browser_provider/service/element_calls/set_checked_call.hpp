#pragma once
// "browser.locator.setChecked": the control a locator plan finds is observed when the approval is prepared
// and bound to it; the call runs only when it rebuilds the approved request, and a control already in the
// requested state is confirmed again without any input sent.
#include <chrono>

#include "browser_provider/service/element_calls/element_call_owner.hpp"

namespace browser_provider {

// {"target", "locator", "checked", ["force"], ["timeoutMs" 0-3000, default 3000]}; the plan is checked by
// `actions`.
std::expected<BrowserPageSetCheckedRequest, BrowserProgramFailure> decodeSetCheckedRequest(
    const foundation::Json& arguments, BrowserElementActions& actions);

class SetCheckedCall final : public ElementCallOwner {
 public:
  // A page session of the call lasts the call's time-out and this much more.
  static constexpr std::chrono::seconds kSessionAllowance{10};

  using ElementCallOwner::ElementCallOwner;

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
