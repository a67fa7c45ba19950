#pragma once
// "browser.locator.execute": a read-only locator query on a tab. Its arguments are checked into a locator
// request before the connection is looked up; the query then runs in a page session of its own over the
// target's connection and its answer is the call's result. It takes no approval. The workspace document
// export, routed to the locator engine too, goes to the export's own owner.
#include <memory>

#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class LocatorQueryCall final : public BrowserCallOwner {
 public:
  LocatorQueryCall(std::shared_ptr<const foundation::Clock> clock, std::shared_ptr<BrowserCallOwner> documentExport)
      : clock_(std::move(clock)), documentExport_(std::move(documentExport)) {}

  // Any other method of the locator engine answers browserMethodUnavailable naming it.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  std::shared_ptr<BrowserCallOwner> documentExport_;
};

}  // namespace browser_provider
