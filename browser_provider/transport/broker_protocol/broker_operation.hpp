#pragma once
// The operations a broker request names, and the tests of a request's target that come before the
// operation name is looked at: a request naming no known operation is first a request on a target, so
// a target the broker does not hold is refused as such before the name is.
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

enum class BrokerOperation {
  connectionsList,
  connectionRecord,
  connectionRevalidate,
  connectionStatus,
  connectionCall,
  connectionInvalidate,
  connectionEventPoll,
  clipboardRead,
  clipboardWrite,
  clipboardRegister,
  clipboardUnregister,
  debuggerSubscribe,
  debuggerUnsubscribe,
  debuggerEventWait,
  debuggerEventDequeue,
  debuggerDialogClosedCaptureSet,
  debuggerFlatSessionsPrepare,
  debuggerFlatSessionsSnapshot,
  debuggerLeaseAcquire,
  debuggerLeaseRelease,
  debuggerLeaseDiscardGoneTab,
  downloadsSubscribe,
  downloadsUnsubscribe,
  downloadsEventDequeue,
};

// Every operation, in the order above.
std::span<const BrokerOperation> allBrokerOperations();

// "connections.list", "debugger.lease.acquire" and so on: the name a request carries.
std::string_view brokerOperationName(BrokerOperation operation);
std::optional<BrokerOperation> brokerOperationFromName(std::string_view name);

// The target of a request, as the request's operation name wants it: none for connections.list (its
// target is not read); for connection.record an object of exactly the two identifiers and empty
// arguments, for connection.revalidate empty arguments (`invalidArguments` otherwise); then, for every
// name, known or not, the target's identifiers ("broker target invalid").
std::expected<std::optional<BrowserConnectionBrokerTarget>, BrowserProgramFailure> decodeBrokerRequestTarget(
    const BrokerRequest& request);

// The operation a name names, asked once the target was found held and live: a name no operation has
// fails with `browserMethodUnavailable` carrying the name.
std::expected<BrokerOperation, BrowserProgramFailure> resolveBrokerOperation(std::string_view name);

}  // namespace browser_provider
