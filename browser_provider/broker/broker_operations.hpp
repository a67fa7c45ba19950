#pragma once
// The broker's operations for one client: each finds its target among the held host connections, runs
// on that connection with the connection's lock held and keeps the client's record in step with what
// it now holds. What a client did not open (a subscription, a lease, a clipboard binding) it cannot
// use or end. A wait for a connection another client is using ends at the operation's own deadline.
#include <functional>

#include "browser_provider/broker/broker_host_connection_set.hpp"
#include "browser_provider/broker/broker_request_handling.hpp"

namespace browser_provider {

// The deadline of an operation that gives no time-out: the host connection's own default.
inline constexpr std::chrono::seconds kBrokerDefaultOperationWait{10};

class BrokerOperations final : public BrokerRequestHandling {
 public:
  // `forgetLeaseOfEveryClient`: a tab discarded as gone leaves no client holding a lease on it.
  using LeaseForgetting = std::function<void(const BrowserConnectionBrokerTarget&, std::int64_t)>;
  BrokerOperations(BrokerHostConnectionSet& connections, LeaseForgetting forgetLeaseOfEveryClient, int diagnostics);

  std::expected<BrokerResultPayload, BrowserProgramFailure> run(const BrokerRequest& request,
                                                                BrowserConnectionBrokerClientResources& resources,
                                                                int clientDescriptor) override;

 private:
  struct Call;

  std::expected<BrokerResultPayload, BrowserProgramFailure> perform(Call& call);
  // The host's result passed on as its text.
  std::expected<BrokerResultPayload, BrowserProgramFailure> callConnection(Call& call);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> clipboardOperation(Call& call);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> subscriptionOperation(Call& call);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> leaseOperation(Call& call);

  BrokerHostConnectionSet& connections_;
  LeaseForgetting forgetLeaseOfEveryClient_;
  int diagnostics_;
};

}  // namespace browser_provider
