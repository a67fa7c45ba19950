#include "browser_provider/broker/broker_operations.hpp"

#include "browser_provider/broker/broker_resource_release.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_protocol/broker_operation_arguments.hpp"

namespace browser_provider {
namespace {

using Result = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
using Answer = std::expected<BrokerResultPayload, BrowserProgramFailure>;
using Resources = BrowserConnectionBrokerClientResources;
using ConnectionLock = std::unique_lock<std::recursive_timed_mutex>;

// The client's holdings on one target, read with its record's lock held by the caller.
class RecordHoldings final : public BrokerClientHoldings {
 public:
  RecordHoldings(const Resources& resources, const BrowserConnectionBrokerTarget& target)
      : resources_(resources), target_(target) {}
  bool holdsDebuggerLease(std::int64_t tabID) const override {
    return resources_.debuggerLeaseCount({target_, tabID}) >= 1;
  }
  bool ownsDebuggerSubscription(std::string_view id) const override {
    return resources_.ownsDebuggerSubscription({target_, std::string(id)});
  }
  bool ownsDownloadSubscription(std::string_view id) const override {
    return resources_.ownsDownloadSubscription({target_, std::string(id)});
  }

 private:
  const Resources& resources_;
  const BrowserConnectionBrokerTarget& target_;
};

// The time-out the request asks for, read before its arguments are tested, so the wait for a busy
// connection keeps to it; the default when it gives none (or none valid: its test refuses it later).
std::chrono::milliseconds requestedWait(const foundation::JsonObject& arguments) {
  const auto timeout = decodeBrokerTimeout(arguments);
  return timeout && *timeout ? **timeout : std::chrono::milliseconds(kBrokerDefaultOperationWait);
}

BrowserProgramJSONValue lifecycleEventJSON(const std::optional<CorvaneZurireviDebuggerLifecycleEvent>& event) {
  if (!event) return foundation::Json(nullptr);
  foundation::JsonObject object{
      {"method", event->method}, {"parameters", event->parameters}, {"hasChildSession", event->hasChildSession}};
  if (event->sourceSessionID) object.emplace("sourceSessionId", *event->sourceSessionID);
  return foundation::Json(std::move(object));
}

template <class Value>
Result answered(std::expected<Value, BrowserProgramFailure> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return BrowserProgramJSONValue(foundation::Json(std::move(*outcome)));
}

Result nullOr(std::expected<void, BrowserProgramFailure> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return BrowserProgramJSONValue(foundation::Json(nullptr));
}

CorvaneZurireviDownloadEventName downloadEventName(BrokerDownloadEvent event) {
  return event == BrokerDownloadEvent::onCreated ? CorvaneZurireviDownloadEventName::created
                                                 : CorvaneZurireviDownloadEventName::changed;
}

// A page's clipboard call reaches the client's virtual clipboard only while the client's record lives.
BrowserClipboardNativeInstallation clipboardInstallation(Resources& resources,
                                                         const ClipboardBindingArguments& binding) {
  std::weak_ptr<Resources> record = resources.weak_from_this();
  const auto ended = [] {
    return BrowserProgramFailure::zurireviResponseInvalid("clipboard.respond", "broker-client-ended");
  };
  return {resources.clipboardSession(), binding.bindingName, binding.tabID, binding.contextID.value_or(0),
          [record, ended]() -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
            if (auto held = record.lock()) return held->clipboard().read();
            return std::unexpected(ended());
          },
          [record, ended](const foundation::Json& items) -> std::expected<void, BrowserProgramFailure> {
            if (auto held = record.lock()) return held->clipboard().write(items);
            return std::unexpected(ended());
          }};
}

}  // namespace

struct BrokerOperations::Call {
  const BrokerRequest& request;
  Resources& resources;
  int clientDescriptor;
  BrowserConnectionBrokerTarget target;
  BrokerHostConnection connection;
  BrokerOperation operation = BrokerOperation::connectionStatus;
  BrokerOperationArguments arguments;
  HostLinkClock::time_point deadline;

  // The connection's lock, waited for until the operation's deadline; `label` names the operation that
  // ran out of time (the request's by default).
  std::expected<ConnectionLock, BrowserProgramFailure> lockConnection(std::string_view label = {}) const {
    ConnectionLock locked(connection->lock(), std::defer_lock);
    if (!locked.try_lock_until(deadline)) {
      return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(
          std::string(label.empty() ? request.operation : label)));
    }
    return locked;
  }
  template <class Arguments>
  const Arguments& as() const {
    return std::get<Arguments>(arguments);
  }
};

BrokerOperations::BrokerOperations(BrokerHostConnectionSet& connections, LeaseForgetting forgetLeaseOfEveryClient,
                                   int diagnostics)
    : connections_(connections),
      forgetLeaseOfEveryClient_(std::move(forgetLeaseOfEveryClient)),
      diagnostics_(diagnostics) {}

Answer BrokerOperations::run(const BrokerRequest& request, Resources& resources, int clientDescriptor) {
  const auto named = brokerOperationFromName(request.operation);
  if (named == BrokerOperation::connectionsList) return connections_.inventory();
  auto target = decodeBrokerRequestTarget(request);
  if (!target) return std::unexpected(std::move(target).error());
  if (named == BrokerOperation::connectionRecord) return connections_.record(**target);
  if (named == BrokerOperation::connectionRevalidate) {
    return BrowserProgramJSONValue(foundation::JsonObject{{"queued", connections_.requestRevalidation(**target)}});
  }
  Call call{request,
            resources,
            clientDescriptor,
            **target,
            nullptr,
            BrokerOperation::connectionStatus,
            NoBrokerArguments{},
            HostLinkClock::now() + requestedWait(request.arguments)};
  auto connection = connections_.resolve(call.target, call.deadline, request.operation);
  if (!connection) return std::unexpected(std::move(connection).error());
  call.connection = std::move(*connection);
  auto operation = resolveBrokerOperation(request.operation);
  if (!operation) return std::unexpected(std::move(operation).error());
  call.operation = *operation;
  {
    const std::lock_guard held(resources.lock());
    auto arguments =
        decodeBrokerOperationArguments(call.operation, request.arguments, RecordHoldings(resources, call.target));
    if (!arguments) return std::unexpected(std::move(arguments).error());
    call.arguments = std::move(*arguments);
  }
  return perform(call);
}

Answer BrokerOperations::perform(Call& call) {
  switch (call.operation) {
    case BrokerOperation::connectionStatus: {
      auto locked = call.lockConnection();
      if (!locked) return std::unexpected(std::move(locked).error());
      return BrowserProgramJSONValue(foundation::JsonObject{{"isLive", call.connection->isAlive()}});
    }
    case BrokerOperation::connectionCall:
      return callConnection(call);
    case BrokerOperation::connectionEventPoll: {
      auto locked = call.lockConnection();
      if (!locked) return std::unexpected(std::move(locked).error());
      return answered(call.connection->pollZurireviEvents(call.deadline));
    }
    case BrokerOperation::connectionInvalidate:
      // The host connection stays; only what this client held on it goes.
      releaseClientResources(call.resources, call.target, connections_, diagnostics_);
      return BrowserProgramJSONValue(foundation::Json(nullptr));
    case BrokerOperation::clipboardRead:
    case BrokerOperation::clipboardWrite:
    case BrokerOperation::clipboardRegister:
    case BrokerOperation::clipboardUnregister:
      return clipboardOperation(call);
    case BrokerOperation::debuggerLeaseAcquire:
    case BrokerOperation::debuggerLeaseRelease:
    case BrokerOperation::debuggerLeaseDiscardGoneTab:
    case BrokerOperation::debuggerFlatSessionsPrepare:
    case BrokerOperation::debuggerFlatSessionsSnapshot:
      return leaseOperation(call);
    default:
      return subscriptionOperation(call);
  }
}

Answer BrokerOperations::callConnection(Call& call) {
  const auto& arguments = call.as<ConnectionCallArguments>();
  const auto progress = toJSON(BrokerProgress{call.request.clientID, call.request.requestID});
  auto locked = call.lockConnection(arguments.apiNamespace + "." + arguments.method);
  if (!locked) return std::unexpected(std::move(locked).error());
  const int client = call.clientDescriptor;
  const ZurireviExchangeOptions options{
      arguments.timeout ? HostLinkDeadline(call.deadline) : std::nullopt,
      // The client learns its call reached the host; a client gone by then hears of nothing more.
      [&progress, client] {
        (void)writeFrame(progress, client, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
      },
      arguments.interruptMethods, arguments.interruptTabID, arguments.preserveConnectionOnResponseSilence};
  const auto contract = arguments.resultContract == BrokerResultContract::required ? ZurireviResultContract::value
                                                                                   : ZurireviResultContract::voidResult;
  auto passed = call.connection->callOperatorPassingResult(arguments.apiNamespace, arguments.method,
                                                           arguments.arguments, contract, options);
  if (!passed) return std::unexpected(std::move(passed).error());
  return std::move(*passed);
}

Result BrokerOperations::clipboardOperation(Call& call) {
  auto& resources = call.resources;
  if (call.operation == BrokerOperation::clipboardRead) return resources.clipboard().read();
  if (call.operation == BrokerOperation::clipboardWrite) {
    return nullOr(resources.clipboard().write(call.as<ClipboardWriteArguments>().items));
  }
  const auto& arguments = call.as<ClipboardBindingArguments>();
  const BrowserConnectionBrokerClipboardBinding binding{call.target, arguments.tabID, arguments.bindingName};
  if (call.operation == BrokerOperation::clipboardRegister) {
    {
      auto locked = call.lockConnection();
      if (!locked) return std::unexpected(std::move(locked).error());
      if (auto installed = call.connection->installClipboardBinding(clipboardInstallation(resources, arguments));
          !installed) {
        return std::unexpected(std::move(installed).error());
      }
    }
    const std::lock_guard held(resources.lock());
    resources.addClipboardBinding(binding);
    return BrowserProgramJSONValue(foundation::Json(nullptr));
  }
  {
    const std::lock_guard held(resources.lock());
    if (!resources.ownsClipboardBinding(binding)) {
      return std::unexpected(brokerProtocolViolation(broker_refusal::clipboardBindingNotOwned));
    }
  }
  {
    auto locked = call.lockConnection();
    if (!locked) return std::unexpected(std::move(locked).error());
    auto removed = call.connection->uninstallClipboardBinding(resources.clipboardSession(), arguments.bindingName,
                                                              arguments.tabID);
    if (!removed) return std::unexpected(std::move(removed).error());
  }
  const std::lock_guard held(resources.lock());
  resources.removeClipboardBinding(binding);
  return BrowserProgramJSONValue(foundation::Json(nullptr));
}

Result BrokerOperations::leaseOperation(Call& call) {
  const auto& arguments = call.as<BrokerTabArguments>();
  const BrowserConnectionBrokerLease lease{call.target, arguments.tabID};
  auto& resources = call.resources;
  if (call.operation == BrokerOperation::debuggerLeaseRelease) {
    {
      // Lowered first, so two requests of one client never both release its last lease.
      const std::lock_guard held(resources.lock());
      if (auto removed = resources.removeDebuggerLease(lease); !removed) return std::unexpected(removed.error());
    }
    auto released = [&]() -> std::expected<void, BrowserProgramFailure> {
      auto locked = call.lockConnection();
      if (!locked) return std::unexpected(std::move(locked).error());
      return call.connection->releaseDebuggerLease(arguments.tabID, call.deadline);
    }();
    if (released) return BrowserProgramJSONValue(foundation::Json(nullptr));
    const std::lock_guard held(resources.lock());
    (void)resources.addDebuggerLease(lease);
    return std::unexpected(std::move(released).error());
  }
  auto locked = call.lockConnection();
  if (!locked) return std::unexpected(std::move(locked).error());
  switch (call.operation) {
    case BrokerOperation::debuggerLeaseAcquire: {
      if (auto acquired = call.connection->acquireDebuggerLease(arguments.tabID, call.deadline); !acquired) {
        return std::unexpected(std::move(acquired).error());
      }
      locked->unlock();
      const std::lock_guard held(resources.lock());
      return nullOr(resources.addDebuggerLease(lease));
    }
    case BrokerOperation::debuggerLeaseDiscardGoneTab: {
      if (auto discarded = call.connection->discardGoneTabLease(arguments.tabID); !discarded) {
        return std::unexpected(std::move(discarded).error());
      }
      locked->unlock();
      forgetLeaseOfEveryClient_(call.target, arguments.tabID);
      return BrowserProgramJSONValue(foundation::Json(nullptr));
    }
    case BrokerOperation::debuggerFlatSessionsPrepare: {
      auto prepared = call.connection->prepareFlatSessionRouting(arguments.tabID, call.deadline);
      if (!prepared) return std::unexpected(std::move(prepared).error());
      locked->unlock();
      const std::lock_guard held(resources.lock());
      resources.addDebuggerSubscription({call.target, *prepared});
      return BrowserProgramJSONValue(foundation::Json(*prepared));
    }
    default: {
      auto snapshot = call.connection->flatSessions().snapshot(arguments.tabID);
      if (!snapshot) return std::unexpected(std::move(snapshot).error());
      return toJSON(*snapshot);
    }
  }
}

Result BrokerOperations::subscriptionOperation(Call& call) {
  auto& resources = call.resources;
  auto locked = call.lockConnection();
  if (!locked) return std::unexpected(std::move(locked).error());
  auto& connection = *call.connection;
  const auto record = [&](auto add) {
    locked->unlock();
    const std::lock_guard held(resources.lock());
    add();
  };
  switch (call.operation) {
    case BrokerOperation::debuggerSubscribe: {
      const auto& arguments = call.as<DebuggerSubscribeArguments>();
      auto id = connection.subscribeDebuggerEvents(arguments.tabID, call.deadline, arguments.eventMethods,
                                                   arguments.dialogInterruptionSource);
      if (!id) return std::unexpected(std::move(id).error());
      record([&] { resources.addDebuggerSubscription({call.target, *id}); });
      return BrowserProgramJSONValue(foundation::Json(*id));
    }
    case BrokerOperation::downloadsSubscribe: {
      auto id = connection.subscribeDownloadEvents(downloadEventName(call.as<DownloadsSubscribeArguments>().event),
                                                   call.deadline);
      if (!id) return std::unexpected(std::move(id).error());
      record([&] { resources.addDownloadSubscription({call.target, *id}); });
      return BrowserProgramJSONValue(foundation::Json(*id));
    }
    case BrokerOperation::debuggerDialogClosedCaptureSet: {
      const auto& arguments = call.as<DialogClosedCaptureArguments>();
      return nullOr(connection.subscriptions().setDialogUserInputCapture(arguments.subscriptionID, arguments.enabled));
    }
    default:
      break;
  }
  const auto& id = call.as<BrokerSubscriptionArguments>().subscriptionID;
  switch (call.operation) {
    case BrokerOperation::debuggerUnsubscribe: {
      if (auto ended = connection.unsubscribeDebuggerEvents(id, call.deadline); !ended)
        return std::unexpected(ended.error());
      record([&] { resources.removeDebuggerSubscription({call.target, id}); });
      return BrowserProgramJSONValue(foundation::Json(nullptr));
    }
    case BrokerOperation::downloadsUnsubscribe: {
      if (auto ended = connection.unsubscribeDownloadEvents(id, call.deadline); !ended)
        return std::unexpected(ended.error());
      record([&] { resources.removeDownloadSubscription({call.target, id}); });
      return BrowserProgramJSONValue(foundation::Json(nullptr));
    }
    case BrokerOperation::debuggerEventWait: {
      auto event = connection.waitForDebuggerEvent(id, call.deadline);
      if (!event) return std::unexpected(std::move(event).error());
      return lifecycleEventJSON(*event);
    }
    case BrokerOperation::debuggerEventDequeue: {
      auto event = connection.subscriptions().dequeueDebugger(id);
      if (!event) return std::unexpected(std::move(event).error());
      return lifecycleEventJSON(*event);
    }
    case BrokerOperation::downloadsEventDequeue: {
      auto event = connection.subscriptions().dequeueDownload(id);
      if (!event) return std::unexpected(std::move(event).error());
      if (!*event) return BrowserProgramJSONValue(foundation::Json(nullptr));
      return BrowserProgramJSONValue(
          foundation::JsonObject{{"name", std::string(wireName((*event)->name))}, {"payload", (*event)->payload}});
    }
    default:
      return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(call.request.operation));
  }
}

}  // namespace browser_provider
