#pragma once
// The tab's DevTools events as a document-replacing operation observes them: one subscription opened in
// the operation's page session, its events read one at a time within the session's deadline, and its end
// settled with the body's outcome so an unsubscribe failure never hides what the body did.
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// One event of the subscription: its method and its parameters (empty when it had none, or no object).
struct PageDebuggerEvent {
  std::string method;
  foundation::JsonObject parameters;
};

// The stage a cleanup context names when ending the subscription failed after the body failed.
inline constexpr std::string_view kEventUnsubscribeStage = "debuggerEventUnsubscribe";

// "debugger.subscribe" for the session's tab, under the session's deadline; the subscription's id.
std::expected<std::string, BrowserProgramFailure> subscribePageEvents(CorvaneZurireviDebuggerPageSession& session);

// The next event, or none when the deadline comes first.
std::expected<std::optional<PageDebuggerEvent>, BrowserProgramFailure> nextPageEvent(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID);

// Ends the subscription within two seconds of now. Its failure; any foreign error becomes
// pageNavigationObservationInvalid with `unexpectedEvidence`.
std::optional<BrowserProgramFailure> endPageEventSubscription(CorvaneZurireviDebuggerPageSession& session,
                                                              const std::string& subscriptionID,
                                                              std::string_view unexpectedEvidence);

// The body's outcome once the subscription ended: a failed unsubscribe after a completed body is the
// failure; after a failed body it rides in a cleanup context around the body's failure.
template <class T>
std::expected<T, BrowserProgramFailure> settlePageEventSubscription(std::expected<T, BrowserProgramFailure> body,
                                                                    std::optional<BrowserProgramFailure> unsubscribe) {
  if (!unsubscribe) return body;
  if (body) return std::unexpected(std::move(*unsubscribe));
  return std::unexpected(BrowserProgramFailure::withCleanupFailure(std::move(body.error()),
                                                                   std::string(kEventUnsubscribeStage),
                                                                   std::move(*unsubscribe)));
}

// `body` run with a subscription opened for it (a failure to open it is the outcome at once), then the
// subscription ended and settled whatever the body did. A foreign error of the body becomes
// pageNavigationObservationInvalid `unexpectedBody`, one of the ending `unexpectedCleanup`.
template <class Body>
auto withPageEventSubscription(CorvaneZurireviDebuggerPageSession& session, std::string_view unexpectedBody,
                               std::string_view unexpectedCleanup, Body&& body)
    -> std::invoke_result_t<Body&, const std::string&> {
  using Outcome = std::invoke_result_t<Body&, const std::string&>;
  auto subscription = subscribePageEvents(session);
  if (!subscription) return std::unexpected(std::move(subscription.error()));
  Outcome outcome =
      std::unexpected(BrowserProgramFailure::pageNavigationObservationInvalid(std::string(unexpectedBody)));
  try {
    outcome = body(*subscription);
  } catch (const std::exception&) {
    // The outcome keeps the foreign error's translation.
  }
  return settlePageEventSubscription(std::move(outcome),
                                     endPageEventSubscription(session, *subscription, unexpectedCleanup));
}

}  // namespace browser_provider
