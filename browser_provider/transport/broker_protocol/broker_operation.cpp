#include "browser_provider/transport/broker_protocol/broker_operation.hpp"

#include <array>
#include <utility>

namespace browser_provider {

namespace {

constexpr std::array<std::pair<BrokerOperation, std::string_view>, 24> kOperationNames{{
    {BrokerOperation::connectionsList, "connections.list"},
    {BrokerOperation::connectionRecord, "connection.record"},
    {BrokerOperation::connectionRevalidate, "connection.revalidate"},
    {BrokerOperation::connectionStatus, "connection.status"},
    {BrokerOperation::connectionCall, "connection.call"},
    {BrokerOperation::connectionInvalidate, "connection.invalidate"},
    {BrokerOperation::connectionEventPoll, "connection.event.poll"},
    {BrokerOperation::clipboardRead, "clipboard.read"},
    {BrokerOperation::clipboardWrite, "clipboard.write"},
    {BrokerOperation::clipboardRegister, "clipboard.register"},
    {BrokerOperation::clipboardUnregister, "clipboard.unregister"},
    {BrokerOperation::debuggerSubscribe, "debugger.subscribe"},
    {BrokerOperation::debuggerUnsubscribe, "debugger.unsubscribe"},
    {BrokerOperation::debuggerEventWait, "debugger.event.wait"},
    {BrokerOperation::debuggerEventDequeue, "debugger.event.dequeue"},
    {BrokerOperation::debuggerDialogClosedCaptureSet, "debugger.dialogClosedCapture.set"},
    {BrokerOperation::debuggerFlatSessionsPrepare, "debugger.flatSessions.prepare"},
    {BrokerOperation::debuggerFlatSessionsSnapshot, "debugger.flatSessions.snapshot"},
    {BrokerOperation::debuggerLeaseAcquire, "debugger.lease.acquire"},
    {BrokerOperation::debuggerLeaseRelease, "debugger.lease.release"},
    {BrokerOperation::debuggerLeaseDiscardGoneTab, "debugger.lease.discardGoneTab"},
    {BrokerOperation::downloadsSubscribe, "downloads.subscribe"},
    {BrokerOperation::downloadsUnsubscribe, "downloads.unsubscribe"},
    {BrokerOperation::downloadsEventDequeue, "downloads.event.dequeue"},
}};

// The names are looked up by the operation's value: each row must sit at its operation's place.
static_assert([] {
  for (std::size_t index = 0; index < kOperationNames.size(); ++index) {
    if (static_cast<std::size_t>(kOperationNames[index].first) != index) return false;
  }
  return true;
}());

constexpr std::array<BrokerOperation, kOperationNames.size()> kOperations = [] {
  std::array<BrokerOperation, kOperationNames.size()> operations{};
  for (std::size_t index = 0; index < operations.size(); ++index) operations[index] = kOperationNames[index].first;
  return operations;
}();

bool isExactRecordTarget(const foundation::Json* target) {
  const foundation::JsonObject* object = target != nullptr ? target->ifObject() : nullptr;
  return object != nullptr && object->size() == 2 && object->contains("browserInstanceId") &&
         object->contains("connectionId");
}

}  // namespace

std::span<const BrokerOperation> allBrokerOperations() { return kOperations; }

std::string_view brokerOperationName(BrokerOperation operation) {
  return kOperationNames[static_cast<std::size_t>(operation)].second;
}

std::optional<BrokerOperation> brokerOperationFromName(std::string_view name) {
  for (const auto& [operation, operationName] : kOperationNames) {
    if (operationName == name) return operation;
  }
  return std::nullopt;
}

std::expected<std::optional<BrowserConnectionBrokerTarget>, BrowserProgramFailure> decodeBrokerRequestTarget(
    const BrokerRequest& request) {
  const foundation::Json* target = request.target ? &*request.target : nullptr;
  const auto operation = brokerOperationFromName(request.operation);
  if (operation == BrokerOperation::connectionsList) return std::nullopt;
  if (operation == BrokerOperation::connectionRecord && (!isExactRecordTarget(target) || !request.arguments.empty())) {
    return std::unexpected(BrowserProgramFailure::invalidArguments());
  }
  if (operation == BrokerOperation::connectionRevalidate && !request.arguments.empty()) {
    return std::unexpected(BrowserProgramFailure::invalidArguments());
  }
  auto decoded = decodeBrokerTarget(target);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  return std::move(*decoded);
}

std::expected<BrokerOperation, BrowserProgramFailure> resolveBrokerOperation(std::string_view name) {
  const auto operation = brokerOperationFromName(name);
  if (!operation) return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(name)));
  return *operation;
}

}  // namespace browser_provider
