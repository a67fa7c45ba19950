#include "app/computer_use/program_native/computer_program_element_requests.hpp"

#include <cmath>
#include <limits>

#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"

namespace wayfern {

namespace {

std::optional<std::uint32_t> elementRequestWindow(const VadedJSONValue* value) {
  if (value == nullptr || value->ifInteger() == nullptr || *value->ifInteger() < 1 ||
      *value->ifInteger() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value->ifInteger());
}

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
                                                             const ComputerToolCallScope& scope) {
  const auto action = std::string(foundation::caseName(activation));
  VadedJSONValue arguments = VadedJSONObject{
      {"windowId", windowID},
      {"actions", VadedJSONArray{VadedJSONObject{{"elementId", alias}, {"operation", "performAction"}, {"action", action}}}},
      {"interActionDelayMs", 0}};
  auto activating = router.routeNativeMethod("accessibility", std::move(arguments), scope);
  auto result = co_await std::move(activating);
  if (auto* value = result.value.ifObject()) {
    (*value)["executionMethod"] = activation == ComputerPointerElementActivation::pick ? "accessibilityPick" : "accessibilityPress";
  }
  co_return result;
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> scrollComputerProgramElement(const VadedJSONValue& arguments,
                                                                                 const ComputerToolCallScope& scope,
                                                                                 ComputerProgramNativeRouter& router) {
  const auto* object = arguments.ifObject();
  const auto invalid = [] { return ComputerProgramNativeResult::failure("invalidElementScrollArguments"); };
  if (object == nullptr || object->size() != 4) co_return invalid();
  const auto windowID = elementRequestWindow(findMember(*object, "windowId"));
  const auto* alias = findString(*object, "elementId");
  const auto* direction = findString(*object, "direction");
  const auto* pages = findMember(*object, "pages");
  if (!windowID || alias == nullptr || !isElementIDAlias(*alias) || direction == nullptr ||
      (*direction != "up" && *direction != "down" && *direction != "left" && *direction != "right") || pages == nullptr) {
    co_return invalid();
  }
  double pageCount = 0;
  if (pages->ifInteger() != nullptr) {
    pageCount = static_cast<double>(*pages->ifInteger());
  } else if (pages->ifNumber() != nullptr) {
    pageCount = *pages->ifNumber();
  } else {
    co_return invalid();
  }
  if (!std::isfinite(pageCount) || pageCount <= 0 || pageCount > kComputerProgramMaximumScrollPages) {
    co_return ComputerProgramNativeResult::failure("invalidScrollPages");
  }
  auto descriptor = resolvedAlias(router, *alias, scope, *windowID);
  if (!descriptor) co_return descriptor.error();
  ComputerPointerAction scroll;
  scroll.kind = ComputerPointerAction::Case::scroll;
  scroll.elementTarget = ComputerPointerElementTarget{*alias, std::move(*descriptor)};
  ComputerPointerRequest request;
  request.windowID = *windowID;
  request.delivery = ComputerPointerDelivery::backgroundOnly;
  request.actions = {std::move(scroll)};
  request.elementScroll =
      ComputerPointerElementScroll{*foundation::caseFromName<ComputerAccessibilityPageScrollDirection>(*direction), pageCount};
  auto delivering = router.deliverPointerRequest(std::move(request));
  co_return co_await std::move(delivering);
}

boost::asio::awaitable<ComputerProgramNativeResult> clickComputerProgramElement(const VadedJSONValue& arguments,
                                                                                const ComputerToolCallScope& scope,
                                                                                ComputerProgramNativeRouter& router) {
  const auto* object = arguments.ifObject();
  const auto invalid = [] { return ComputerProgramNativeResult::failure("invalidElementClickArguments"); };
  if (object == nullptr) co_return invalid();
  for (const auto& [name, member] : *object) {
    if (name != "windowId" && name != "elementId" && name != "button" && name != "count" && name != "delivery") co_return invalid();
  }
  const auto* alias = findString(*object, "elementId");
  if (alias == nullptr || !isElementIDAlias(*alias)) co_return invalid();
  VadedJSONObject pointerArguments;
  for (const std::string_view name : {"windowId", "delivery"}) {
    if (const auto* member = findMember(*object, name)) pointerArguments.emplace(std::string(name), *member);
  }
  const auto* button = findMember(*object, "button");
  const auto* count = findMember(*object, "count");
  pointerArguments["actions"] = VadedJSONArray{VadedJSONObject{{"operation", "repeatClick"},
                                                               {"point", VadedJSONObject{{"x", 0}, {"y", 0}}},
                                                               {"button", button != nullptr ? *button : VadedJSONValue()},
                                                               {"count", count != nullptr ? *count : VadedJSONValue()}}};
  const auto request = ComputerPointerRequest::decode(VadedJSONValue(std::move(pointerArguments)));
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  auto descriptor = resolvedAlias(router, *alias, scope, request->windowID);
  if (!descriptor) co_return descriptor.error();
  auto aimed = *request;
  auto& target = aimed.actions.front().elementTarget;
  target = ComputerPointerElementTarget{*alias, std::move(*descriptor)};
  if (isDefaultClick(aimed)) {
    auto looking = lookUpActivation(router, aimed, *target);
    const auto activation = co_await std::move(looking);
    if (!activation) co_return activation.error();
    if (*activation) {
      auto activating = activate(router, aimed.windowID, *alias, **activation, scope);
      co_return co_await std::move(activating);
    }
  }
  auto delivering = router.deliverPointerRequest(std::move(aimed));
  auto result = co_await std::move(delivering);
  if (result.success) {
    if (auto* value = result.value.ifObject()) (*value)["executionMethod"] = "pointer";
  }
  co_return result;
}

}  // namespace wayfern
