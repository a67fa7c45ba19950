#pragma once
// The owner of the calls the browser service approves and matches itself before it hands them over:
// "browser.page.navigate", "browser.page.back" and "browser.page.forward". It runs each approved call's
// page operation over the connection the service acquired, and reads the history transition a move's
// approval binds.
#include <memory>

#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "browser_provider/service/owners/browser_page_history_reading.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class PageOperationsOwner final : public BrowserCallOwner, public BrowserPageHistoryReading {
 public:
  explicit PageOperationsOwner(std::shared_ptr<const foundation::Clock> clock) : clock_(std::move(clock)) {}

  // The service's broker client, once the service exists; the history reads speak through it.
  void attach(CorvaneZurireviBrowserConnectionBrokerClient& broker) { broker_ = &broker; }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // The service builds these calls' approvals itself: asked here, the method is unavailable.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

  std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> readPageHistoryTransition(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
      bool forward) override;

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  CorvaneZurireviBrowserConnectionBrokerClient* broker_ = nullptr;
};

}  // namespace browser_provider
