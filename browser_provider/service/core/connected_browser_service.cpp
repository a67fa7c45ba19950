#include "browser_provider/service/core/connected_browser_service.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/inventory/browser_inventory.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/service/unbuilt_browser_service.hpp"
#include "browser_provider/service/waits/observed_deferred_waits.hpp"

namespace browser_provider {
namespace {

using Op = BrowserServiceOperation;
using Owner = BrowserCallOwnerName;

// The owners whose objects live in the browser, released first and in this order at teardown: the
// page clipboard bridges, the dialog observers, the developer-log observers.
constexpr Owner kTeardownOrder[] = {Owner::pageActionDispatch, Owner::dialogs, Owner::developerLogs};

BrowserProgramFailure routingViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

BrowserConnectionBrokerTarget connectionOf(const BrowserPageTarget& target) {
  return {target.browserInstanceID, target.connectionID};
}

std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> makeBroker(
    const BrowserServiceConfiguration& configuration) {
  return std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(configuration.broker);
}

}  // namespace

ConnectedBrowserService::ConnectedBrowserService(BrowserServiceConfiguration configuration,
                                                 BrowserServiceSubsystems subsystems)
    : configuration_(std::move(configuration)),
      broker_(makeBroker(configuration_)),
      cache_(broker_, configuration_.signingTeamIdentifier),
      subsystems_(std::move(subsystems)) {
  for (const auto& [name, factory] : subsystems_.ownerFactories) {
    if (!subsystems_.owners[name]) subsystems_.owners[name] = factory(BrowserServiceResources{broker_, cache_});
  }
  for (const Owner name : foundation::allCases<Owner>()) {
    if (!subsystems_.owners[name]) subsystems_.owners[name] = std::make_shared<UnbuiltBrowserCallOwner>();
  }
  if (!subsystems_.deferredWaits) subsystems_.deferredWaits = std::make_shared<ObservedDeferredWaits>(broker_);
  if (!subsystems_.historyReading) subsystems_.historyReading = std::make_shared<UnbuiltBrowserPageHistoryReading>();
  if (!subsystems_.connectionPreparation) subsystems_.connectionPreparation = std::make_shared<UnbuiltBrowserService>();
  // The development file choosers and the revision stores keep only listed targets before the cache is
  // pruned; the dialog observers' sweep then sees the pruned cache.
  cache_.setTargetPruning(
      [this](const std::vector<BrowserConnectionBrokerTarget>& listed) {
        for (const Owner name : {Owner::pageActionDispatch, Owner::accessibility, Owner::pageSnapshots}) {
          owner(name).keepListedTargets(listed);
        }
      },
      [this](const std::vector<BrowserConnectionBrokerTarget>& listed) {
        owner(Owner::dialogs).keepListedTargets(listed);
      });
}

ConnectedBrowserService::~ConnectedBrowserService() { tearDown(); }

void ConnectedBrowserService::tearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  for (const Owner name : kTeardownOrder) owner(name).tearDown();
  for (const auto& [name, each] : subsystems_.owners) {
    if (std::ranges::find(kTeardownOrder, name) == std::end(kTeardownOrder)) each->tearDown();
  }
  subsystems_.deferredWaits->tearDown();
  {
    const std::lock_guard held(broker_->lock());
    broker_->disconnect();
  }
  cache_.clear();
}

BrowserCallOwner& ConnectedBrowserService::owner(BrowserCallOwnerName name) { return *subsystems_.owners.at(name); }

std::expected<void, BrowserProgramFailure> ConnectedBrowserService::guard(std::string_view method,
                                                                          const BrowserProgramJSONValue& arguments) {
  return owner(Owner::dialogs).guardCall(method, arguments);
}

std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
ConnectedBrowserService::prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments,
                                           std::string_view requestID, BrowserProgramInvocationContext& context) {
  return subsystems_.connectionPreparation->prepareConnection(method, arguments, requestID, context);
}

std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> ConnectedBrowserService::observeSetupConnection(
    const BrowserProgramConnectionSetupRequest& request, std::string_view method,
    const BrowserProgramJSONValue& observationArguments, BrowserProgramInvocationContext& context,
    std::vector<BrowserProgramJSONValue>& observedConnections) {
  return subsystems_.connectionPreparation->observeSetupConnection(request, method, observationArguments, context,
                                                                   observedConnections);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ConnectedBrowserService::resolveSourceTarget(
    BrowserProgramInvocationContext& context, bool repairGuidance,
    const BrowserProgramConnectionSetupRequest* setupRequest) {
  return subsystems_.connectionPreparation->resolveSourceTarget(context, repairGuidance, setupRequest);
}

BrowserProgramJSONValue ConnectedBrowserService::connectionWaitResult(
    const BrowserProgramConnectionSetupRequest& request, const BrowserSetupConnectionNotObserved& outcome,
    const std::vector<BrowserProgramJSONValue>& observedConnections,
    const BrowserProgramJSONValue& resolvedSourceTarget) {
  return subsystems_.connectionPreparation->connectionWaitResult(request, outcome, observedConnections,
                                                                 resolvedSourceTarget);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
ConnectedBrowserService::makeApprovalRequest(std::string_view method, const BrowserProgramJSONValue& arguments,
                                             std::string_view requestID, BrowserProgramInvocationContext& context) {
  if (auto guarded = guard(method, arguments); !guarded) return std::unexpected(std::move(guarded.error()));
  const BrowserApprovalRow* row = findApprovalRow(method);
  if (row == nullptr) return std::nullopt;
  switch (row->operation) {
    case Op::navigate: {
      auto navigation = decodeNavigateArguments(arguments);
      if (!navigation) return std::unexpected(std::move(navigation.error()));
      auto request =
          BrowserProgramActionApprovalRequest::makeNavigate(navigation->target, navigation->url, arguments, requestID);
      if (!request) return std::unexpected(std::move(request.error()));
      return std::move(*request);
    }
    case Op::historyBack:
    case Op::historyForward:
      return prepareHistoryMoveApproval(row->operation == Op::historyForward, arguments, requestID);
    default:
      return owner(row->owner).prepareApproval(method, arguments, requestID, context, cache_);
  }
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
ConnectedBrowserService::prepareHistoryMoveApproval(bool forward, const BrowserProgramJSONValue& arguments,
                                                    std::string_view programSubcallID) {
  auto target = decodeHistoryMoveArguments(arguments, forward);
  if (!target) return std::unexpected(std::move(target.error()));
  auto connection = cache_.acquireCachedConnection(connectionOf(*target));
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto transition = subsystems_.historyReading->readPageHistoryTransition(*connection, *target, forward);
  if (!transition) return std::unexpected(std::move(transition.error()));
  auto request =
      BrowserProgramActionApprovalRequest::makeHistoryMove(*target, forward, *transition, arguments, programSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return std::move(*request);
}

std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure>
ConnectedBrowserService::makeFileResolutionRequest(std::string_view method, const BrowserProgramJSONValue& arguments,
                                                   std::string_view requestID,
                                                   BrowserProgramInvocationContext& context) {
  // The development upload route always asks the user too, whatever the environment says.
  if (method != "browser.fileChooser.setFiles" && method != "browser.fileChooser.setDevelopmentFiles") {
    return std::nullopt;
  }
  return owner(Owner::pageActionDispatch).prepareFileResolution(method, arguments, requestID, context, cache_);
}

std::expected<std::optional<ConnectedBrowserService::Deadline>, BrowserProgramFailure>
ConnectedBrowserService::deferBrowserCall(std::string_view method, const BrowserProgramJSONValue& arguments,
                                          std::string_view requestID, BrowserProgramInvocationContext& context) {
  if (!isDeferredWaitMethod(method)) return std::nullopt;
  auto deadline = subsystems_.deferredWaits->registerDeferredWait(method, arguments, requestID, context, cache_);
  if (!deadline) return std::unexpected(std::move(deadline.error()));
  return *deadline;
}

std::vector<BrowserProgramDeferredBrowserCompletion> ConnectedBrowserService::takeDeferredCompletions(
    std::string_view invocationID) {
  return subsystems_.deferredWaits->collectDeferredCompletions(invocationID);
}

void ConnectedBrowserService::extendInvocationWaiters(std::string_view invocationID,
                                                      std::chrono::duration<double> interval) {
  subsystems_.deferredWaits->extendDeferredWaitDeadlines(invocationID, interval);
}

std::optional<BrowserProgramFailure> ConnectedBrowserService::finishInvocation(std::string_view invocationID) {
  for (const auto& [name, owner] : subsystems_.owners) {
    if (owner) owner->invocationEnded(invocationID);
  }
  return subsystems_.deferredWaits->cancelDeferredWaits(invocationID);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ConnectedBrowserService::executeCall(
    std::string_view method, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
    const BrowserProgramActionApprovalRequest* approval, const BrowserProgramFileResolutionRequest* fileResolution,
    const std::vector<BrowserProgramResolvedUploadFile>* acceptedFiles) {
  if (auto guarded = guard(method, arguments); !guarded) return std::unexpected(std::move(guarded.error()));
  const BrowserExecutionRow* row = findExecutionRow(method);
  if (row == nullptr) return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
  if (row->operation != Op::routedToOwner) return executeOwnOperation(*row, arguments, context, approval);
  const BrowserOwnedCall call{method,
                              arguments,
                              row->passesInvocation ? &context : nullptr,
                              row->passesApproval ? approval : nullptr,
                              row->passesFiles ? fileResolution : nullptr,
                              row->passesFiles ? acceptedFiles : nullptr,
                              nullptr,
                              cache_,
                              subsystems_.deferredWaits.get()};
  if (!row->underClipboardLock) return owner(row->owner).execute(call);
  const std::lock_guard held(clipboardOperationLock_);
  return owner(row->owner).execute(call);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ConnectedBrowserService::executeOwnOperation(
    const BrowserExecutionRow& row, const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
    const BrowserProgramActionApprovalRequest* approval) {
  const auto requireEmpty = [&](std::string_view message) -> std::expected<void, BrowserProgramFailure> {
    if (isEmptyArgumentObject(arguments)) return {};
    return std::unexpected(routingViolation(std::string(message)));
  };
  switch (row.operation) {
    case Op::connectionInspect:
      if (auto empty = requireEmpty("inspect arguments must be empty"); !empty) return std::unexpected(empty.error());
      return resolveSourceTarget(context, true, nullptr);
    case Op::targetPreference:
      if (auto empty = requireEmpty("targetPreference.get arguments must be empty"); !empty) {
        return std::unexpected(empty.error());
      }
      return resolveSourceTarget(context, false, nullptr);
    case Op::instancesList:
      if (auto empty = requireEmpty("instances.list arguments must be empty"); !empty) {
        return std::unexpected(empty.error());
      }
      return listBrowserInstances(cache_);
    case Op::windowsList:
      return listBrowserWindows(cache_, arguments);
    case Op::tabsList:
      return listBrowserTabs(cache_, arguments);
    case Op::navigate:
      return executeNavigate(arguments, context, approval);
    case Op::historyBack:
    case Op::historyForward:
      return executeHistoryMove(row.method, row.operation == Op::historyForward, arguments, context, approval);
    case Op::routedToOwner:
      break;
  }
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(row.method)));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ConnectedBrowserService::executeNavigate(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& context,
    const BrowserProgramActionApprovalRequest* approval) {
  auto navigation = decodeNavigateArguments(arguments);
  if (!navigation) return std::unexpected(std::move(navigation.error()));
  auto rebuilt = BrowserProgramActionApprovalRequest::makeNavigate(
      navigation->target, navigation->url, arguments, approval != nullptr ? approval->programSubcallID : "");
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (approval == nullptr || !(*approval == *rebuilt)) {
    return std::unexpected(routingViolation("page.navigate approval binding invalid"));
  }
  auto connection = cache_.acquireCachedConnection(connectionOf(navigation->target));
  if (!connection) return std::unexpected(std::move(connection.error()));
  return owner(Owner::pageOperations)
      .execute(BrowserOwnedCall{"browser.page.navigate", arguments, &context, &*rebuilt, nullptr, nullptr,
                                std::move(*connection), cache_});
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> ConnectedBrowserService::executeHistoryMove(
    std::string_view method, bool forward, const BrowserProgramJSONValue& arguments,
    BrowserProgramInvocationContext& context, const BrowserProgramActionApprovalRequest* approval) {
  auto target = decodeHistoryMoveArguments(arguments, forward);
  if (!target) return std::unexpected(std::move(target.error()));
  const BrowserPageHistoryTransition* transition = approval != nullptr ? approval->historyTransition() : nullptr;
  if (transition == nullptr)
    return std::unexpected(routingViolation(std::string(method) + " approval history binding missing"));
  auto rebuilt = BrowserProgramActionApprovalRequest::makeHistoryMove(*target, forward, *transition, arguments,
                                                                      approval->programSubcallID);
  if (!rebuilt || !(*approval == *rebuilt)) {
    return std::unexpected(routingViolation(std::string(method) + " approval binding invalid"));
  }
  auto connection = cache_.acquireCachedConnection(connectionOf(*target));
  if (!connection) return std::unexpected(std::move(connection.error()));
  return owner(Owner::pageOperations)
      .execute(
          BrowserOwnedCall{method, arguments, &context, &*rebuilt, nullptr, nullptr, std::move(*connection), cache_});
}

}  // namespace browser_provider
