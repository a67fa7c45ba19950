#include "app/computer_use/program_native/computer_program_native_requests.hpp"

#include <cmath>

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(ComputerProgramWindowGeometryRequest, (windowID, "windowId"))
FOUNDATION_JSON_RECORD_OUT_OF_LINE(ComputerProgramApplicationIdentityRequest, identity)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(ComputerProgramAppWindowRequest, bundleIdentifier)

namespace {

// A record of the plain mapping whose object has its members and no other, or the failure `code`.
template <class Request>
ComputerProgramDecodedRequest<Request> exactRecord(const foundation::Json& arguments, std::size_t members, std::string_view code) {
  const auto* object = arguments.ifObject();
  auto request = object != nullptr && object->size() == members ? foundation::decodeJSON<Request>(arguments)
                                                                : std::unexpected(foundation::dataCorrupted("not the record"));
  if (!request) return std::unexpected(ComputerProgramNativeResult::failure(code));
  return std::move(*request);
}

std::unexpected<ComputerProgramNativeResult> refusedClickField(std::string field, ComputerActionInvalidFieldReason reason,
                                                               std::optional<ComputerActionAcceptedIntegerRange> range = std::nullopt) {
  // The click is a pointer request of one "repeatClick": its fields are refused as that action's.
  const auto failure = ComputerPointerRequestDecodingFailure::invalidFields(
      0, ComputerActionFieldEvidence::invalid("repeatClick", {std::move(field), reason, range}));
  return std::unexpected(ComputerProgramNativeResult::failureWithValue(failure.jsonValue()));
}

std::unexpected<ComputerProgramNativeResult> refusedPointer(ComputerPointerRequestDecodingFailure::Case kind) {
  return std::unexpected(ComputerProgramNativeResult::failureWithValue(ComputerPointerRequestDecodingFailure::of(kind).jsonValue()));
}

}  // namespace

ComputerProgramDecodedRequest<ComputerProgramPassThroughArguments> ComputerProgramPassThroughArguments::decode(foundation::Json arguments) {
  return ComputerProgramPassThroughArguments{std::move(arguments)};
}

ComputerProgramDecodedRequest<ComputerProgramWindowGeometryRequest> ComputerProgramWindowGeometryRequest::decode(foundation::Json arguments) {
  auto request = exactRecord<ComputerProgramWindowGeometryRequest>(arguments, 1, "invalidWindowGeometryArguments");
  if (request && request->windowID == 0) return std::unexpected(ComputerProgramNativeResult::failure("invalidWindowGeometryArguments"));
  return request;
}

ComputerProgramDecodedRequest<ComputerProgramApplicationIdentityRequest> ComputerProgramApplicationIdentityRequest::decode(foundation::Json arguments) {
  return exactRecord<ComputerProgramApplicationIdentityRequest>(arguments, 1, "invalidAppIdentity");
}

ComputerProgramDecodedRequest<ComputerProgramAppWindowRequest> ComputerProgramAppWindowRequest::decode(foundation::Json arguments) {
  return exactRecord<ComputerProgramAppWindowRequest>(arguments, 1, "invalidAppIdentity");
}

ComputerProgramDecodedRequest<ComputerProgramDescribeRequest> ComputerProgramDescribeRequest::decode(foundation::Json arguments) {
  // Any values, passed on as they came: the description service checks them.
  const auto* object = arguments.ifObject();
  bool valid = object != nullptr && object->contains("windowId") && object->contains("prompt");
  for (const auto& [name, member] : object != nullptr ? *object : foundation::JsonObject{}) {
    valid = valid && (name == "windowId" || name == "prompt" || name == "computerUse");
  }
  if (!valid) return std::unexpected(ComputerProgramNativeResult::failure("invalidDescribeArguments"));
  const auto* computerUse = findMember(*object, "computerUse");
  return ComputerProgramDescribeRequest{*findMember(*object, "windowId"), *findMember(*object, "prompt"),
                                        computerUse != nullptr ? std::optional(*computerUse) : std::nullopt};
}

ComputerProgramDecodedRequest<ComputerProgramElementClickRequest> ComputerProgramElementClickRequest::decode(foundation::Json arguments) {
  const auto* object = arguments.ifObject();
  const auto invalid = [] { return std::unexpected(ComputerProgramNativeResult::failure("invalidElementClickArguments")); };
  if (object == nullptr) return invalid();
  for (const auto& [name, member] : *object) {
    if (name != "windowId" && name != "elementId" && name != "button" && name != "count" && name != "delivery") return invalid();
  }
  const auto* alias = findString(*object, "elementId");
  if (alias == nullptr || !isElementIDAlias(*alias)) return invalid();
  using PointerCase = ComputerPointerRequestDecodingFailure::Case;
  ComputerProgramElementClickRequest request;
  request.alias = *alias;
  const auto* window = findMember(*object, "windowId");
  if (window == nullptr) return refusedPointer(PointerCase::missingWindowID);
  const auto windowID = windowNumber(window);
  if (!windowID) return refusedPointer(PointerCase::invalidWindowID);
  request.windowID = *windowID;
  if (const auto* delivery = findMember(*object, "delivery")) {
    const auto* name = delivery->ifString();
    request.delivery = name == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerDelivery>(*name);
    if (!request.delivery) return refusedPointer(PointerCase::invalidDelivery);
  }
  const auto* buttonName = findString(*object, "button");
  const auto button = buttonName == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerButton>(*buttonName);
  if (!button) return refusedClickField("button", ComputerActionInvalidFieldReason::invalidValue);
  request.button = *button;
  const auto count = jsonInteger(findMember(*object, "count"));
  if (!count) return refusedClickField("count", ComputerActionInvalidFieldReason::invalidValue);
  if (*count < 1 || *count > 3) {
    return refusedClickField("count", ComputerActionInvalidFieldReason::outOfRange, ComputerActionAcceptedIntegerRange{1, 3});
  }
  request.count = *count;
  return request;
}

ComputerProgramDecodedRequest<ComputerProgramElementScrollRequest> ComputerProgramElementScrollRequest::decode(foundation::Json arguments) {
  const auto* object = arguments.ifObject();
  const auto invalid = [] { return std::unexpected(ComputerProgramNativeResult::failure("invalidElementScrollArguments")); };
  if (object == nullptr || object->size() != 4) return invalid();
  const auto windowID = windowNumber(findMember(*object, "windowId"));
  const auto* alias = findString(*object, "elementId");
  const auto* directionName = findString(*object, "direction");
  const auto direction =
      directionName == nullptr ? std::nullopt : foundation::caseFromName<ComputerAccessibilityPageScrollDirection>(*directionName);
  const auto* pages = findMember(*object, "pages");
  if (!windowID || alias == nullptr || !isElementIDAlias(*alias) || !direction || pages == nullptr) return invalid();
  double pageCount = 0;
  if (pages->ifInteger() != nullptr) {
    pageCount = static_cast<double>(*pages->ifInteger());
  } else if (pages->ifNumber() != nullptr) {
    pageCount = *pages->ifNumber();
  } else {
    return invalid();
  }
  if (!std::isfinite(pageCount) || pageCount <= 0 || pageCount > kComputerProgramMaximumScrollPages) {
    return std::unexpected(ComputerProgramNativeResult::failure("invalidScrollPages"));
  }
  return ComputerProgramElementScrollRequest{*windowID, *alias, *direction, pageCount};
}

}  // namespace wayfern
