#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/accessibility_enablement/compatibility_applications.hpp"
#include "app/computer_use/accessibility_enablement/enablement_evidence.hpp"
#include "app/computer_use/accessibility_enablement/stoppable_sleep.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {

struct AccessibilityEnablement::State {
  struct Entry {
    platform::ProcessInstanceIdentity process;
    std::string attribute;
    // Each at most once, in order of first use.
    std::vector<ComputerToolCallScope> scopes;
    // The write of true succeeded, so a release writes false back.
    bool ownsChange = false;
    foundation::Json evidence;
  };

  State(platform::WorkspaceEvents& workspaceEvents, std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion,
        foundation::Uuid controller)
      : workspace(workspaceEvents), compatibility(std::move(assertion)), controllerID(controller) {}

  platform::WorkspaceEvents& workspace;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> compatibility;
  foundation::Uuid controllerID;
  mutable std::mutex mutex;
  // Oldest first; at most one per process instance.
  std::vector<Entry> entries;
  std::optional<platform::WorkspaceObserverToken> terminationObserver;

  Entry* find(const platform::ProcessInstanceIdentity& process) {
    const auto found = std::ranges::find(entries, process, &Entry::process);
    return found == entries.end() ? nullptr : &*found;
  }
  // Forgets the targets that are gone, without writing anything.
  void forgetEndedProcesses() {
    const std::lock_guard lock(mutex);
    std::erase_if(entries, [](const Entry& entry) { return !platform::processInstanceIsRunning(entry.process); });
  }
  // The workspace is called outside the lock: its delivery of a termination may be waiting for it.
  void stopObservingIfIdle() {
    std::optional<platform::WorkspaceObserverToken> token;
    if (compatibility->hasOwnersOf(controllerID)) return;
    {
      const std::lock_guard lock(mutex);
      if (!entries.empty()) return;
      token = std::exchange(terminationObserver, std::nullopt);
    }
    if (token) workspace.removeObserver(*token);
  }
};

AccessibilityEnablement::AccessibilityEnablement(platform::AccessibilityClient& client,
                                                 platform::WorkspaceEvents& workspace,
                                                 AccessibilityWebReadiness& webReadiness,
                                                 foundation::BlockingExecutor& blocking,
                                                 ApplicationCompatibilityServices compatibility)
    : client_(client),
      webReadiness_(webReadiness),
      blocking_(blocking),
      compatibility_(std::move(compatibility)),
      state_(std::make_shared<State>(workspace, compatibility_.assertion, compatibilityControllerID_)) {}

AccessibilityEnablement::~AccessibilityEnablement() {
  std::optional<platform::WorkspaceObserverToken> token;
  {
    const std::lock_guard lock(state_->mutex);
    token = std::exchange(state_->terminationObserver, std::nullopt);
  }
  if (token) state_->workspace.removeObserver(*token);
}

boost::asio::awaitable<std::optional<foundation::Json>> AccessibilityEnablement::prepare(
    platform::ProcessInstanceIdentity process, ComputerToolCallScope scope, std::optional<std::uint32_t> windowID,
    std::stop_token cancellation) {
  auto admission = blocking_.run([this, process, cancellation] { return admit(process, cancellation); });
  const auto admitted = co_await std::move(admission);
  if (!admitted.admitted) co_return std::nullopt;

  auto compatibilityStep = blocking_.run(
      [this, process, scope, cancellation] { return applyApplicationCompatibility(process, scope, cancellation); });
  auto compatibility = co_await std::move(compatibilityStep);
  if (compatibility.release) {
    foundation::spawnTask(co_await boost::asio::this_coro::executor,
                          MacOSComputerCompatibilityAssertion::timedRelease(compatibility_.assertion, compatibility_.clock,
                                                                           *compatibility.release),
                          "compatibility owner release");
  }

  auto focusStep = blocking_.run([this, process, windowID] { return focusNeed(process, windowID); });
  const auto focus = co_await std::move(focusStep);
  std::optional<foundation::Json> attributeMode;
  std::optional<foundation::Json> focusPreparation;
  bool ownsChange = false;
  if (focus.needed && focus.windowBounds) {
    auto prepared = co_await prepareFocus(process, *windowID, *focus.windowBounds, scope, admitted.generation,
                                          cancellation);
    focusPreparation = std::move(prepared.focusPreparation);
    attributeMode = std::move(prepared.attributeMode);
  } else if (focus.needed) {
    attributeMode = awaitingExactWindowEvidence();
  } else {
    auto attributeStep = blocking_.run(
        [this, process, scope, cancellation] { return prepareAttribute(process, scope, cancellation); });
    auto attribute = co_await std::move(attributeStep);
    attributeMode = std::move(attribute.attributeMode);
    ownsChange = attribute.ownsChange;
  }
  if (focusPreparation) {
    const std::lock_guard lock(state_->mutex);
    const auto* entry = state_->find(process);
    ownsChange = entry != nullptr && entry->ownsChange;
  }

  std::optional<foundation::Json> webAreaReadiness;
  if (windowID) {
    webAreaReadiness = co_await webReadiness_.prepare(process, *windowID, scope, ownsChange, cancellation);
  }
  removeTerminationObserverIfIdle();
  if (!compatibility.evidence && !focusPreparation && !webAreaReadiness) co_return attributeMode;
  co_return preparationEvidence(attributeMode, compatibility.evidence, focusPreparation, webAreaReadiness);
}

AccessibilityEnablement::Admission AccessibilityEnablement::admit(const platform::ProcessInstanceIdentity& process,
                                                                  const std::stop_token& cancellation) {
  const std::lock_guard operations(operations_);
  if (cancellation.stop_requested() || !client_.isProcessTrusted()) return {};
  if (!platform::processInstanceIsRunning(process)) return {};
  installTerminationObserverIfNeeded();
  return {true, preparationGeneration_.load()};
}

MacOSComputerCompatibilityAssertion::Applied AccessibilityEnablement::applyApplicationCompatibility(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope,
    const std::stop_token& cancellation) {
  const auto application = compatibility_.applications.runningApplication(process.processID);
  if (!application || !application->bundleIdentifier) return {};
  const auto listed = applicationCompatibility(*application->bundleIdentifier);
  if (!listed || !listed->assertion) return {};
  return compatibility_.assertion->apply(compatibilityControllerID_, process, scope, listed->timedRelease,
                                         cancellation);
}

AccessibilityEnablement::FocusNeed AccessibilityEnablement::focusNeed(const platform::ProcessInstanceIdentity& process,
                                                                      std::optional<std::uint32_t> windowID) {
  if (!needsFocusPreparation(process)) return {};
  FocusNeed need{true, std::nullopt};
  if (!windowID) return need;
  const auto records = compatibility_.windows.copyWindowRecords(*windowID);
  for (const auto& record : records.value_or(platform::WindowRecordList{})) {
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto* bounds = record.find(platform::window_record_key::bounds);
    if (number == nullptr || owner == nullptr || bounds == nullptr) continue;
    if (number->integerValue() != static_cast<std::int64_t>(*windowID)) continue;
    // Only the target's own window is focused for it.
    if (owner->integerValue() == process.processID) need.windowBounds = platform::rectFromBoundsRecord(*bounds);
  }
  return need;
}

bool AccessibilityEnablement::needsFocusPreparation(const platform::ProcessInstanceIdentity& process) {
  namespace attributes = accessibility_enablement_attribute;
  const auto application = compatibility_.applications.runningApplication(process.processID);
  if (!application || !application->bundleIdentifier || application->active) return false;
  const auto listed = applicationCompatibility(*application->bundleIdentifier);
  if (!listed || !listed->focusPreparation) return false;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->find(process) != nullptr) return false;
  }
  const auto element = client_.applicationElement(process.processID);
  (void)client_.setMessagingTimeout(element, kEnablementMessagingTimeoutSeconds);
  const auto names = client_.copyAttributeNames(element);
  if (!names || std::ranges::find(*names, attributes::manualAccessibility) != names->end()) return false;
  const auto enhanced = client_.copyAttributeValue(element, attributes::enhancedUserInterface);
  return enhanced && enhanced->as<bool>() != nullptr && !*enhanced->as<bool>();
}

bool AccessibilityEnablement::awaitsActivation(std::int32_t processID) {
  const auto application = compatibility_.applications.runningApplication(processID);
  return application && !application->active;
}

boost::asio::awaitable<AccessibilityEnablement::FocusOutcome> AccessibilityEnablement::prepareFocus(
    platform::ProcessInstanceIdentity process, std::uint32_t windowID, platform::DesktopRect bounds,
    ComputerToolCallScope scope, std::int64_t generation, std::stop_token cancellation) {
  auto& focus = compatibility_.compatibilityFocus;
  auto& clock = compatibility_.clock;
  auto lease = co_await focus.acquireLease(process.processID, windowID, bounds, false);
  if (!lease) co_return FocusOutcome{focusFailedEvidence(lease.error().describe()), std::nullopt};
  const auto deadline = clock.now() + kFocusWait;
  const auto current = [&] { return !cancellation.stop_requested() && preparationGeneration_.load() == generation; };
  while (current() && clock.now() < deadline) {
    auto activation = blocking_.run([this, process] { return awaitsActivation(process.processID); });
    if (!co_await std::move(activation)) break;
    if (!co_await sleepUnlessStopped(clock, kFocusPoll, cancellation)) break;
  }
  std::optional<foundation::Json> attributeMode;
  if (current()) {
    auto attributeStep = blocking_.run(
        [this, process, scope, cancellation] { return prepareAttribute(process, scope, cancellation); });
    attributeMode = (co_await std::move(attributeStep)).attributeMode;
  }
  const auto released = co_await focus.releaseLease(*lease);
  if (!released) co_return FocusOutcome{focusCleanupFailedEvidence(released.error().describe()), attributeMode};
  co_return FocusOutcome{focusRestoredEvidence(), attributeMode};
}

AccessibilityEnablement::AttributePreparation AccessibilityEnablement::prepareAttribute(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope,
    const std::stop_token& cancellation) {
  const std::lock_guard operations(operations_);
  AttributePreparation preparation{true, enableAttribute(process, scope, cancellation), false};
  const std::lock_guard lock(state_->mutex);
  const auto* entry = state_->find(process);
  preparation.ownsChange = entry != nullptr && entry->ownsChange;
  return preparation;
}

std::optional<foundation::Json> AccessibilityEnablement::enableAttribute(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope,
    const std::stop_token& cancellation) {
  namespace attributes = accessibility_enablement_attribute;
  if (cancellation.stop_requested() || !client_.isProcessTrusted()) return std::nullopt;
  if (!platform::processInstanceIsRunning(process)) return std::nullopt;
  {
    const std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(process)) {
      if (std::ranges::find(entry->scopes, scope) == entry->scopes.end()) entry->scopes.push_back(scope);
      return withoutChanged(entry->evidence);
    }
  }

  const auto application = client_.applicationElement(process.processID);
  (void)client_.setMessagingTimeout(application, kEnablementMessagingTimeoutSeconds);
  const auto names = client_.copyAttributeNames(application);
  if (!names) return capabilityQueryUnavailableEvidence();
  const std::string_view attribute = std::ranges::find(*names, attributes::manualAccessibility) != names->end()
                                         ? attributes::manualAccessibility
                                         : attributes::enhancedUserInterface;

  const auto initial = client_.copyAttributeValue(application, attribute);
  if (!initial || initial->as<bool>() == nullptr) {
    return attributeEvidence(AttributeEnablementStatus::initialValueUnavailable, attribute);
  }
  // Already on: no record, so nothing is written back later.
  if (*initial->as<bool>()) return attributeEvidence(AttributeEnablementStatus::alreadyEnabled, attribute);
  const auto settable = client_.isAttributeSettable(application, attribute);
  if (!settable || !*settable) return attributeEvidence(AttributeEnablementStatus::notSettable, attribute);
  if (cancellation.stop_requested() || !platform::processInstanceIsRunning(process)) {
    return attributeEvidence(AttributeEnablementStatus::targetChangedOrCancelled, attribute);
  }

  const auto written = client_.setAttributeValue(application, attribute, platform::AccessibilityValue::boolean(true));
  foundation::Json evidence;
  if (!written) {
    evidence = outcomeUnknownEvidence(attribute, platform::accessibilityStatus(written.error()));
  } else {
    const auto readBack = client_.copyAttributeValue(application, attribute);
    evidence = writtenEvidence(attribute, readBack && readBack->as<bool>() != nullptr && *readBack->as<bool>());
  }
  const std::lock_guard lock(state_->mutex);
  // A write whose effect cannot be established is recorded too, but never undone.
  state_->entries.push_back({process, std::string(attribute), {scope}, written.has_value(), evidence});
  return evidence;
}

void AccessibilityEnablement::releaseScopes(const ComputerToolCallScopePredicate& matching) {
  const std::lock_guard operations(operations_);
  ++preparationGeneration_;
  webReadiness_.releaseMatching(matching);
  compatibility_.assertion->removeOwners(compatibilityControllerID_, matching);
  compatibility_.assertion->reconcile(true);
  releaseEntries(matching);
}

void AccessibilityEnablement::restoreAll() {
  const std::lock_guard operations(operations_);
  ++preparationGeneration_;
  webReadiness_.cancelAll();
  compatibility_.assertion->removeOwners(compatibilityControllerID_);
  compatibility_.assertion->reconcile(true);
  releaseEntries([](const ComputerToolCallScope&) { return true; });
}

void AccessibilityEnablement::releaseEntries(const ComputerToolCallScopePredicate& matching) {
  std::vector<State::Entry> released;
  {
    const std::lock_guard lock(state_->mutex);
    // Newest first, so restores undo changes in the reverse order of making them.
    for (auto entry = state_->entries.end(); entry != state_->entries.begin();) {
      --entry;
      std::erase_if(entry->scopes, matching);
      if (entry->scopes.empty()) {
        released.push_back(std::move(*entry));
        entry = state_->entries.erase(entry);
      }
    }
  }
  for (const auto& entry : released) {
    if (entry.ownsChange) restoreAttribute(entry.process, entry.attribute);
  }
  removeTerminationObserverIfIdle();
}

void AccessibilityEnablement::restoreAttribute(const platform::ProcessInstanceIdentity& process,
                                               std::string_view attribute) {
  // A gone instance, or one whose id another process now has, is left alone.
  if (!platform::processInstanceIsRunning(process) || !client_.isProcessTrusted()) return;
  const auto application = client_.applicationElement(process.processID);
  (void)client_.setMessagingTimeout(application, kEnablementMessagingTimeoutSeconds);
  const auto current = client_.copyAttributeValue(application, attribute);
  // Only a value that still reads true is put back; someone else may have switched it off meanwhile.
  if (!current || current->as<bool>() == nullptr || !*current->as<bool>()) return;
  // Restores report nothing: there is no one left to tell.
  (void)client_.setAttributeValue(application, attribute, platform::AccessibilityValue::boolean(false));
}

void AccessibilityEnablement::installTerminationObserverIfNeeded() {
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->terminationObserver) return;
  }
  // Only the serialized operations install, so no second observer can race this one in.
  const auto token = state_->workspace.addObserver(
      platform::workspace_notification::didTerminateApplication,
      [weakState = std::weak_ptr(state_)](const platform::WorkspaceNotification&) {
        // Every termination re-checks every record; which application ended does not matter.
        const auto state = weakState.lock();
        if (!state) return;
        state->forgetEndedProcesses();
        state->compatibility->prune();
        state->stopObservingIfIdle();
      });
  const std::lock_guard lock(state_->mutex);
  state_->terminationObserver = token;
}

void AccessibilityEnablement::removeTerminationObserverIfIdle() { state_->stopObservingIfIdle(); }

bool AccessibilityEnablement::isIdle() const {
  if (compatibility_.assertion->hasOwnersOf(compatibilityControllerID_)) return false;
  const std::lock_guard lock(state_->mutex);
  return state_->entries.empty() && !state_->terminationObserver;
}

}  // namespace wayfern
