#include "app/computer_use/pointer_input/xtest_pointer_executor.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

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
  Delivery(platform::XcbConnection& connection, const ComputerPointerRequest& request)
      : connection_(connection), request_(request) {}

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
  // A round trip: the server has handled every event before it answers. Nothing is selected on this
  // connection, so what it read meanwhile are the errors of unanswered requests: dropped, not kept.
  bool synchronised() const {
    const bool answered = roundTrip(connection_);
    while (connection_.nextEvent()) {
    }
    return answered;
  }

  static bool roundTrip(platform::XcbConnection& connection) {
    const auto deadline = std::chrono::steady_clock::now() + MacOSComputerXTestPointerExecutor::kServerDeadline;
    return connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()), deadline).has_value();
  }

 private:
  void submit(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(connection_.raw(), type, detail, XCB_CURRENT_TIME,
                        type == XCB_MOTION_NOTIFY ? connection_.root() : XCB_NONE, x, y, 0);
    ++events_;
  }

  platform::XcbConnection& connection_;
  const ComputerPointerRequest& request_;
  std::int64_t events_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<MacOSComputerXTestPointerExecutor>, std::string> MacOSComputerXTestPointerExecutor::open(
    const std::string& displayName, Parts parts) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) {
    return std::unexpected("cannot connect to the X display " + displayName + " (" + connection.error().describe() +
                           "): check DISPLAY and XAUTHORITY");
  }
  // XCB asks the server about an extension, without a limit, the first time one of its requests is
  // sent; asked ahead, the answer is in once a bounded round trip is.
  auto& opened = **connection;
  xcb_prefetch_extension_data(opened.raw(), &xcb_test_id);
  if (!Delivery::roundTrip(opened)) return std::unexpected("the X display " + displayName + " did not answer in time");
  const auto* extension = xcb_get_extension_data(opened.raw(), &xcb_test_id);
  const auto deadline = std::chrono::steady_clock::now() + kServerDeadline;
  if (extension == nullptr || extension->present == 0 ||
      !opened.reply<xcb_test_get_version_reply_t>(xcb_test_get_version(opened.raw(), 2, 2), deadline)) {
    return std::unexpected("the X display " + displayName + " offers no XTest extension, which pointer input needs");
  }
  return std::unique_ptr<MacOSComputerXTestPointerExecutor>(
      new MacOSComputerXTestPointerExecutor(std::move(*connection), parts));
}

MacOSComputerXTestPointerExecutor::MacOSComputerXTestPointerExecutor(std::unique_ptr<platform::XcbConnection> connection,
                                                                     Parts parts)
    : connection_(std::move(connection)), parts_(parts) {}

MacOSComputerXTestPointerExecutor::~MacOSComputerXTestPointerExecutor() = default;

std::expected<void, ComputerPointerFailure> MacOSComputerXTestPointerExecutor::execute(
    const ComputerPointerRequest& request, const std::stop_token& cancellation) const {
  const std::lock_guard lock(delivering_);
  Delivery delivery(*connection_, request);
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
