#pragma once
// The service's owner of developer logs: the tabs' persistent developer-log observers and
// "browser.page.logs", which reads a filtered tail of what a tab logged since its observer started.
// The registry is revalidated at its limit like the dialog registry, so tabs closed outside the
// provider do not keep it full.
//
// One caller at a time (the service serialises its calls); no thread of its own.
#include <memory>

#include "browser_provider/persistent_observers/developer_logs/persistent_dev_log_observer.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_registry.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

class BrowserDevLogCalls final : public BrowserCallOwner {
 public:
  using Registry = PersistentObserverRegistry<CorvaneZurireviPersistentDevLogObserver>;

  BrowserDevLogCalls(BrowserConnectionCache& cache,
                     std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // The logs call needs no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
  void tearDown() override;

  // After a tab was closed: its observer is stopped with its lease discarded.
  std::optional<BrowserProgramFailure> removeDevLogObserver(const BrowserPageTarget& target);

  const Registry& registry() const { return registry_; }

 private:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePageLogs(
      const BrowserProgramJSONValue& arguments);
  std::expected<void, BrowserProgramFailure> verifyDevLogTargetTab(const BrowserPageTarget& target);

  Registry registry_;
};

}  // namespace browser_provider
