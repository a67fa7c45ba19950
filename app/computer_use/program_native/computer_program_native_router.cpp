#include "app/computer_use/program_native/computer_program_native_router.hpp"

#include <algorithm>
#include <limits>

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "app/computer_use/native_service/computer_action_receipts.hpp"
#include "app/computer_use/program_native/computer_program_application_launch.hpp"
#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

bool routingCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

// The text item of a value when a channel answered without content.
std::vector<ComputerToolContentItem> channelItems(const ComputerProgramNativeResult& channel) {
  if (!channel.content.empty()) return channel.content;
  return {ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(channel.value))};
}

void describeFailedChannel(foundation::JsonObject& value, const foundation::Json& failed, std::string_view channel, bool withCause) {
  if (const auto* object = failed.ifObject()) {
    const auto* error = findMember(*object, "error");
    value["error"] = error != nullptr ? *error : foundation::Json("observationFailed");
    value["cause"] = failed;
  } else if (withCause) {
    value["error"] = "observationFailed";
  }
  value["failedChannel"] = std::string(channel);
}

}  // namespace

ComputerProgramNativeResult projectComputerProgramToolResponse(const ComputerToolOutcome& outcome, bool isAction) {
  if (!outcome) return ComputerProgramNativeResult::failure(foundation::caseName(outcome.error()));
  const auto& items = outcome->contentItems;
  if (items.empty() || items.front().kind() != ComputerToolContentItem::Case::inputText) {
    return ComputerProgramNativeResult::failure("invalidNativeResult");
  }
  auto parsed = foundation::readJson(items.front().value(), {.maximumDepth = 1024});
  if (!parsed) return ComputerProgramNativeResult::failure("invalidNativeResult");
  ComputerProgramNativeResult result;
  result.value = std::move(*parsed);
  result.success = outcome->success;
  result.isAction = isAction;
  return result;
}

bool computerProgramRegionReadIsAction(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return false;
  if (object->contains("startAt")) return true;
  const auto* scrolls = findMember(*object, "maxScrolls");
  const auto* screens = findMember(*object, "maxScreens");
  const bool noScrolls = scrolls != nullptr && *scrolls == foundation::Json(0);
  const bool oneScreen = screens != nullptr && *screens == foundation::Json(1);
  return !(noScrolls || oneScreen);
}

ComputerProgramNativeResult ComputerProgramNativeRouter::selfApplicationRefusal(std::optional<std::uint32_t> windowID) {
  auto refusal = ComputerProgramNativeResult::selfApplicationUnsupported();
  if (windowID) (*refusal.value.ifObject())["windowId"] = *windowID;
  return refusal;
}

boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>>
ComputerProgramNativeRouter::exactWindowRecord(std::uint32_t windowID, std::optional<MacOSComputerProgramWindowBinding> binding) {
  auto reading = parts_.blocking.run([&windows = parts_.windows, windowID, binding, read = parts_.readIdentity] {
    return readExactWindowRecord(windows, windowID, binding, read);
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::optional<ComputerProgramNativeResult>> ComputerProgramNativeRouter::refuseSelfTarget(
    const ComputerProgramNativeMethodTraits& traits, const foundation::Json& arguments) {
  if (traits.selfTarget == ComputerProgramSelfTargetPolicy::allowed) co_return std::nullopt;
  const auto* object = arguments.ifObject();
  if (object == nullptr) co_return std::nullopt;
  if (const auto* bundle = findString(*object, "bundleIdentifier"); bundle != nullptr && *bundle == kComputerProgramOwnBundleIdentifier) {
    co_return selfApplicationRefusal(std::nullopt);
  }
  if (const auto* process = findMember(*object, "processId");
      process != nullptr && process->ifInteger() != nullptr && *process->ifInteger() == parts_.ownProcessID()) {
    co_return selfApplicationRefusal(std::nullopt);
  }
  if (const auto windowID = windowNumber(findMember(*object, "windowId"))) {
    const auto record = co_await exactWindowRecord(*windowID, std::nullopt);
    if (record && record->processID == parts_.ownProcessID()) co_return selfApplicationRefusal(*windowID);
  }
  co_return std::nullopt;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::routeNativeMethod(
    std::string method, foundation::Json arguments, ComputerProgramNativeCallContext context) {
  auto routing = routeMethod(findComputerProgramNativeMethod(method), std::move(arguments), context);
  co_return co_await std::move(routing);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::routeMethod(
    const ComputerProgramNativeMethod* method, foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  if (routingCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeDispatch");
  }
  if (method == nullptr) co_return ComputerProgramNativeResult::failure("unknownComputerMethod");
  auto running = method->run(*this, std::move(arguments), context);
  co_return co_await std::move(running);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::projectedOperation(
    ComputerProgramServiceOperation operation, foundation::Json arguments, const ComputerProgramNativeCallContext& context,
    bool isAction) {
  auto performing = parts_.services.perform(operation, std::move(arguments), context);
  const auto outcome = co_await std::move(performing);
  co_return projectComputerProgramToolResponse(outcome, isAction);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::twoChannelObservation(
    ComputerProgramObservationChannel deciding, foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  // The capture takes the window alone; members such as "queries" are the accessibility half's.
  foundation::Json captureArguments = arguments;
  if (const auto* object = arguments.ifObject()) {
    if (const auto* window = findMember(*object, "windowId")) captureArguments = foundation::JsonObject{{"windowId", *window}};
  }
  auto observing = parts_.services.observeAccessibility(std::move(arguments), context, std::nullopt);
  auto capturing = parts_.services.captureForProgram(std::move(captureArguments), false, context);
  // Both channels at once: the call takes as long as the slower one.
  using boost::asio::experimental::awaitable_operators::operator&&;
  auto both = std::move(observing) && std::move(capturing);
  const auto [accessibility, screenshot] = co_await std::move(both);
  const bool screenshotDecides = deciding == ComputerProgramObservationChannel::screenshot;
  ComputerProgramNativeResult result;
  result.success = screenshotDecides ? screenshot.success : accessibility.success;
  foundation::JsonObject value{{"accessibility", accessibility.value}, {"screenshot", screenshot.value}, {"decisionRequired", !result.success}};
  if (!result.success) {
    describeFailedChannel(value, screenshotDecides ? screenshot.value : accessibility.value,
                          screenshotDecides ? "screenshot" : "accessibility", true);
  }
  result.value = std::move(value);
  result.content = channelItems(accessibility);
  const auto screenshotItems = channelItems(screenshot);
  result.content.insert(result.content.end(), screenshotItems.begin(), screenshotItems.end());
  result.imageData = screenshot.imageData;
  result.fullAXWindowID = accessibility.fullAXWindowID;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::deliverPointerRequest(
    ComputerPointerRequest request, const ComputerProgramNativeCallContext& context) {
  const auto* pointer = parts_.pointer;
  if (pointer == nullptr) co_return ComputerProgramNativeResult::failure("unavailable");
  request.programID = context.programID;
  // Only `foregroundOnly` is delivered in the foreground; the executor never switches a request over.
  const auto delivery = request.delivery == ComputerPointerDelivery::foregroundOnly ? ComputerPointerResolvedDelivery::foreground
                                                                                     : ComputerPointerResolvedDelivery::background;
  // Sent drag events carry no acknowledgement that the target took the drag: the program must look.
  const bool dragEffectUnverified =
      delivery == ComputerPointerResolvedDelivery::background &&
      std::ranges::any_of(request.actions, [](const auto& action) { return action.kind == ComputerPointerAction::Case::drag; });
  auto delivering = parts_.blocking.run([pointer, &request] { return pointer->execute(request, {}); });
  const auto delivered = co_await std::move(delivering);
  ComputerProgramNativeResult result;
  result.isAction = true;
  if (!delivered) {
    result.value = delivered.error().jsonValue();
    co_return result;
  }
  result.value = pointerReceiptJSON(delivery, 0, dragEffectUnverified);
  result.success = true;
  result.requiresAttention = dragEffectUnverified;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::deliverKeyboard(
    ComputerKeyboardRequest request, const ComputerProgramNativeCallContext& context) {
  const auto* keyboard = parts_.keyboard;
  if (keyboard == nullptr) co_return ComputerProgramNativeResult::failure("unavailable");
  auto served = std::move(request);
  served.programID = context.programID;
  auto delivering = parts_.blocking.run([keyboard, request = std::move(served)] { return keyboard->execute(request, {}); });
  const auto delivered = co_await std::move(delivering);
  ComputerProgramNativeResult result;
  result.isAction = true;
  if (!delivered) {
    result.value = delivered.error().jsonValue();
    co_return result;
  }
  result.value = keyboardResultJSON(*delivered);
  result.success = true;
  result.requiresAttention =
      !delivered->warnings.empty() || delivered->pasteboardRead != ComputerPasteboardReadObservation::notRequested;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::windowGeometry(
    ComputerProgramWindowGeometryRequest request, const ComputerProgramNativeCallContext& context) {
  const auto record = co_await exactWindowRecord(request.windowID, context.windowBinding);
  if (!record) {
    co_return ComputerProgramNativeResult::failureWithValue(foundation::JsonObject{{"error", "windowGeometryUnavailable"},
                                                                            {"cause", std::string(foundation::caseName(record.error()))},
                                                                            {"decisionRequired", true}});
  }
  ComputerProgramNativeResult result;
  result.value = foundation::JsonObject{{"width", record->bounds.width}, {"height", record->bounds.height}};
  result.success = true;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::accessibilityState(
    foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  auto observing = parts_.services.observeAccessibility(std::move(arguments), context, std::nullopt);
  const auto observation = co_await std::move(observing);
  foundation::JsonObject value{{"accessibility", observation.value}, {"decisionRequired", !observation.success}};
  if (!observation.success) {
    value["failedChannel"] = "accessibility";
    value["cause"] = observation.value;
    if (const auto* failed = observation.value.ifObject()) {
      const auto* error = findMember(*failed, "error");
      value["error"] = error != nullptr ? *error : foundation::Json("observationFailed");
    }
  }
  ComputerProgramNativeResult result;
  result.value = std::move(value);
  result.content = channelItems(observation);
  result.success = observation.success;
  result.fullAXWindowID = observation.fullAXWindowID;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::resolveApplication(
    ComputerProgramApplicationIdentityRequest request) {
  if (request.identity.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
    co_return ComputerProgramNativeResult::failure("invalidAppIdentity");
  }
  auto launching = launchComputerProgramApplication(request.identity, parts_.applications, parts_.ownProcessID(), parts_.blocking);
  auto result = co_await std::move(launching);
  if (!result.success || result.value.ifObject() == nullptr) co_return result;
  const auto* bundle = result.value.findString("bundleIdentifier");
  if (bundle == nullptr) co_return result;
  if (!parts_.applicationDescriptions) {
    (*result.value.ifObject())["applicationDescriptionWarning"] = "applicationDescriptionsUnavailable";
  } else if (const auto* description = parts_.applicationDescriptions->description(*bundle)) {
    (*result.value.ifObject())["appSpecificInstructions"] = *description;
  }
  co_return result;
}

boost::asio::awaitable<std::optional<foundation::Json>> ComputerProgramNativeRouter::prepareAccessibility(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope, std::optional<std::uint32_t> windowID) {
  if (parts_.accessibilityEnablement == nullptr) co_return std::nullopt;
  auto preparing = parts_.accessibilityEnablement->prepare(process, scope, windowID);
  co_return co_await std::move(preparing);
}

boost::asio::awaitable<foundation::Json> ComputerProgramNativeRouter::instructionsForProcess(
    platform::ProcessInstanceIdentity identity) {
  if (!parts_.applicationDescriptions) co_return nullptr;
  auto finding = parts_.blocking.run([&parts = parts_, identity]() -> foundation::Json {
    const auto sameInstance = [&] {
      const auto current = parts.readIdentity(identity.processID);
      return current && *current == identity;
    };
    if (!sameInstance()) return nullptr;
    std::optional<std::string> bundle;
    for (const auto& application : parts.applications.runningApplications()) {
      if (application.processID == identity.processID) bundle = application.bundleIdentifier;
    }
    if (!bundle) return nullptr;
    const auto* description = parts.applicationDescriptions->description(*bundle);
    if (description == nullptr || !sameInstance()) return nullptr;
    return foundation::JsonObject{{"bundleIdentifier", *bundle}, {"appSpecificInstructions", *description}};
  });
  co_return co_await std::move(finding);
}

boost::asio::awaitable<std::expected<ComputerProgramNativeResult, ComputerProgramNativeRequestFailure>>
ComputerProgramNativeRouter::handle(foundation::Json request, ComputerProgramNativeCallContext context) {
  const auto* object = request.ifObject();
  const auto* method = object != nullptr ? findString(*object, "method") : nullptr;
  if (method == nullptr) co_return std::unexpected(ComputerProgramNativeRequestFailure{"a native request needs a string \"method\""});
  const auto* arguments = findMember(*object, "arguments");
  const auto* windowTarget = findMember(*object, "windowTarget");
  const auto* emit = findMember(*object, "emit");
  if (emit != nullptr && emit->ifBool() == nullptr) {
    co_return std::unexpected(ComputerProgramNativeRequestFailure{"\"emit\" of a native request must be a Boolean"});
  }
  context.emitImages = emit == nullptr || *emit->ifBool();
  auto dispatching = dispatchNativeCall(*method, arguments != nullptr ? *arguments : foundation::Json(foundation::JsonObject{}),
                                        windowTarget != nullptr ? *windowTarget : foundation::Json(), std::move(context));
  co_return co_await std::move(dispatching);
}

}  // namespace wayfern
