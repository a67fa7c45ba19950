#include "app/computer_use/program_native/computer_program_element_requests.hpp"

#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"

namespace wayfern {

namespace {

// The alias resolved for the scope and window, or the answer that refuses the call.
std::expected<ComputerElementReferenceDescriptor, ComputerProgramNativeResult> resolvedAlias(
    ComputerProgramNativeRouter& router, const std::string& alias, const ComputerToolCallScope& scope, std::uint32_t windowID) {
  auto* aliases = router.parts().aliases;
  if (aliases == nullptr) return std::unexpected(ComputerProgramNativeResult::failure("unavailable"));
  auto descriptor = aliases->resolve(alias, scope, windowID);
  if (!descriptor) return std::unexpected(ComputerProgramNativeResult::failureWithValue(descriptor.error().jsonValue()));
  return std::move(*descriptor);
}

// A default click: delivered as the element's own activation when it declares one.
bool isDefaultClick(const ComputerPointerRequest& request) {
  if (request.delivery == ComputerPointerDelivery::foregroundOnly || request.actions.empty()) return false;
  const auto& action = request.actions.front();
  return action.kind == ComputerPointerAction::Case::click && action.button == ComputerPointerButton::left && action.count == 1;
}

// The activation the element declares; the failure answers the click before any input.
boost::asio::awaitable<std::expected<std::optional<ComputerPointerElementActivation>, ComputerProgramNativeResult>>
lookUpActivation(ComputerProgramNativeRouter& router, const ComputerPointerRequest& request,
                 const ComputerPointerElementTarget& target) {
  const auto* pointer = router.parts().pointer;
  if (pointer == nullptr) co_return std::unexpected(ComputerProgramNativeResult::failure("unavailable"));
  auto looking = router.parts().blocking.run([pointer, &target] { return pointer->elementActivation(target, {}); });
  auto found = co_await std::move(looking);
  if (found) co_return *found;
  ComputerPointerFailure failure;
  failure.windowID = request.windowID;
  failure.deliveryPolicy = request.delivery;
  failure.operation = ComputerPointerOperation::click;
  failure.reason = std::move(found).error();
  co_return std::unexpected(ComputerProgramNativeResult::failureWithValue(failure.jsonValue()));
}

// The click as the routing's "accessibility" batch of one action on the element; a failed activation
// is the answer, never retried with the pointer.
boost::asio::awaitable<ComputerProgramNativeResult> activate(ComputerProgramNativeRouter& router, std::uint32_t windowID,
                                                             const std::string& alias,
                                                             ComputerPointerElementActivation activation,
                                                             const ComputerProgramNativeCallContext& context) {
  const auto action = std::string(foundation::caseName(activation));
  foundation::Json arguments = foundation::JsonObject{
      {"windowId", windowID},
      {"actions", foundation::JsonArray{foundation::JsonObject{{"elementId", alias}, {"operation", "performAction"}, {"action", action}}}},
      {"interActionDelayMs", 0}};
  auto activating = router.routeNativeMethod("accessibility", std::move(arguments), context);
  auto result = co_await std::move(activating);
  if (auto* value = result.value.ifObject()) {
    (*value)["executionMethod"] = activation == ComputerPointerElementActivation::pick ? "accessibilityPick" : "accessibilityPress";
  }
  co_return result;
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> scrollComputerProgramElement(ComputerProgramElementScrollRequest request,
                                                                                 const ComputerProgramNativeCallContext& context,
                                                                                 ComputerProgramNativeRouter& router) {
  auto descriptor = resolvedAlias(router, request.alias, context.scope, request.windowID);
  if (!descriptor) co_return descriptor.error();
  ComputerPointerAction scroll;
  scroll.kind = ComputerPointerAction::Case::scroll;
  scroll.elementTarget = ComputerPointerElementTarget{request.alias, std::move(*descriptor)};
  ComputerPointerRequest pointerRequest;
  pointerRequest.windowID = request.windowID;
  pointerRequest.delivery = ComputerPointerDelivery::backgroundOnly;
  pointerRequest.actions = {std::move(scroll)};
  pointerRequest.elementScroll = ComputerPointerElementScroll{request.direction, request.pages};
  auto delivering = router.deliverPointerRequest(std::move(pointerRequest), context);
  co_return co_await std::move(delivering);
}

boost::asio::awaitable<ComputerProgramNativeResult> clickComputerProgramElement(ComputerProgramElementClickRequest request,
                                                                                const ComputerProgramNativeCallContext& context,
                                                                                ComputerProgramNativeRouter& router) {
  auto descriptor = resolvedAlias(router, request.alias, context.scope, request.windowID);
  if (!descriptor) co_return descriptor.error();
  // The pointer request of one click at the element (its point is the element's centre, found again).
  ComputerPointerAction click;
  click.kind = ComputerPointerAction::Case::click;
  click.point = ComputerPointerPoint{0, 0};
  click.button = request.button;
  click.count = request.count;
  click.elementTarget = ComputerPointerElementTarget{request.alias, std::move(*descriptor)};
  ComputerPointerRequest aimed;
  aimed.windowID = request.windowID;
  aimed.delivery = request.delivery;
  aimed.actions = {std::move(click)};
  const auto& target = aimed.actions.front().elementTarget;
  if (isDefaultClick(aimed)) {
    auto looking = lookUpActivation(router, aimed, *target);
    const auto activation = co_await std::move(looking);
    if (!activation) co_return activation.error();
    if (*activation) {
      auto activating = activate(router, aimed.windowID, request.alias, **activation, context);
      co_return co_await std::move(activating);
    }
  }
  auto delivering = router.deliverPointerRequest(std::move(aimed), context);
  auto result = co_await std::move(delivering);
  if (result.success) {
    if (auto* value = result.value.ifObject()) (*value)["executionMethod"] = "pointer";
  }
  co_return result;
}

}  // namespace wayfern
