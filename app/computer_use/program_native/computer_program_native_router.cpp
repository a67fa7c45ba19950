#include "app/computer_use/program_native/computer_program_native_router.hpp"

#include <limits>

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "app/computer_use/native_service/computer_action_receipts.hpp"
#include "app/computer_use/program_native/computer_program_application_launch.hpp"
#include "app/computer_use/program_native/computer_program_app_window_selection.hpp"
#include "app/computer_use/program_native/computer_program_element_requests.hpp"
#include "app/computer_use/program_native/computer_program_wait_condition.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/current_program_id.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

bool routingCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

std::optional<std::uint32_t> routedWindowNumber(const VadedJSONValue* value) {
  if (value == nullptr || value->ifInteger() == nullptr) return std::nullopt;
  const auto number = *value->ifInteger();
  if (number < 1 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

// The text item of a value when a channel answered without content.
std::vector<ComputerToolContentItem> channelItems(const ComputerProgramNativeResult& channel) {
  if (!channel.content.empty()) return channel.content;
  return {ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(channel.value))};
}

void describeFailedChannel(VadedJSONObject& value, const VadedJSONValue& failed, std::string_view channel, bool withCause) {
  if (const auto* object = failed.ifObject()) {
    const auto* error = findMember(*object, "error");
    value["error"] = error != nullptr ? *error : VadedJSONValue("observationFailed");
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

bool computerProgramRegionReadIsAction(const VadedJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return false;
  if (object->contains("startAt")) return true;
  const auto* scrolls = findMember(*object, "maxScrolls");
  const auto* screens = findMember(*object, "maxScreens");
  const bool noScrolls = scrolls != nullptr && *scrolls == VadedJSONValue(0);
  const bool oneScreen = screens != nullptr && *screens == VadedJSONValue(1);
  return !(noScrolls || oneScreen);
}

ComputerProgramNativeResult ComputerProgramNativeRouter::selfApplicationRefusal(std::optional<std::uint32_t> windowID) {
  auto refusal = ComputerProgramNativeResult::selfApplicationUnsupported();
  if (windowID) (*refusal.value.ifObject())["windowId"] = *windowID;
  return refusal;
}

boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>>
ComputerProgramNativeRouter::exactWindowRecord(std::uint32_t windowID) {
  const auto binding = co_await currentProgramWindowBinding.current();
  auto reading = parts_.blocking.run([&windows = parts_.windows, windowID, binding, read = parts_.readIdentity] {
    return readExactWindowRecord(windows, windowID, binding, read);
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::optional<ComputerProgramNativeResult>> ComputerProgramNativeRouter::refuseSelfTarget(
    const std::string& method, const VadedJSONValue& arguments) {
  if (method == "listApplications" || method == "listWindows" || method == "getWindowGeometry") co_return std::nullopt;
  const auto* object = arguments.ifObject();
  if (object == nullptr) co_return std::nullopt;
  if (const auto* bundle = findString(*object, "bundleIdentifier"); bundle != nullptr && *bundle == kComputerProgramOwnBundleIdentifier) {
    co_return selfApplicationRefusal(std::nullopt);
  }
  if (const auto* process = findMember(*object, "processId");
      process != nullptr && process->ifInteger() != nullptr && *process->ifInteger() == parts_.ownProcessID()) {
    co_return selfApplicationRefusal(std::nullopt);
  }
  if (const auto windowID = routedWindowNumber(findMember(*object, "windowId"))) {
    const auto record = co_await exactWindowRecord(*windowID);
    if (record && record->processID == parts_.ownProcessID()) co_return selfApplicationRefusal(*windowID);
  }
  co_return std::nullopt;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::routeNativeMethod(
    std::string method, VadedJSONValue arguments, ComputerToolCallScope scope) {
  if (routingCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeDispatch");
  }
  if (auto refusal = co_await refuseSelfTarget(method, arguments)) co_return std::move(*refusal);
  {
    auto awaited = routeKnownMethod(method, std::move(arguments), scope);
    co_return co_await std::move(awaited);
  }
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::routeKnownMethod(
    const std::string& method, VadedJSONValue arguments, const ComputerToolCallScope& scope) {
  using Operation = ComputerProgramServiceOperation;
  if (method == "inspect") {
    auto awaited = parts_.services.observeAccessibility(std::move(arguments), scope, std::nullopt);
    co_return co_await std::move(awaited);
  }
  if (method == "getWindowGeometry") {
    auto awaited = windowGeometry(arguments);
    co_return co_await std::move(awaited);
  }
  if (method == "waitFor") {
    auto awaited = waitForComputerProgramCondition(arguments, scope, parts_.services, parts_.clock);
    co_return co_await std::move(awaited);
  }
  if (method == "getAXState") {
    auto awaited = accessibilityState(arguments, scope);
    co_return co_await std::move(awaited);
  }
  if (method == "getScreenshot" || method == "getAXStateAndScreenshot") {
    auto observing = twoChannelObservation(method, std::move(arguments), scope);
    co_return co_await std::move(observing);
  }
  if (method == "captureScreenshot" || method == "ocr") {
    auto capturing = parts_.services.captureForProgram(std::move(arguments), method == "ocr", scope);
    co_return co_await std::move(capturing);
  }
  if (method == "scrollElement") {
    auto awaited = scrollComputerProgramElement(arguments, scope, *this);
    co_return co_await std::move(awaited);
  }
  if (method == "clickElement") {
    auto awaited = clickComputerProgramElement(arguments, scope, *this);
    co_return co_await std::move(awaited);
  }
  if (method == "pointer") {
    auto awaited = deliverPointer(arguments);
    co_return co_await std::move(awaited);
  }
  if (method == "accessibility") {
    auto awaited = parts_.services.runAccessibilityBatch(std::move(arguments), scope);
    co_return co_await std::move(awaited);
  }
  if (method == "keyboard") {
    auto awaited = deliverKeyboard(arguments);
    co_return co_await std::move(awaited);
  }
  if (method == "resolveApplication") {
    auto awaited = resolveApplication(arguments);
    co_return co_await std::move(awaited);
  }
  if (method == "resolveAppWindow") {
    auto awaited = selectComputerProgramAppWindow(arguments, scope, *this);
    co_return co_await std::move(awaited);
  }
  if (method == "describe") {
    const auto* object = arguments.ifObject();
    bool valid = object != nullptr && object->contains("windowId") && object->contains("prompt");
    for (const auto& [name, member] : object != nullptr ? *object : VadedJSONObject{}) {
      valid = valid && (name == "windowId" || name == "prompt" || name == "computerUse");
    }
    if (!valid) co_return ComputerProgramNativeResult::failure("invalidDescribeArguments");
    VadedJSONObject rewritten{{"images", VadedJSONArray{VadedJSONObject{{"windowId", *findMember(*object, "windowId")}}}},
                              {"prompt", *findMember(*object, "prompt")}};
    if (const auto* computerUse = findMember(*object, "computerUse")) rewritten["computerUse"] = *computerUse;
    {
    auto awaited = projectedOperation(Operation::describeImages, std::move(rewritten), scope, false);
    co_return co_await std::move(awaited);
  }
  }
  // The tool-style operations of the native service, named as the methods are; a region read that can
  // scroll is an action.
  if (const auto operation = foundation::caseFromName<ComputerProgramServiceOperation>(method)) {
    const bool isAction = *operation == Operation::readRegion && computerProgramRegionReadIsAction(arguments);
    auto awaited = projectedOperation(*operation, std::move(arguments), scope, isAction);
    co_return co_await std::move(awaited);
  }
  if (method == "readImage") {
    auto awaited = ComputerProgramImageOutput::readImage(std::move(arguments), parts_.blocking);
    co_return co_await std::move(awaited);
  }
  if (method == "emitImage") {
    auto awaited = ComputerProgramImageOutput::emitImage(std::move(arguments));
    co_return co_await std::move(awaited);
  }
  co_return ComputerProgramNativeResult::failure("unknownComputerMethod");
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::projectedOperation(
    ComputerProgramServiceOperation operation, VadedJSONValue arguments, const ComputerToolCallScope& scope, bool isAction) {
  auto performing = parts_.services.perform(operation, std::move(arguments), scope);
  const auto outcome = co_await std::move(performing);
  co_return projectComputerProgramToolResponse(outcome, isAction);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::twoChannelObservation(
    const std::string& method, VadedJSONValue arguments, const ComputerToolCallScope& scope) {
  // The capture takes the window alone; members such as "queries" are the accessibility half's.
  VadedJSONValue captureArguments = arguments;
  if (const auto* object = arguments.ifObject()) {
    if (const auto* window = findMember(*object, "windowId")) captureArguments = VadedJSONObject{{"windowId", *window}};
  }
  auto observing = parts_.services.observeAccessibility(std::move(arguments), scope, std::nullopt);
  auto capturing = parts_.services.captureForProgram(std::move(captureArguments), false, scope);
  // Both channels at once: the call takes as long as the slower one.
  using boost::asio::experimental::awaitable_operators::operator&&;
  auto both = std::move(observing) && std::move(capturing);
  const auto [accessibility, screenshot] = co_await std::move(both);
  const bool screenshotDecides = method == "getScreenshot";
  ComputerProgramNativeResult result;
  result.success = screenshotDecides ? screenshot.success : accessibility.success;
  VadedJSONObject value{{"accessibility", accessibility.value}, {"screenshot", screenshot.value}, {"decisionRequired", !result.success}};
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

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::deliverPointer(const VadedJSONValue& arguments) {
  const auto request = ComputerPointerRequest::decode(arguments);
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  auto delivering = deliverPointerRequest(*request);
  co_return co_await std::move(delivering);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::deliverPointerRequest(
    ComputerPointerRequest request) {
  const auto* pointer = parts_.pointer;
  if (pointer == nullptr) co_return ComputerProgramNativeResult::failure("unavailable");
  request.programID = co_await currentProgramID.current();
  auto delivering = parts_.blocking.run([pointer, &request] { return pointer->execute(request, {}); });
  const auto delivered = co_await std::move(delivering);
  ComputerProgramNativeResult result;
  result.isAction = true;
  if (!delivered) {
    result.value = delivered.error().jsonValue();
    co_return result;
  }
  // Only `foregroundOnly` is delivered in the foreground; the executor never switches a request over.
  const auto delivery = request.delivery == ComputerPointerDelivery::foregroundOnly ? ComputerPointerResolvedDelivery::foreground
                                                                                     : ComputerPointerResolvedDelivery::background;
  result.value = pointerReceiptJSON(delivery, 0, false);
  result.success = true;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::deliverKeyboard(const VadedJSONValue& arguments) {
  const auto request = ComputerKeyboardRequest::decode(arguments);
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  const auto* keyboard = parts_.keyboard;
  if (keyboard == nullptr) co_return ComputerProgramNativeResult::failure("unavailable");
  auto served = *request;
  served.programID = co_await currentProgramID.current();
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

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::windowGeometry(const VadedJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  const auto windowID = object != nullptr && object->size() == 1 ? routedWindowNumber(findMember(*object, "windowId")) : std::nullopt;
  if (!windowID) co_return ComputerProgramNativeResult::failure("invalidWindowGeometryArguments");
  const auto record = co_await exactWindowRecord(*windowID);
  if (!record) {
    co_return ComputerProgramNativeResult::failureWithValue(VadedJSONObject{{"error", "windowGeometryUnavailable"},
                                                                            {"cause", std::string(foundation::caseName(record.error()))},
                                                                            {"decisionRequired", true}});
  }
  ComputerProgramNativeResult result;
  result.value = VadedJSONObject{{"width", record->bounds.width}, {"height", record->bounds.height}};
  result.success = true;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::accessibilityState(
    const VadedJSONValue& arguments, const ComputerToolCallScope& scope) {
  auto observing = parts_.services.observeAccessibility(arguments, scope, std::nullopt);
  const auto observation = co_await std::move(observing);
  VadedJSONObject value{{"accessibility", observation.value}, {"decisionRequired", !observation.success}};
  if (!observation.success) {
    value["failedChannel"] = "accessibility";
    value["cause"] = observation.value;
    if (const auto* failed = observation.value.ifObject()) {
      const auto* error = findMember(*failed, "error");
      value["error"] = error != nullptr ? *error : VadedJSONValue("observationFailed");
    }
  }
  ComputerProgramNativeResult result;
  result.value = std::move(value);
  result.content = channelItems(observation);
  result.success = observation.success;
  result.fullAXWindowID = observation.fullAXWindowID;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::resolveApplication(const VadedJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  const auto* identity = object != nullptr && object->size() == 1 ? findString(*object, "identity") : nullptr;
  const auto isBlank = [](const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
  };
  if (identity == nullptr || isBlank(*identity)) co_return ComputerProgramNativeResult::failure("invalidAppIdentity");
  auto launching = launchComputerProgramApplication(*identity, parts_.applications, parts_.ownProcessID(), parts_.blocking);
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

boost::asio::awaitable<std::optional<VadedJSONValue>> ComputerProgramNativeRouter::prepareAccessibility(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope, std::optional<std::uint32_t> windowID) {
  if (parts_.accessibilityEnablement == nullptr) co_return std::nullopt;
  auto preparing = parts_.accessibilityEnablement->prepare(process, scope, windowID);
  co_return co_await std::move(preparing);
}

boost::asio::awaitable<VadedJSONValue> ComputerProgramNativeRouter::instructionsForProcess(
    platform::ProcessInstanceIdentity identity) {
  if (!parts_.applicationDescriptions) co_return nullptr;
  auto finding = parts_.blocking.run([&parts = parts_, identity]() -> VadedJSONValue {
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
    return VadedJSONObject{{"bundleIdentifier", *bundle}, {"appSpecificInstructions", *description}};
  });
  co_return co_await std::move(finding);
}

boost::asio::awaitable<std::expected<ComputerProgramNativeResult, ComputerProgramNativeRequestFailure>>
ComputerProgramNativeRouter::handle(VadedJSONValue request, ComputerProgramNativeCallContext context) {
  const auto* object = request.ifObject();
  const auto* method = object != nullptr ? findString(*object, "method") : nullptr;
  if (method == nullptr) co_return std::unexpected(ComputerProgramNativeRequestFailure{"a native request needs a string \"method\""});
  const auto* arguments = findMember(*object, "arguments");
  const auto* windowTarget = findMember(*object, "windowTarget");
  const auto* emit = findMember(*object, "emit");
  if (emit != nullptr && emit->ifBool() == nullptr) {
    co_return std::unexpected(ComputerProgramNativeRequestFailure{"\"emit\" of a native request must be a Boolean"});
  }
  auto routing = route(*method, arguments != nullptr ? *arguments : VadedJSONValue(VadedJSONObject{}),
                       windowTarget != nullptr ? *windowTarget : VadedJSONValue(), emit == nullptr || *emit->ifBool(),
                       std::move(context));
  co_return co_await std::move(routing);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::route(std::string method, VadedJSONValue arguments,
                                                                                      VadedJSONValue windowTarget, bool emit,
                                                                                      ComputerProgramNativeCallContext context) {
  auto dispatching = dispatchNativeCall(std::move(method), std::move(arguments), std::move(windowTarget), context.scope);
  auto withBudget = computerProgramImageOutputBudget.withValue(context.imageBudget, std::move(dispatching));
  auto withObservations = currentProgramActionWindowObservations.withValue(context.windowObservations, std::move(withBudget));
  auto withFlag = computerProgramImageOutputFlag.withValue(emit, std::move(withObservations));
  auto withVision = computerProgramVisionService.withValue(std::move(context.visionService), std::move(withFlag));
  co_return co_await std::move(withVision);
}

}  // namespace wayfern
