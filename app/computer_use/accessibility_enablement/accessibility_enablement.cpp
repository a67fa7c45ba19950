#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "app/computer_use/accessibility_enablement/enablement_evidence.hpp"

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

  explicit State(platform::WorkspaceEvents& workspaceEvents) : workspace(workspaceEvents) {}

  platform::WorkspaceEvents& workspace;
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
                                                 foundation::BlockingExecutor& blocking)
    : client_(client),
      webReadiness_(webReadiness),
      blocking_(blocking),
      state_(std::make_shared<State>(workspace)) {}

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
  auto attributeStep = blocking_.run(
      [this, process, scope, cancellation] { return prepareAttribute(process, scope, cancellation); });
  const auto attribute = co_await std::move(attributeStep);
  if (!attribute.admitted) co_return std::nullopt;
  std::optional<foundation::Json> webAreaReadiness;
  if (windowID) {
    webAreaReadiness = co_await webReadiness_.prepare(process, *windowID, scope, attribute.ownsChange, cancellation);
  }
  removeTerminationObserverIfIdle();
  if (!webAreaReadiness) co_return attribute.attributeMode;
  co_return preparationEvidence(attribute.attributeMode, webAreaReadiness);
}

AccessibilityEnablement::AttributePreparation AccessibilityEnablement::prepareAttribute(
    const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope,
    const std::stop_token& cancellation) {
  const std::lock_guard operations(operations_);
  if (cancellation.stop_requested() || !client_.isProcessTrusted()) return {};
  if (!platform::processInstanceIsRunning(process)) return {};
  installTerminationObserverIfNeeded();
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
  webReadiness_.releaseMatching(matching);
  releaseEntries(matching);
}

void AccessibilityEnablement::restoreAll() {
  const std::lock_guard operations(operations_);
  webReadiness_.cancelAll();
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
        state->stopObservingIfIdle();
      });
  const std::lock_guard lock(state_->mutex);
  state_->terminationObserver = token;
}

void AccessibilityEnablement::removeTerminationObserverIfIdle() { state_->stopObservingIfIdle(); }

bool AccessibilityEnablement::isIdle() const {
  const std::lock_guard lock(state_->mutex);
  return state_->entries.empty() && !state_->terminationObserver;
}

}  // namespace wayfern
