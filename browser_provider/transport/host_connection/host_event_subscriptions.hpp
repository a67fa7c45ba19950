#pragma once
// The debugger and downloads event subscriptions of one host connection: what each holds, the routing
// and shape rules of the events the host forwards, and their bounded buffers. It reads no socket and has
// no lock: its connection reads the frames and guards it with its own lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "browser_provider/page_session/flat_sessions/debugger_flat_session_registry.hpp"
#include "browser_provider/transport/broker_protocol/broker_event_values.hpp"
#include "browser_provider/transport/host_link/debugger_event_header.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

using DebuggerEventMethods = std::set<std::string, std::less<>>;

struct CorvaneZurireviDebuggerEventSubscription {
  std::int64_t tabID = 0;
  std::string eventName;  // "onEvent" or "onDetach"
  DebuggerEventMethods eventMethods;
  bool dialogInterruptionSource = false;
  bool captureDialogClosedUserInput = false;
  std::deque<CorvaneZurireviDebuggerLifecycleEvent> bufferedEvents;
};

struct CorvaneZurireviDownloadEventSubscription {
  CorvaneZurireviDownloadEventName event = CorvaneZurireviDownloadEventName::created;
  std::deque<CorvaneZurireviDownloadEvent> bufferedEvents;
};

// Buffer bounds. A full buffer drops the newest event: the subscriber misses it, while the connection and
// every other subscription on it go on.
inline constexpr std::size_t kMaximumBufferedDebuggerEvents = 64;
inline constexpr std::size_t kMaximumBufferedConsoleEvents = 500;
inline constexpr std::size_t kMaximumBufferedDownloadEvents = 256;
// Unanswered subscribe requests and orphaned subscriptions remembered; the oldest go first.
inline constexpr std::size_t kMaximumOrphanedSubscriptions = 64;

// The method set a subscription will buffer: `requested`, or the default lifecycle set. Checked before anything is
// sent to the host, so a refused set never leaves a host-side subscription without a local entry:
// workerProtocolViolation ("debugger event method set invalid") for an empty set or one that is not
// made of bounded identifiers.
std::expected<DebuggerEventMethods, BrowserProgramFailure> debuggerEventMethodSet(
    const std::optional<DebuggerEventMethods>& requested);

// Why an event was refused, and whether the host broke the protocol (its connection must close) or a
// local rule refused it (the connection goes on).
struct HostEventRefusal {
  BrowserProgramFailure failure;
  bool closesConnection = true;
};

class HostEventSubscriptions {
 public:
  using DebuggerSubscriptions = std::map<std::string, CorvaneZurireviDebuggerEventSubscription, std::less<>>;
  using DownloadSubscriptions = std::map<std::string, CorvaneZurireviDownloadEventSubscription, std::less<>>;

  // A subscription answered by the host; false when the id is already in use (nothing changes).
  bool recordDebugger(std::string subscriptionID, CorvaneZurireviDebuggerEventSubscription subscription);
  bool recordDownload(std::string subscriptionID, CorvaneZurireviDownloadEventName event);
  bool removeDebugger(std::string_view subscriptionID);
  bool removeDownload(std::string_view subscriptionID);
  // The socket closed: no subscription survives it.
  void reset();

  const CorvaneZurireviDebuggerEventSubscription* debugger(std::string_view subscriptionID) const;
  CorvaneZurireviDebuggerEventSubscription* debugger(std::string_view subscriptionID);
  const CorvaneZurireviDownloadEventSubscription* download(std::string_view subscriptionID) const;
  std::size_t debuggerCount() const { return debugger_.size(); }
  std::size_t downloadCount() const { return downloads_.size(); }

  // A subscribe request whose exchange failed after it was written: its answer may still come, naming a
  // subscription the host keeps sending events for.
  void noteUnansweredSubscribe(std::string requestID);
  // A message read from the host: an "api:subscribed" answer to such a request makes its subscription an
  // orphan, whose events are dropped instead of being taken for a broken host.
  void noteLateSubscribeAnswer(const foundation::JsonObject& message);

  // Whether dialog-closed events keep what the user typed. Switched off, the events already buffered lose it
  // too (and count as from a child session when they name one). zurireviResponseInvalid
  // ("debugger.onEvent.dialog-user-input-capture", "subscription-not-active") for an id not subscribed.
  std::expected<void, BrowserProgramFailure> setDialogUserInputCapture(std::string_view subscriptionID, bool capture);

  // An "api:event" of namespace "debugger": onDetach ends the tab's root attachment in `registry` and leaves
  // one "Debugger.detached" event in the buffer; onEvent is applied to `registry` and buffered when its
  // method is subscribed. Events for another tab than the subscription's are dropped.
  std::expected<void, HostEventRefusal> routeDebuggerEvent(const foundation::JsonObject& message,
                                                           DebuggerFlatSessionRegistry& registry);
  // An "api:event" of namespace "downloads".
  std::expected<void, HostEventRefusal> routeDownloadsEvent(const foundation::JsonObject& message);

  // The oldest buffered event, removed; zurireviResponseInvalid ("debugger.onEvent.dequeue" or
  // "downloads.event.dequeue", "subscription-not-active") for an id not subscribed.
  std::expected<std::optional<CorvaneZurireviDebuggerLifecycleEvent>, BrowserProgramFailure> dequeueDebugger(
      std::string_view subscriptionID, std::string_view operation = "debugger.onEvent.dequeue");
  std::expected<std::optional<CorvaneZurireviDownloadEvent>, BrowserProgramFailure> dequeueDownload(
      std::string_view subscriptionID);

 private:
  std::expected<void, HostEventRefusal> routeDetach(const foundation::JsonObject& message,
                                                    CorvaneZurireviDebuggerEventSubscription& subscription,
                                                    DebuggerFlatSessionRegistry& registry);
  std::expected<void, HostEventRefusal> routeOnEvent(const foundation::JsonObject& message,
                                                     CorvaneZurireviDebuggerEventSubscription& subscription,
                                                     DebuggerFlatSessionRegistry& registry);

  bool isOrphan(const foundation::JsonObject& message) const;

  DebuggerSubscriptions debugger_;
  DownloadSubscriptions downloads_;
  std::set<std::string, std::less<>> unansweredSubscribes_;
  std::set<std::string, std::less<>> orphans_;
};

}  // namespace browser_provider
