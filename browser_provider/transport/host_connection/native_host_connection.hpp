#pragma once
// The broker's one connection to a native host: the only place operator messages are written to the host
// and its answers read back. Every exchange routes the events, page clipboard calls and late answers that
// arrive before its own answer; leases attach the debugger to a tab with focus emulation; a tab's flat
// sessions are prepared here; subscriptions buffer events for waits, polls and dequeues; and, while no
// one else reads the socket, the idle pump reads it.
//
// Callers hold lock() around every operation (it is recursive; operations that need it take it again;
// it is timed, so a caller waiting behind another's long exchange gives up at its own deadline),
// but never while releasing the last reference: the destructor joins the pump, which takes the lock.
// A closed connection never reopens: the broker replaces it.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "browser_provider/page_session/clipboard/browser_clipboard_response_ledger.hpp"
#include "browser_provider/page_session/clipboard_installation/browser_clipboard_installations.hpp"
#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"
#include "browser_provider/transport/host_connection/host_event_subscriptions.hpp"
#include "browser_provider/transport/host_connection/zurirevi_request_sequence.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "browser_provider/transport/host_link/host_channel.hpp"
#include "browser_provider/values/json/browser_program_json_outline.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace browser_provider {

using HostConnectionResult = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;
using HostConnectionStep = std::expected<void, BrowserProgramFailure>;

// What an exchange may be interrupted by, and how it waits.
struct ZurireviExchangeOptions {
  HostLinkDeadline deadline;
  // Called once the whole request was written.
  std::function<void()> onRequestWritten;
  // Dialog events of these methods on `interruptTabID`, from a subscription marked as a dialog
  // interruption source, end the exchange with browserCommandInterrupted.
  DebuggerEventMethods interruptMethods;
  std::optional<std::int64_t> interruptTabID;
  // A silence until the deadline gives up the request id and keeps the socket.
  bool preserveConnectionOnResponseSilence = false;
};

// A failed frame read as a provider failure: text that is not JSON fails the envelope check of `operation`.
BrowserProgramFailure programFailureOfRead(BrowserProgramFrameReadFailure failure, std::string_view operation);

class CorvaneZurireviNativeHostConnection {
 public:
  // Connects to the checked socket path, requires the peer to be our signed host running as the record's
  // process, greets it and arms the socket's 10-second time-outs. Nothing stays open on failure.
  static std::expected<std::shared_ptr<CorvaneZurireviNativeHostConnection>, BrowserProgramFailure> open(
      const CorvaneZurireviBrowserDiscoveryRecord& record, std::string runtimeGeneration,
      const std::string& clientInstanceID, const HostLinkDeadline& deadline,
      const wayfern::ExecutableIdentityCheck& identityCheck);
  ~CorvaneZurireviNativeHostConnection();
  CorvaneZurireviNativeHostConnection(const CorvaneZurireviNativeHostConnection&) = delete;
  CorvaneZurireviNativeHostConnection& operator=(const CorvaneZurireviNativeHostConnection&) = delete;

  std::recursive_timed_mutex& lock() { return connectionLock_; }
  const CorvaneZurireviBrowserDiscoveryRecord& record() const { return record_; }
  const std::string& bridgeSessionID() const { return bridgeSessionID_; }
  bool isAlive() const;
  void closeSocket();

  std::string nextRequestID() { return requestSequence_.next(); }
  // One operator message, `message` carrying `requestID`, and its correlated answer.
  HostConnectionResult exchangeZurireviMessage(const foundation::JsonObject& message, const std::string& requestID,
                                               std::string_view operation, const ZurireviExchangeOptions& options);
  // An answer decoded as its message, or an "api:result" kept as its frame's text with the place of its
  // "result" member, checked but not decoded.
  using ZurireviAnswer = std::variant<BrowserProgramJSONValue, BrowserProgramJSONText>;
  // The inner message of a host frame, or the socket closed with "bridge-envelope-invalid".
  // Takes the frame: its message is moved out.
  HostConnectionResult validateZurireviEnvelope(BrowserProgramJSONValue frame, std::string_view operation);
  // The same check of an outlined frame: its message's text and members, or the socket closed the same way.
  struct OutlinedMessage {
    std::string_view text;
    BrowserProgramJSONOutline members;
  };
  std::expected<OutlinedMessage, BrowserProgramFailure> validateZurireviEnvelope(const BrowserProgramJSONOutline& frame,
                                                                                 std::string_view operation);

  // A debugger API call (namespace "debugger"); `contract` says whether it answers a value.
  HostConnectionResult callDebugger(std::string_view method, foundation::JsonArray arguments,
                                    const HostLinkDeadline& deadline, ZurireviResultContract contract);
  // Any operator call, as a broker client asks for it: refused unsent when the connection is dead or a
  // debugger command names a session the registry does not route; else the exchange with `options`
  // and the answer checked against `contract`.
  HostConnectionResult callOperator(std::string_view apiNamespace, std::string_view method,
                                    foundation::JsonArray arguments, ZurireviResultContract contract,
                                    const ZurireviExchangeOptions& options);
  // The same call for a hop that passes the result on: its text as the host wrote it, checked by the
  // decoder's rules but not decoded ("null" for a void call).
  std::expected<BrowserProgramJSONText, BrowserProgramFailure> callOperatorPassingResult(
      std::string_view apiNamespace, std::string_view method, foundation::JsonArray arguments,
      ZurireviResultContract contract, const ZurireviExchangeOptions& options);

  HostConnectionStep acquireDebuggerLease(std::int64_t tabID, const HostLinkDeadline& deadline);
  HostConnectionStep releaseDebuggerLease(std::int64_t tabID, const HostLinkDeadline& deadline);
  HostConnectionStep discardGoneTabLease(std::int64_t tabID);
  std::int64_t debuggerLeaseCount(std::int64_t tabID) const;
  // The id of the tab's flat-session event subscription.
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessionRouting(std::int64_t tabID,
                                                                               const HostLinkDeadline& deadline);
  const DebuggerFlatSessionRegistry& flatSessions() const { return flatSessionRegistry_; }

  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(
      std::int64_t tabID, const HostLinkDeadline& deadline, const std::optional<DebuggerEventMethods>& eventMethods,
      bool dialogInterruptionSource, std::string_view eventName = "onEvent");
  HostConnectionStep unsubscribeDebuggerEvents(const std::string& subscriptionID, const HostLinkDeadline& deadline);
  std::expected<std::string, BrowserProgramFailure> subscribeDownloadEvents(CorvaneZurireviDownloadEventName event,
                                                                             const HostLinkDeadline& deadline);
  HostConnectionStep unsubscribeDownloadEvents(const std::string& subscriptionID, const HostLinkDeadline& deadline);
  HostEventSubscriptions& subscriptions() { return subscriptions_; }

  // Every "api:event" read from the socket goes through here.
  HostConnectionStep handleZurireviEvent(const foundation::JsonObject& message);
  // The oldest buffered event, waiting for one until `deadline`; nothing when none came.
  std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, HostLinkClock::time_point deadline);
  // Whether an event was read and handled before `deadline`.
  std::expected<bool, BrowserProgramFailure> pollZurireviEvents(HostLinkClock::time_point deadline);

  // Page clipboard bindings (installation under lock(); uninstall and client end take it).
  HostConnectionStep installClipboardBinding(BrowserClipboardNativeInstallation installation);
  HostConnectionStep uninstallClipboardBinding(std::string_view bridgeSession, std::string_view bindingName,
                                               std::int64_t tabID);
  std::vector<BrowserClipboardResponseLedger::Entry> removeClipboardBindingsOfEndedClient(
      std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID);
  const BrowserClipboardInstallations& clipboardInstallations() const { return clipboardInstallations_; }
  const BrowserClipboardResponseLedger& clipboardResponses() const { return clipboardResponses_; }

  // Starts the thread that reads the socket while no one else does, once; it stops when the socket
  // closes, a step fails or the connection ends.
  void startIdleEventPump();
  bool idlePumpRunning() const;

 private:
  struct OperatorAnswer {
    std::string operation;
    std::string requestID;
    ZurireviAnswer answer;
  };
  // The call's exchange, or its refusal unsent.
  std::expected<OperatorAnswer, BrowserProgramFailure> exchangeOperatorCall(std::string_view apiNamespace,
                                                                            std::string_view method,
                                                                            foundation::JsonArray arguments,
                                                                            const ZurireviExchangeOptions& options,
                                                                            bool passResult);
  std::expected<ZurireviAnswer, BrowserProgramFailure> exchange(const foundation::JsonObject& message,
                                                                const std::string& requestID,
                                                                std::string_view operation,
                                                                const ZurireviExchangeOptions& options,
                                                                bool passResult);
  // The next frame's message; with `passResult`, the answer to `requestID` goes to `passed` as its text.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> awaitOperatorMessage(
      const std::string& requestID, std::string_view operation, const HostLinkDeadline& deadline, bool polling,
      bool passResult, std::optional<ZurireviAnswer>& passed);

  // The channel is set by open() once the link is authenticated.
  CorvaneZurireviNativeHostConnection(CorvaneZurireviBrowserDiscoveryRecord record, std::string runtimeGeneration);
  void resetSocketState();
  HostConnectionStep writeOperatorMessage(const foundation::JsonObject& message, const std::string& requestID,
                                          std::string_view operation);
  // One frame read by a reader that is not an exchange: handled, and whether it was an event.
  std::expected<bool, BrowserProgramFailure> handleUncorrelatedFrame(const BrowserProgramJSONValue& frame,
                                                                     std::string_view operation);
  std::expected<bool, BrowserProgramFailure> serveClipboardBindingEvent(const foundation::JsonObject& message);
  std::expected<bool, BrowserProgramFailure> confirmClipboardAnswerDelivery(const foundation::JsonObject& message);
  // A binding whose page misbehaved goes with its pending answers, their ids given up. False when that
  // closed the socket (more ids than the link keeps).
  bool dropClipboardBinding(const BrowserClipboardResponseLedger::Scope& scope);
  bool expireOverdueClipboardAnswers();
  std::expected<std::string, BrowserProgramFailure> subscribe(std::string_view ns, std::string_view event,
                                                              std::string_view operation, const HostLinkDeadline& deadline);
  HostConnectionStep unsubscribe(const std::string& subscriptionID, std::string_view operation,
                                 const HostLinkDeadline& deadline);
  HostConnectionStep unsubscribeFlatSessionDetach(std::int64_t tabID, const HostLinkDeadline& deadline);
  HostConnectionStep cleanUpFailedPreparation(const BrowserProgramFailure& primary,
                                              const std::optional<std::string>& eventSubscription,
                                              const std::optional<std::string>& createdDetachSubscription,
                                              std::int64_t tabID);
  // One step of the idle pump under the lock: false once it must end.
  bool pumpStep();
  void runIdleEventPump();

  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::string bridgeSessionID_;
  std::string runtimeGeneration_;
  std::unique_ptr<CorvaneZurireviHostChannel> channel_;
  HostEventSubscriptions subscriptions_;
  std::map<std::int64_t, std::int64_t> debuggerLeaseCounts_;
  DebuggerFlatSessionRegistry flatSessionRegistry_;
  std::map<std::int64_t, std::string> flatSessionDetachSubscriptions_;
  BrowserClipboardInstallations clipboardInstallations_;
  BrowserClipboardResponseLedger clipboardResponses_;
  std::optional<HostLinkClock::time_point> clipboardExchangeDeadline_;
  CorvaneZurireviRequestSequence requestSequence_;
  mutable std::recursive_timed_mutex connectionLock_;
  // Written to stop the pump; the pump waits on it beside the socket.
  foundation::UniqueDescriptor pumpStop_;
  std::optional<std::jthread> idlePumpThread_;
};

}  // namespace browser_provider
