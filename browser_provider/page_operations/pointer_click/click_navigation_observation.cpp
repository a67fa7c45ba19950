#include "browser_provider/page_operations/pointer_click/click_navigation_observation.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using TimePoint = foundation::Clock::TimePoint;

struct SubscribedEvent {
  std::string method;
  foundation::Json parameters;
};

// The subscription's next event before `end`; none once `end` has passed.
std::expected<std::optional<SubscribedEvent>, Failure> nextEvent(PageSessionConnection& connection,
                                                                 const foundation::Clock& clock,
                                                                 const std::string& subscriptionID, TimePoint end) {
  if (clock.now() >= end) return std::nullopt;
  auto event = connection.waitForDebuggerEvent(subscriptionID, end);
  if (!event) return std::unexpected(std::move(event.error()));
  if (!*event) return std::nullopt;
  const auto* method = (*event)->findString("method");
  const auto* parameters = (*event)->find("params");
  return SubscribedEvent{method != nullptr ? *method : std::string(),
                         parameters != nullptr ? *parameters : foundation::Json(foundation::JsonObject{})};
}

NavigationObservation observed(std::string kind, bool completed, std::optional<std::string> trigger) {
  return {std::move(kind), completed, std::move(trigger)};
}

}  // namespace

foundation::Json NavigationObservation::jsonValue() const {
  return foundation::JsonObject{{"kind", kind},
                                {"completionObserved", completionObserved},
                                {"triggeringEvent", triggeringEvent ? foundation::Json(*triggeringEvent) : nullptr}};
}

bool isMainFrameNavigationStart(std::string_view method, const foundation::Json& parameters,
                                std::string_view mainFrameID) {
  if (method == "Page.frameStartedLoading") {
    const auto* frameID = parameters.findString("frameId");
    return frameID != nullptr && *frameID == mainFrameID;
  }
  if (method == "Page.frameNavigated") {
    const auto* frame = parameters.find("frame");
    const auto* frameID = frame != nullptr && frame->ifObject() != nullptr ? frame->findString("id") : nullptr;
    return frameID != nullptr && *frameID == mainFrameID;
  }
  return false;
}

std::expected<NavigationObservation, Failure> observeNavigationAfterClick(PageSessionConnection& connection,
                                                                          const foundation::Clock& clock,
                                                                          const std::string& subscriptionID,
                                                                          std::string_view mainFrameID) {
  std::optional<std::string> start;
  const auto startEnd = clock.now() + kClickNavigationStartWindow;
  while (!start) {
    auto event = nextEvent(connection, clock, subscriptionID, startEnd);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return observed("none", true, std::nullopt);
    if ((*event)->method == "Page.navigatedWithinDocument") return observed("sameDocument", true, (*event)->method);
    if (isMainFrameNavigationStart((*event)->method, (*event)->parameters, mainFrameID)) start = (*event)->method;
  }
  const auto completionEnd = clock.now() + kClickNavigationCompletionWindow;
  while (true) {
    auto event = nextEvent(connection, clock, subscriptionID, completionEnd);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return observed("newDocument", false, start);
    const auto& method = (*event)->method;
    if (method == "Page.navigatedWithinDocument") return observed("sameDocument", true, method);
    if (method == "Page.domContentEventFired" || method == "Page.loadEventFired") {
      return observed("newDocument", true, method);
    }
  }
}

}  // namespace browser_provider
