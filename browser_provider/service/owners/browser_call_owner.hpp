#pragma once
// The subsystems the browser service hands its calls to. The service decodes what it owns (targets,
// connections, inventory, navigation bindings) and routes every other method to the one owner of its
// operation; each owner sees the call with exactly what its row of the routing table passes.
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

struct BrowserProgramActionApprovalRequest;
struct BrowserProgramFileResolutionRequest;
struct BrowserProgramResolvedUploadFile;
class BrowserProgramInvocationContext;
class BrowserDeferredWaits;

// Who executes a routed method: the page subsystems and the later operations of the service itself.
FOUNDATION_NAMED_ENUM(BrowserCallOwnerName, pageActionDispatch, locatorEngine, pageOperations, pageSnapshots,
                      accessibility, connectionTargeting, dialogs, developerLogs, domElements, textTyping, setChecked,
                      newTab, closeTab, sessionGroupStorage, sessionGroups, history)

// The cached connection of a target, as every operation on a browser instance obtains it.
class BrowserConnectionAcquiring {
 public:
  virtual ~BrowserConnectionAcquiring() = default;
  virtual std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure>
  acquireCachedConnection(const BrowserConnectionBrokerTarget& target) = 0;
  // The client every connection speaks through, for the extension calls of an operation.
  virtual CorvaneZurireviBrowserConnectionBrokerClient& brokerClient() = 0;
};

// One routed call. Each pointer is null where the routing table does not pass the value (or the call
// came without it); `connection` is set only where the service acquired it before handing over.
struct BrowserOwnedCall {
  std::string_view method;
  const BrowserProgramJSONValue& arguments;
  BrowserProgramInvocationContext* invocation = nullptr;
  const BrowserProgramActionApprovalRequest* approvedAction = nullptr;
  const BrowserProgramFileResolutionRequest* fileResolution = nullptr;
  const std::vector<BrowserProgramResolvedUploadFile>* selectedFiles = nullptr;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  BrowserConnectionAcquiring& connections;
  // The service's pending waits, for an action a wait of the same program call observes (a media download).
  BrowserDeferredWaits* deferredWaits = nullptr;
};

class BrowserCallOwner {
 public:
  virtual ~BrowserCallOwner() = default;

  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) = 0;

  // The approval request of a page-changing method this owner prepares.
  virtual std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) = 0;

  // The file-pick request of an upload; none for an owner without uploads.
  virtual std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
  prepareFileResolution(std::string_view method, const BrowserProgramJSONValue& arguments,
                        std::string_view programSubcallID, BrowserProgramInvocationContext& invocation,
                        BrowserConnectionAcquiring& connections);

  // Runs before either routing operation; a failure refuses the call (the dialog guard).
  virtual std::expected<void, BrowserProgramFailure> guardCall(std::string_view method,
                                                               const BrowserProgramJSONValue& arguments);

  // Keeps only the per-target state of the targets still listed (reconciliation of the cache).
  virtual void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed);

  // Drops what the owner kept for one program run once it has ended (`invocationID` names the run).
  virtual void invocationEnded(std::string_view invocationID);

  // Drops what the owner keeps for a tab its close proved gone.
  virtual void forgetClosedTab(const BrowserPageTarget& target);

  // Releases what the owner holds in the browser (leases, subscriptions, page bridges); teardown.
  virtual void tearDown();
};

// The owner of a subsystem this build does not have: every call and approval it is asked for fails
// with browserMethodUnavailable naming the method, so nothing is reported done that was not.
class UnbuiltBrowserCallOwner final : public BrowserCallOwner {
 public:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
  std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure> prepareFileResolution(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
