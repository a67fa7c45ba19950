#pragma once
// "browser.sessionGroups": the tab-group operations (readTab, readGroup, listGroupTabs, createGroup,
// joinGroup, releaseTab, setTitle) on the service's connection cache and broker client.
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

class SessionGroupOperationsCall final : public BrowserCallOwner {
 public:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // Grouping tabs changes no page, so it asks for no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
