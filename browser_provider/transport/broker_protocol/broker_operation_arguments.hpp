#pragma once
// The "arguments" of each broker operation as a value, their decoding in the order the broker tests
// them, and the encoding a client sends. Every refusal is answered in a response: the worker-protocol
// violation whose text names the rule, or, for what the client does not hold, the invalid-operator-
// response failure naming the area ("broker-client-lease-not-active", "subscription-not-owned").
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/transport/broker_protocol/broker_operation.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

namespace broker_refusal {
inline constexpr std::string_view connectionCallInvalid = "broker connection call invalid";
inline constexpr std::string_view resultContractInvalid = "broker result contract invalid";
inline constexpr std::string_view downloadEventInvalid = "broker download event invalid";
inline constexpr std::string_view dialogCaptureFlagInvalid = "broker dialog capture flag invalid";
inline constexpr std::string_view clipboardReadFieldsInvalid = "clipboard.read fields invalid";
inline constexpr std::string_view clipboardWriteFieldsInvalid = "clipboard.write fields invalid";
inline constexpr std::string_view clipboardBindingFieldsInvalid = "clipboard binding fields invalid";
// Said by the broker, which knows the client's bindings, for clipboard.unregister.
inline constexpr std::string_view clipboardBindingNotOwned = "clipboard binding not owned";
}  // namespace broker_refusal

// What the decoding asks of the broker about the requesting client on the request's target.
class BrokerClientHoldings {
 public:
  virtual ~BrokerClientHoldings() = default;
  virtual bool holdsDebuggerLease(std::int64_t tabID) const = 0;
  // Subscriptions the client opened through debugger.subscribe or debugger.flatSessions.prepare.
  virtual bool ownsDebuggerSubscription(std::string_view subscriptionID) const = 0;
  virtual bool ownsDownloadSubscription(std::string_view subscriptionID) const = 0;
};

// Operations whose arguments are not read, or must be empty.
struct NoBrokerArguments {
  friend bool operator==(const NoBrokerArguments&, const NoBrokerArguments&) = default;
};

// connection.event.poll.
struct BrokerTimeoutArguments {
  std::chrono::milliseconds timeout;
  friend bool operator==(const BrokerTimeoutArguments&, const BrokerTimeoutArguments&) = default;
};

// "required" makes the operator's result mandatory; "void" accepts only none and answers null.
enum class BrokerResultContract { required, voidResult };
std::string_view wireForm(BrokerResultContract contract);

struct ConnectionCallArguments {
  std::string apiNamespace;
  std::string method;
  foundation::JsonArray arguments;
  BrokerResultContract resultContract = BrokerResultContract::required;
  BrokerStringSet interruptMethods;
  // As given, or for a debugger.sendCommand without one the "tabId" of its debugger target.
  std::optional<std::int64_t> interruptTabID;
  // None: the call's default deadline.
  std::optional<std::chrono::milliseconds> timeout;
  bool preserveConnectionOnResponseSilence = false;
  friend bool operator==(const ConnectionCallArguments&, const ConnectionCallArguments&) = default;

  bool isDebuggerSendCommand() const { return apiNamespace == "debugger" && method == "sendCommand"; }
  // The debugger target of a debugger.sendCommand, which the connection's flat-session registry must
  // authorize before anything goes to the host.
  const foundation::Json* debuggerTarget() const;
};

struct ClipboardWriteArguments {
  // Validated by the client's virtual clipboard.
  BrowserProgramJSONValue items;
  friend bool operator==(const ClipboardWriteArguments&, const ClipboardWriteArguments&) = default;
};

// clipboard.register and clipboard.unregister.
struct ClipboardBindingArguments {
  std::string bindingName;
  std::int64_t tabID = 0;
  // clipboard.register only: the one execution context of the tab whose calls are answered.
  std::optional<std::int64_t> contextID;
  friend bool operator==(const ClipboardBindingArguments&, const ClipboardBindingArguments&) = default;
};

struct DebuggerSubscribeArguments {
  std::int64_t tabID = 0;
  // None: the subscription's default methods.
  std::optional<BrokerStringSet> eventMethods;
  bool dialogInterruptionSource = false;
  std::chrono::milliseconds timeout;
  friend bool operator==(const DebuggerSubscribeArguments&, const DebuggerSubscribeArguments&) = default;
};

// The operations on one of the client's subscriptions; the time-out where the operation has one.
struct BrokerSubscriptionArguments {
  std::string subscriptionID;
  std::optional<std::chrono::milliseconds> timeout;
  friend bool operator==(const BrokerSubscriptionArguments&, const BrokerSubscriptionArguments&) = default;
};

struct DialogClosedCaptureArguments {
  std::string subscriptionID;
  bool enabled = false;
  friend bool operator==(const DialogClosedCaptureArguments&, const DialogClosedCaptureArguments&) = default;
};

// The operations on one tab: flat sessions and leases; the time-out where the operation has one.
struct BrokerTabArguments {
  std::int64_t tabID = 0;
  std::optional<std::chrono::milliseconds> timeout;
  friend bool operator==(const BrokerTabArguments&, const BrokerTabArguments&) = default;
};

FOUNDATION_NAMED_ENUM(BrokerDownloadEvent, onCreated, onChanged)

struct DownloadsSubscribeArguments {
  BrokerDownloadEvent event = BrokerDownloadEvent::onCreated;
  std::chrono::milliseconds timeout;
  friend bool operator==(const DownloadsSubscribeArguments&, const DownloadsSubscribeArguments&) = default;
};

using BrokerOperationArguments =
    std::variant<NoBrokerArguments, BrokerTimeoutArguments, ConnectionCallArguments, ClipboardWriteArguments,
                 ClipboardBindingArguments, DebuggerSubscribeArguments, BrokerSubscriptionArguments,
                 DialogClosedCaptureArguments, BrokerTabArguments, DownloadsSubscribeArguments>;

// The arguments of `operation` (whose target was already found), tested in the protocol's order.
std::expected<BrokerOperationArguments, BrowserProgramFailure> decodeBrokerOperationArguments(
    BrokerOperation operation, const foundation::JsonObject& arguments, const BrokerClientHoldings& holdings);

// The "arguments" object a client sends for `arguments`.
foundation::JsonObject brokerArgumentsJSON(const BrokerOperationArguments& arguments);

}  // namespace browser_provider
