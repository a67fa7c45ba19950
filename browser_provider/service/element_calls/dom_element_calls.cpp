#include "browser_provider/service/element_calls/dom_element_calls.hpp"

#include <algorithm>
#include <cmath>

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr double kScrollMagnitudeMaximum = 1'000'000'000.0;

bool hasExactKeys(const JsonObject& object, std::initializer_list<std::string_view> keys) {
  return object.size() == keys.size() &&
         std::ranges::all_of(keys, [&](std::string_view key) { return object.contains(key); });
}

std::optional<double> boundedNumber(const Json& value) {
  std::optional<double> number;
  if (const auto* integer = value.ifInteger()) number = static_cast<double>(*integer);
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) number = static_cast<double>(*unsignedInteger);
  if (const auto* floating = value.ifNumber()) number = *floating;
  if (!number || !std::isfinite(*number) || std::abs(*number) > kScrollMagnitudeMaximum) return std::nullopt;
  return number;
}

std::optional<std::int64_t> clickCountOf(const Json& value) {
  if (const auto* integer = value.ifInteger(); integer != nullptr && (*integer == 1 || *integer == 2)) return *integer;
  if (const auto* count = value.ifUnsignedInteger(); count != nullptr && (*count == 1 || *count == 2)) {
    return static_cast<std::int64_t>(*count);
  }
  return std::nullopt;
}

}  // namespace

std::expected<BrowserDOMPointerAction, BrowserProgramFailure> decodeDOMPointerArguments(std::string_view method,
                                                                                        const Json& arguments) {
  const bool click = method == "browser.page.domClick";
  const std::string operation = click ? "page.domClick" : "page.domScroll";
  const auto invalid = [&] {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(operation + " arguments invalid"));
  };
  const JsonObject* object = arguments.ifObject();
  const bool keysMatch =
      object != nullptr && (click ? hasExactKeys(*object, {"target", "nodeID", "clickCount"})
                                  : hasExactKeys(*object, {"target", "nodeID", "scrollX", "scrollY"}));
  const std::string* nodeID = keysMatch ? foundation::findString(*object, "nodeID") : nullptr;
  if (nodeID == nullptr || nodeID->empty()) return invalid();
  BrowserDOMPointerAction action{{}, *nodeID, 1, 0, 0, click};
  if (click) {
    const auto count = clickCountOf(*foundation::findMember(*object, "clickCount"));
    if (!count) return invalid();
    action.clickCount = *count;
  } else {
    const auto scrollX = boundedNumber(*foundation::findMember(*object, "scrollX"));
    const auto scrollY = boundedNumber(*foundation::findMember(*object, "scrollY"));
    if (!scrollX || !scrollY) return invalid();
    action.scrollX = *scrollX;
    action.scrollY = *scrollY;
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  action.target = std::move(*target);
  return action;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> DOMElementCalls::execute(const BrowserOwnedCall& call) {
  if (call.invocation == nullptr) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("DOM element call without an invocation"));
  }
  if (call.method == "browser.page.domState") {
    const JsonObject* object = call.arguments.ifObject();
    if (object == nullptr || !hasExactKeys(*object, {"target"})) {
      return std::unexpected(BrowserProgramFailure::workerProtocolViolation("page.domState arguments invalid"));
    }
    auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.domState");
    if (!target) return std::unexpected(std::move(target.error()));
    auto connection = call.connections.acquireCachedConnection({target->browserInstanceID, target->connectionID});
    if (!connection) return std::unexpected(std::move(connection.error()));
    return actions().readDOMState(*connection, *target, *call.invocation);
  }
  auto action = decodeDOMPointerArguments(call.method, call.arguments);
  if (!action) return std::unexpected(std::move(action.error()));
  return actions().performDOMPointerAction(call.connections, *action, call.arguments, *call.invocation);
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
DOMElementCalls::prepareApproval(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                 BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
