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

// The pointer delivery of an element scroll is not built yet: answered before any input.
ComputerProgramNativeResult elementDeliveryUnavailable() { return ComputerProgramNativeResult::failure("unavailable"); }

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
  const auto descriptor = resolvedAlias(router, *alias, scope, *windowID);
  if (!descriptor) co_return descriptor.error();
  co_return elementDeliveryUnavailable();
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
  // The element's own pick or press action is not looked up yet (the lookup is the input subsystem's), so
  // every click takes the pointer path.
  auto aimed = *request;
  aimed.actions.front().elementTarget = ComputerPointerElementTarget{*alias, std::move(*descriptor)};
  auto delivering = router.deliverPointerRequest(std::move(aimed));
  auto result = co_await std::move(delivering);
  if (result.success) {
    if (auto* value = result.value.ifObject()) (*value)["executionMethod"] = "pointer";
  }
  co_return result;
}

}  // namespace wayfern
