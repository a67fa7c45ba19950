#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {

namespace {

using Reason = ComputerPointerRoutingFailure::Case;
using Failed = std::unexpected<ComputerPointerFailure>;

struct ScreenPoint {
  double x = 0;
  double y = 0;
};

std::uint8_t buttonNumber(ComputerPointerButton button) {
  switch (button) {
    case ComputerPointerButton::left: return 1;
    case ComputerPointerButton::middle: return 2;
    case ComputerPointerButton::right: return 3;
  }
  return 1;
}

bool contains(const platform::DesktopRect& rectangle, ScreenPoint point) {
  return point.x >= rectangle.x && point.y >= rectangle.y && point.x < rectangle.x + rectangle.width &&
         point.y < rectangle.y + rectangle.height;
}

ComputerQuartzGlobalBounds globalBounds(const platform::DesktopRect& rectangle) {
  return {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

// One delivery of a request: the failure it would report at the current action, and the events so far.
class Delivery {
 public:
  Delivery(xcb_connection_t* connection, const ComputerPointerRequest& request) : connection_(connection), request_(request) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  }

  ComputerPointerFailure failure(std::size_t index, ComputerPointerRoutingFailure reason) const {
    ComputerPointerFailure failed;
    failed.failedIndex = static_cast<std::int64_t>(index);
    failed.eventsSubmitted = events_;
    failed.windowID = request_.windowID;
    failed.deliveryPolicy = request_.delivery;
    failed.attemptedDelivery = ComputerPointerResolvedDelivery::foreground;
    failed.operation = index < request_.actions.size() ? request_.actions[index].operation() : ComputerPointerOperation::click;
    failed.reason = std::move(reason);
    return failed;
  }

  void move(ScreenPoint point) {
    submit(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(std::lround(point.x)),
           static_cast<std::int16_t>(std::lround(point.y)));
  }
  void click(std::uint8_t button, std::int64_t count) {
    for (std::int64_t press = 0; press < count; ++press) {
      submit(XCB_BUTTON_PRESS, button, 0, 0);
      submit(XCB_BUTTON_RELEASE, button, 0, 0);
    }
  }
  // A round trip: the server has handled every event before it answers.
  bool synchronised() const {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    std::free(reply);
    return reply != nullptr && xcb_connection_has_error(connection_) == 0;
  }

 private:
  void submit(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, x, y,
                        0);
    ++events_;
  }

  xcb_connection_t* connection_;
  const ComputerPointerRequest& request_;
  xcb_window_t root_ = XCB_NONE;
  std::int64_t events_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<MacOSComputerXTestPointerExecutor>, std::string> MacOSComputerXTestPointerExecutor::open(
    const std::string& displayName, Parts parts) {
  auto* connection = xcb_connect(displayName.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::unexpected("cannot connect to the X display " + displayName + ": check DISPLAY and XAUTHORITY");
  }
  auto* version = xcb_test_get_version_reply(connection, xcb_test_get_version(connection, 2, 2), nullptr);
  if (version == nullptr) {
    xcb_disconnect(connection);
    return std::unexpected("the X display " + displayName + " offers no XTest extension, which pointer input needs");
  }
  std::free(version);
  return std::unique_ptr<MacOSComputerXTestPointerExecutor>(new MacOSComputerXTestPointerExecutor(connection, parts));
}

MacOSComputerXTestPointerExecutor::~MacOSComputerXTestPointerExecutor() { xcb_disconnect(connection_); }

std::expected<void, ComputerPointerFailure> MacOSComputerXTestPointerExecutor::execute(
    const ComputerPointerRequest& request, const std::stop_token& cancellation) const {
  Delivery delivery(connection_, request);
  const auto records = parts_.windows.copyWindowRecords(request.windowID);
  if (!records || records->empty()) return Failed(delivery.failure(0, ComputerPointerRoutingFailure(Reason::windowUnavailable)));
  const auto* boundsRecord = records->front().find(platform::window_record_key::bounds);
  const auto window = boundsRecord != nullptr ? platform::rectFromBoundsRecord(*boundsRecord) : std::nullopt;
  if (!window) return Failed(delivery.failure(0, ComputerPointerRoutingFailure(Reason::windowBoundsInvalid)));

  for (std::size_t index = 0; index < request.actions.size(); ++index) {
    const auto& action = request.actions[index];
    if (cancellation.stop_requested()) return Failed(delivery.failure(index, ComputerPointerRoutingFailure(Reason::cancelled)));
    if (action.kind != ComputerPointerAction::Case::click && action.kind != ComputerPointerAction::Case::move) {
      return Failed(delivery.failure(index, ComputerPointerRoutingFailure(Reason::eventCreationFailed)));
    }
    ScreenPoint point{window->x + action.point.x, window->y + action.point.y};
    if (action.elementTarget) {
      const auto& target = *action.elementTarget;
      const auto resolved = parts_.references.resolve(target.descriptor, target.reference, true, cancellation);
      if (!resolved) {
        ComputerPointerRoutingFailure reason(Reason::elementReference);
        reason.elementReference = resolved.error();
        return Failed(delivery.failure(index, std::move(reason)));
      }
      const auto* element =
          resolved->retainedIdentity ? MacOSComputerNativeElementIdentity::elementOf(*resolved->retainedIdentity) : nullptr;
      MacOSComputerAccessibilityReader reader;
      reader.client = &parts_.client;
      reader.clock = &parts_.clock;
      reader.windowID = request.windowID;
      reader.deadline = parts_.clock.now() + MacOSComputerElementReferenceResolver::kElementReadBudget;
      reader.cancellation = cancellation;
      const auto frame = element != nullptr ? reader.readFrame(*element) : InspectResult<std::optional<platform::DesktopRect>>{};
      if (!frame || !*frame) return Failed(delivery.failure(index, ComputerPointerRoutingFailure(Reason::elementBoundsUnavailable)));
      point = {(*frame)->x + (*frame)->width / 2, (*frame)->y + (*frame)->height / 2};
      if (!contains(*window, point)) {
        ComputerPointerRoutingFailure reason(Reason::elementPointOutsideWindow);
        reason.elementBounds = globalBounds(**frame);
        reason.windowBounds = globalBounds(*window);
        return Failed(delivery.failure(index, std::move(reason)));
      }
    } else if (!contains(*window, point)) {
      return Failed(delivery.failure(index, ComputerPointerRoutingFailure(Reason::pointOutsideWindow)));
    }
    delivery.move(point);
    if (action.kind == ComputerPointerAction::Case::click) delivery.click(buttonNumber(action.button), action.count);
  }
  if (!delivery.synchronised()) {
    return Failed(delivery.failure(request.actions.empty() ? 0 : request.actions.size() - 1, ComputerPointerRoutingFailure(Reason::eventCreationFailed)));
  }
  return {};
}

}  // namespace wayfern
