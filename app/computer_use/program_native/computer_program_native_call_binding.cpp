// The binding half of a native call: which window and owner process instance the call runs on, checked
// against the window server's facts right before the call, and attached to the answer.
#include <limits>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/program_native/computer_program_app_window_selection.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"

namespace wayfern {

struct ComputerProgramNativeRouter::BoundCall {
  std::uint32_t window = 0;
  foundation::Json bindingToCompare;
  bool compareWindowNumber = true;
  foundation::Json effectiveArguments;
  platform::ProcessInstanceIdentity owner;
};

namespace {

constexpr std::string_view kWindowHandleMembers[] = {"windowId", "binding", "application", "applicationBundleIdentifier",
                                                     "requiresObservedWindow"};

bool bindingCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

std::optional<std::uint32_t> handleWindowNumber(const foundation::Json* value, std::int64_t smallest = 1) {
  if (value == nullptr || value->ifInteger() == nullptr || *value->ifInteger() < smallest ||
      *value->ifInteger() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value->ifInteger());
}

ComputerProgramNativeResult observationWindowChanged(foundation::Json windowBinding) {
  auto refusal = ComputerProgramNativeResult::failure("elementObservationWindowChanged");
  refusal.windowBinding = std::move(windowBinding);
  return refusal;
}

bool requiresObservedWindow(const foundation::JsonObject& target) { return target.contains("requiresObservedWindow"); }

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramNativeRouter::dispatchNativeCall(
    std::string method, foundation::Json arguments, foundation::Json windowTarget, ComputerProgramNativeCallContext context) {
  // The one self-application check of the call: binding refuses a bound window of this application too.
  const auto* entry = findComputerProgramNativeMethod(method);
  // An unknown method is bound and refused like any other before it answers "unknownComputerMethod".
  const auto traits = entry != nullptr ? entry->traits : ComputerProgramNativeMethodTraits{};
  if (auto refusal = co_await refuseSelfTarget(traits, arguments)) co_return std::move(*refusal);
  if (windowTarget.isNull()) {
    auto awaited = routeMethod(entry, std::move(arguments), context);
    co_return co_await std::move(awaited);
  }
  const auto& scope = context.scope;
  auto binding = co_await bindCall(traits, arguments, windowTarget, context);
  if (auto* refusal = std::get_if<ComputerProgramNativeResult>(&binding)) co_return std::move(*refusal);
  auto bound = std::get<BoundCall>(std::move(binding));
  std::optional<foundation::Json> preparation;
  if (traits.readsAccessibility) {
    auto preparing = prepareAccessibility(bound.owner, scope, bound.window);
    preparation = co_await std::move(preparing);
  }
  const MacOSComputerProgramWindowBinding windowBinding{bound.window, bound.owner};
  std::optional<ComputerProgramActionObservation> observation;
  if (parts_.actionObservation != nullptr) observation.emplace(*parts_.actionObservation, traits, windowBinding, context);
  std::optional<foundation::Json> settleStatus;
  if (observation) {
    auto registering = observation->afterPreparation(preparation);
    co_await std::move(registering);
    auto settling = observation->settle();
    settleStatus = co_await std::move(settling);
  }
  // The re-check runs whether or not preparation and settling did.
  if (bindingCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeObservation");
  }
  const auto recheck = co_await exactWindowRecord(bound.window, std::nullopt);
  const auto recheckIdentity = recheck ? parts_.readIdentity(recheck->processID)
                                       : std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(
                                             std::unexpected(platform::ProcessIdentityReadFailure{}));
  if (!recheck || !recheckIdentity || *recheckIdentity != bound.owner) {
    co_return ComputerProgramNativeResult::failure("windowIdentityChanged");
  }
  if (observation) {
    auto capturing = observation->captureBaseline();
    co_await std::move(capturing);
  }
  const auto started = parts_.clock.continuousNow();
  // The target's application as it runs just before the call, and whether its instance is still the bound one.
  auto lookingUp = parts_.blocking.run([&parts = parts_, owner = bound.owner] {
    std::optional<ComputerProgramRunningApplication> found;
    for (auto& application : parts.applications.runningApplications()) {
      if (application.processID == owner.processID) found = std::move(application);
    }
    const auto identityNow = parts.readIdentity(owner.processID);
    return std::pair{std::move(found), identityNow && *identityNow == owner};
  });
  const auto [targetApplication, identityUnchanged] = co_await std::move(lookingUp);
  const auto knownBundle = identityUnchanged && targetApplication ? targetApplication->bundleIdentifier : std::nullopt;
  const auto knownName = identityUnchanged && targetApplication ? targetApplication->localizedName : std::nullopt;
  context.windowBinding = windowBinding;
  auto routing = routeMethod(entry, std::move(bound.effectiveArguments), context);
  // The capture executor, reached through the native service, reads the binding from the task.
  auto bindingRouting = currentProgramWindowBinding.withValue(windowBinding, std::move(routing));
  auto result = co_await std::move(bindingRouting);
  if (!result.success) {
    foundation::JsonObject target{{"target_app_pid", bound.owner.processID}, {"native_method", method}};
    if (knownBundle) target["target_app_bundle_id"] = *knownBundle;
    if (knownName) target["target_app_name"] = *knownName;
    if (auto* value = result.value.ifObject()) (*value)["targetApplication"] = target;
    if (!result.content.empty()) {
      result.content.insert(result.content.begin(),
                            ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(
                                foundation::JsonObject{{"targetApplication", std::move(target)}})));
    }
  }
  // A value that is no object has nowhere to carry the preparation, so its content leaves it out too.
  if (auto* value = result.value.ifObject(); preparation && value != nullptr) {
    (*value)["accessibilityPreparation"] = *preparation;
    if (!result.content.empty()) {
      result.content.insert(result.content.begin(),
                            ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(
                                foundation::JsonObject{{"accessibilityPreparation", *preparation}})));
    }
  }
  if (const auto& turn = scope.runtimeTurn(); turn && parts_.targetOperations) {
    parts_.targetOperations->report({.threadID = turn->threadID,
                                     .turnID = turn->turnID,
                                     .method = method,
                                     .succeeded = result.success,
                                     .duration = parts_.clock.continuousNow() - started,
                                     .targetProcessID = bound.owner.processID,
                                     .bundleIdentifier = knownBundle,
                                     .name = knownName});
  }
  if (observation) {
    auto completing = observation->complete(result, settleStatus);
    co_await std::move(completing);
  }
  result.windowBinding = windowBinding.jsonValue();
  auto instructing = instructionsForProcess(bound.owner);
  result.applicationInstructions = co_await std::move(instructing);
  co_return result;
}

boost::asio::awaitable<std::variant<ComputerProgramNativeRouter::BoundCall, ComputerProgramNativeResult>>
ComputerProgramNativeRouter::bindCall(const ComputerProgramNativeMethodTraits& traits, const foundation::Json& arguments,
                                      const foundation::Json& windowTarget, const ComputerProgramNativeCallContext& context) {
  const auto invalidHandle = [] { return ComputerProgramNativeResult::failure("invalidWindowHandleBinding"); };
  const auto* target = windowTarget.ifObject();
  if (target == nullptr || target->empty()) co_return invalidHandle();
  for (const auto& [name, member] : *target) {
    if (std::find(std::begin(kWindowHandleMembers), std::end(kWindowHandleMembers), name) == std::end(kWindowHandleMembers)) {
      co_return invalidHandle();
    }
  }
  const auto targetWindow = handleWindowNumber(findMember(*target, "windowId"));
  if (!targetWindow) co_return invalidHandle();
  const auto* argumentObject = arguments.ifObject();
  if (argumentObject == nullptr || argumentObject->empty() ||
      handleWindowNumber(findMember(*argumentObject, "windowId")) != targetWindow) {
    co_return invalidHandle();
  }
  const auto* binding = findMember(*target, "binding");
  if (binding == nullptr) co_return invalidHandle();
  const auto* application = findMember(*target, "application");
  if (application != nullptr && *application != foundation::Json(true)) {
    co_return ComputerProgramNativeResult::failure("invalidApplicationHandleBinding");
  }
  if (const auto* observed = findMember(*target, "requiresObservedWindow"); observed != nullptr && *observed != foundation::Json(true)) {
    co_return ComputerProgramNativeResult::failure("invalidObservedWindowBinding");
  }
  const auto* bundle = findMember(*target, "applicationBundleIdentifier");
  const bool bundleValid = bundle != nullptr && bundle->ifString() != nullptr && !bundle->ifString()->empty();
  if (application != nullptr ? !bundleValid : bundle != nullptr) {
    co_return ComputerProgramNativeResult::failure("invalidApplicationHandleBinding");
  }
  std::variant<BoundCall, ComputerProgramNativeResult> pending =
      BoundCall{*targetWindow, *binding, application == nullptr, arguments, {}};
  if (application != nullptr && !binding->isNull()) pending = co_await followApplication(*target, arguments, context);
  auto* call = std::get_if<BoundCall>(&pending);
  if (call == nullptr) co_return pending;
  if (bindingCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeDispatch");
  }
  const auto record = co_await exactWindowRecord(call->window, std::nullopt);
  const auto unavailable = [&](std::string cause) {
    return ComputerProgramNativeResult::failureWithValue(foundation::JsonObject{{"error", "windowIdentityUnavailable"},
                                                                         {"windowId", *targetWindow},
                                                                         {"cause", std::move(cause)},
                                                                         {"decisionRequired", true}});
  };
  if (!record) co_return unavailable(std::string(foundation::caseName(record.error())));
  const auto owner = parts_.readIdentity(record->processID);
  if (!owner) co_return unavailable(owner.error().describe());
  if (!call->bindingToCompare.isNull()) {
    const auto compared = MacOSComputerProgramWindowBinding::fromJSON(call->bindingToCompare);
    if (!compared) co_return invalidHandle();
    if ((call->compareWindowNumber && compared->windowID != call->window) || compared->process != *owner) {
      co_return ComputerProgramNativeResult::failure("windowIdentityChanged");
    }
  }
  if (owner->processID == parts_.ownProcessID() && traits.selfTarget == ComputerProgramSelfTargetPolicy::refused) {
    co_return selfApplicationRefusal(call->window);
  }
  call->owner = *owner;
  co_return pending;
}

boost::asio::awaitable<std::variant<ComputerProgramNativeRouter::BoundCall, ComputerProgramNativeResult>>
ComputerProgramNativeRouter::followApplication(const foundation::JsonObject& target, const foundation::Json& arguments,
                                               const ComputerProgramNativeCallContext& context) {
  const auto* bindingValue = findMember(target, "binding");
  const auto binding = MacOSComputerProgramWindowBinding::fromJSON(*bindingValue);
  if (!binding) co_return ComputerProgramNativeResult::failure("invalidWindowHandleBinding");
  const auto targetWindow = *handleWindowNumber(findMember(target, "windowId"));
  const auto current = parts_.readIdentity(binding->process.processID);
  if (current && *current == binding->process) {
    if (binding->process.processID == parts_.ownProcessID()) co_return selfApplicationRefusal(targetWindow);
    {
    auto awaited = moveToFocusedWindow(target, arguments, binding->process, *bindingValue);
    co_return co_await std::move(awaited);
  }
  }
  // The application's process has gone: find it again, launching it if need be.
  if (bindingCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeDispatch");
  }
  const std::string bundle = *findString(target, "applicationBundleIdentifier");
  auto resolving = resolveApplication({bundle});
  auto resolved = co_await std::move(resolving);
  if (!resolved.success) co_return resolved;
  auto selecting = selectComputerProgramAppWindow({bundle}, context, *this);
  auto window = co_await std::move(selecting);
  if (!window.success) co_return window;
  const auto windowID = handleWindowNumber(window.value.find("windowId"), 0);
  const auto record = windowID ? co_await exactWindowRecord(*windowID, std::nullopt)  // co_await-temporary: trivial
                               : std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>(
                                     std::unexpected(MacOSComputerExactWindowRecordFailure::windowUnavailable));
  const auto identity = record ? parts_.readIdentity(record->processID)
                               : std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(
                                     std::unexpected(platform::ProcessIdentityReadFailure{}));
  if (!record || !identity) co_return ComputerProgramNativeResult::failure("applicationPrimaryWindowUnavailable");
  const auto newBinding = MacOSComputerProgramWindowBinding{*windowID, *identity}.jsonValue();
  if (requiresObservedWindow(target)) co_return observationWindowChanged(newBinding);
  if (identity->processID == parts_.ownProcessID()) co_return selfApplicationRefusal(targetWindow);
  {
    auto awaited = moveToFocusedWindow(target, arguments, *identity, newBinding);
    co_return co_await std::move(awaited);
  }
}

boost::asio::awaitable<std::variant<ComputerProgramNativeRouter::BoundCall, ComputerProgramNativeResult>>
ComputerProgramNativeRouter::moveToFocusedWindow(const foundation::JsonObject& target, const foundation::Json& arguments,
                                                 const platform::ProcessInstanceIdentity& process,
                                                 foundation::Json bindingToCompare) {
  auto snapshotting = parts_.blocking.run([&focus = parts_.focus, processID = process.processID] {
    return focus.focusedWindow(processID);
  });
  const auto focused = co_await std::move(snapshotting);
  if (!focused) co_return ComputerProgramNativeResult::failure("applicationPrimaryWindowUnavailable");
  if (!*focused || (*focused)->processID != process.processID) co_return ComputerProgramNativeResult::failure("appWindowUnavailable");
  const auto focusedWindow = (*focused)->windowID;
  if (focusedWindow != *handleWindowNumber(findMember(target, "windowId")) && requiresObservedWindow(target)) {
    foundation::Json successor;
    const auto record = co_await exactWindowRecord(focusedWindow, std::nullopt);
    if (record) {
      const auto identity = parts_.readIdentity(record->processID);
      if (identity && *identity == process) successor = MacOSComputerProgramWindowBinding{focusedWindow, *identity}.jsonValue();
    }
    co_return observationWindowChanged(std::move(successor));
  }
  auto effective = arguments;
  (*effective.ifObject())["windowId"] = focusedWindow;
  co_return BoundCall{focusedWindow, std::move(bindingToCompare), false, std::move(effective), {}};
}

}  // namespace wayfern
