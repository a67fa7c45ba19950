#include "browser_provider/locator/click/mouse_click_dispatch.hpp"

#include "browser_provider/values/failure/step_failure.hpp"

#include <array>
#include <exception>
#include <set>
#include <span>
#include <string>
#include <string_view>


namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

struct MouseEvent {
  std::string_view type;
  int buttons;
  int clickCount;
};

constexpr std::array<MouseEvent, 3> kSingleClick{{
    {"mouseMoved", 0, 1},
    {"mousePressed", 1, 1},
    {"mouseReleased", 0, 1},
}};
constexpr std::array<MouseEvent, 5> kDoubleClick{{
    {"mouseMoved", 0, 0},
    {"mousePressed", 1, 1},
    {"mouseReleased", 0, 1},
    {"mousePressed", 1, 2},
    {"mouseReleased", 0, 2},
}};

// A page that opens a dialog in its handler holds the event's answer until the dialog closes.
const std::set<std::string> kDialogInterrupt{"Page.javascriptDialogOpening"};

std::expected<void, Failure> sendEvent(CorvaneZurireviDebuggerPageSession& session, const MouseEvent& event,
                                       BrowserPageClickPoint point) {
  const foundation::JsonObject parameters{
      {"type", std::string(event.type)},
      {"x", point.x},
      {"y", point.y},
      {"button", "left"},
      {"buttons", event.buttons},
      {"clickCount", event.clickCount},
      {"modifiers", 0},
  };
  auto answer = session.sendCommand("Input.dispatchMouseEvent", parameters, std::nullopt, kDialogInterrupt);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(
        Failure::zurireviResponseInvalid("Input.dispatchMouseEvent", std::string(event.type) + " response invalid"));
  }
  return {};
}

}  // namespace

std::expected<void, Failure> dispatchMouseClick(CorvaneZurireviDebuggerPageSession& session,
                                                const ApprovedClickCall& call, int clickCount,
                                                const ClickBeforeEventCheck& beforeEvent,
                                                BrowserPageClickPoint point) {
  const std::span<const MouseEvent> events =
      clickCount == 1 ? std::span<const MouseEvent>(kSingleClick) : std::span<const MouseEvent>(kDoubleClick);
  for (const auto& event : events) {
    const auto unknownOutcome = [&](std::string reason) {
      return Failure::outcomeUnknownAfterDispatch(call.method, call.operationDigest, std::move(reason), call.target);
    };
    std::expected<void, Failure> sent;
    try {
      if (event.type != "mouseReleased" && beforeEvent) sent = beforeEvent();
      if (sent) sent = sendEvent(session, event, point);
    } catch (const std::exception&) {
      return std::unexpected(unknownOutcome(std::string(event.type) + ": unexpected input dispatch failure"));
    }
    if (!sent) {
      return std::unexpected(
          replaceStepFailure(sent.error(), unknownOutcome(std::string(event.type) + ": " + sent.error().code())));
    }
  }
  return {};
}

}  // namespace browser_provider
