#pragma once
// The provider's browser service: the one object that executes the browser calls of its programs. It
// owns the broker client, the connection cache and the subsystems its calls are routed to, decides
// which calls need the user's approval, and answers the inventory and navigation-binding checks itself.
// Built once for the MCP mode (kept for the life of the process) or for one preflight operation.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "browser_provider/service/browser_service_overrides.hpp"
#include "browser_provider/service/connections/browser_connection_cache.hpp"
#include "browser_provider/service/core/browser_method_tables.hpp"
#include "browser_provider/service/owners/browser_deferred_waits.hpp"
#include "browser_provider/service/owners/browser_page_history_reading.hpp"
#include "browser_provider/targeting/turn_source_readers.hpp"
#include "browser_provider/transport/broker_client/broker_client_settings.hpp"

namespace browser_provider {

// What the process gives the service when it builds it (from its environment).
struct BrowserServiceConfiguration {
  BrokerClientSettings broker;
  std::string signingTeamIdentifier;  // the team our native host's records must name
  BrowserTurnSourceContextReader turnSourceReader;
  std::string runtimeGeneration;
  bool developmentFileUploadsEnabled = false;
  bool retainedFileChooserAuthorizationRequired = false;
};

// What an owner built by the service itself works with: the service's broker client and connection cache.
struct BrowserServiceResources {
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker;
  BrowserConnectionCache& cache;
};
using BrowserCallOwnerFactory = std::function<std::shared_ptr<BrowserCallOwner>(const BrowserServiceResources&)>;

// The subsystems behind the routing; any owner left empty is one this build does not have. The deferred
// waits default to the page waiters on the service's broker.
struct BrowserServiceSubsystems {
  std::map<BrowserCallOwnerName, std::shared_ptr<BrowserCallOwner>> owners;
  // Owners that need the service's broker and cache, built once both exist (an owner given above wins).
  std::map<BrowserCallOwnerName, BrowserCallOwnerFactory> ownerFactories;
  std::shared_ptr<BrowserDeferredWaits> deferredWaits;
  std::shared_ptr<BrowserPageHistoryReading> historyReading;
  std::shared_ptr<BrowserConnectionPreparing> connectionPreparation;
};

class ConnectedBrowserService final : public CorvaneZurireviBrowserService {
 public:
  ConnectedBrowserService(BrowserServiceConfiguration configuration, BrowserServiceSubsystems subsystems);
  // Teardown: the page bridges, the dialog and developer-log observers and every other owner release
  // what they hold, then the broker connection is closed under the client's lock.
  ~ConnectedBrowserService() override;
  ConnectedBrowserService(const ConnectedBrowserService&) = delete;
  ConnectedBrowserService& operator=(const ConnectedBrowserService&) = delete;

  CORVANE_ZURIREVI_BROWSER_SERVICE_OVERRIDES

  // Runs the teardown now (the preflight's end); later calls and the destructor find nothing to release.
  void tearDown();

  const BrowserServiceConfiguration& configuration() const { return configuration_; }
  BrowserConnectionCache& connectionCache() { return cache_; }
  // The waits of the service's programs, with the file choosers they found.
  const std::shared_ptr<BrowserDeferredWaits>& deferredWaits() const { return subsystems_.deferredWaits; }

 private:
  BrowserCallOwner& owner(BrowserCallOwnerName name);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeOwnOperation(
      const BrowserExecutionRow& row, const BrowserProgramJSONValue& arguments,
      BrowserProgramInvocationContext& context, const BrowserProgramActionApprovalRequest* approval);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeNavigate(
      const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
      const BrowserProgramActionApprovalRequest* approval);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeHistoryMove(
      std::string_view method, bool forward, const BrowserProgramJSONValue& arguments,
      BrowserProgramInvocationContext& context, const BrowserProgramActionApprovalRequest* approval);
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareHistoryMoveApproval(
      bool forward, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID);
  std::expected<void, BrowserProgramFailure> guard(std::string_view method, const BrowserProgramJSONValue& arguments);

  BrowserServiceConfiguration configuration_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  BrowserConnectionCache cache_;
  BrowserServiceSubsystems subsystems_;
  // The clipboard and paste calls run one at a time under it.
  std::recursive_mutex clipboardOperationLock_;
  bool tornDown_ = false;
};

}  // namespace browser_provider
