#include "browser_provider/page_operations/navigation/page_event_subscription.hpp"

#include <chrono>
#include <exception>

namespace browser_provider {

std::expected<std::string, BrowserProgramFailure> subscribePageEvents(CorvaneZurireviDebuggerPageSession& session) {
  return session.connection().subscribeDebuggerEvents(session.target().tabID, session.deadline());
}

std::expected<std::optional<PageDebuggerEvent>, BrowserProgramFailure> nextPageEvent(
    CorvaneZurireviDebuggerPageSession& session, const std::string& subscriptionID) {
  auto event = session.connection().waitForDebuggerEvent(subscriptionID, session.deadline());
  if (!event) return std::unexpected(std::move(event.error()));
  if (!*event) return std::optional<PageDebuggerEvent>();
  const std::string* method = (*event)->findString("method");
  const foundation::Json* parameters = (*event)->find("params");
  PageDebuggerEvent decoded{method != nullptr ? *method : std::string(), {}};
  if (parameters != nullptr && parameters->ifObject() != nullptr) decoded.parameters = *parameters->ifObject();
  return std::optional<PageDebuggerEvent>(std::move(decoded));
}

std::optional<BrowserProgramFailure> endPageEventSubscription(CorvaneZurireviDebuggerPageSession& session,
                                                              const std::string& subscriptionID,
                                                              std::string_view unexpectedEvidence) {
  try {
    auto ended = session.connection().unsubscribeDebuggerEvents(subscriptionID, session.cleanupDeadline());
    if (!ended) return std::move(ended.error());
    return std::nullopt;
  } catch (const std::exception&) {
    return BrowserProgramFailure::pageNavigationObservationInvalid(std::string(unexpectedEvidence));
  }
}

}  // namespace browser_provider
