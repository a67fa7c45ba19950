#include "app/computer_use/input/menu_protection/menu_protection.hpp"

#include <vector>

namespace wayfern {

MacOSComputerMenuProtection::MacOSComputerMenuProtection(MacOSComputerMenuProtectionEnvironment environment,
                                                         Dispatch dispatch)
    : state_(std::make_shared<State>(std::move(environment))), dispatch_(std::move(dispatch)) {}

MacOSComputerMenuProtection::~MacOSComputerMenuProtection() {
  std::lock_guard lock(state_->mutex);
  state_->observations.clear();
}

std::optional<std::string> MacOSComputerMenuProtection::reportedWarning(
    const MacOSComputerMenuProtectionObservation& observation) {
  if (observation.failure()) return observation.failure();
  if (observation.hasDisabledTap()) return "menuProtectionDisabled";
  return std::nullopt;
}

MacOSComputerMenuProtectionObservation* MacOSComputerMenuProtection::find(const ComputerToolCallScope& scope,
                                                                          std::int32_t processID) {
  const auto scoped = state_->observations.find(scope);
  if (scoped == state_->observations.end()) return nullptr;
  const auto found = scoped->second.find(processID);
  return found == scoped->second.end() ? nullptr : found->second.get();
}

std::optional<std::string> MacOSComputerMenuProtection::warning(const MacOSComputerProcessInstanceIdentity& process,
                                                                const ComputerToolCallScope& scope) {
  std::lock_guard lock(state_->mutex);
  if (auto* existing = find(scope, process.processID)) {
    if (existing->identity() == process) return reportedWarning(*existing);
    // Another process under the same id: its watch ends here (the destructor stops it).
    state_->observations[scope].erase(process.processID);
  }
  // The observation is found again by its address, so a notification that outlives it does nothing.
  auto slot = std::make_shared<MacOSComputerMenuProtectionObservation*>(nullptr);
  auto sink = [weak = std::weak_ptr(state_), dispatch = dispatch_, scope, processID = process.processID,
               slot](const platform::AccessibilityNotification& notification) {
    dispatch([weak, scope, processID, slot, notification] {
      const auto state = weak.lock();
      if (!state) return;
      std::lock_guard held(state->mutex);
      const auto scoped = state->observations.find(scope);
      if (scoped == state->observations.end()) return;
      const auto found = scoped->second.find(processID);
      if (found == scoped->second.end() || found->second.get() != *slot) return;
      // The menu is what the notification tells of; "AXUIElementDestroyed" is added on the menu itself.
      found->second->handle(notification.subject ? notification.subject : std::optional(notification.element),
                            notification.name);
    });
  };
  auto started = MacOSComputerMenuProtectionObservation::start(process, state_->environment, std::move(sink));
  if (!started) return "menuObservationUnavailable: " + started.error().description();
  *slot = started->get();
  state_->observations[scope][process.processID] = std::move(*started);
  return std::nullopt;
}

std::optional<std::string> MacOSComputerMenuProtection::disabledTapWarning(std::int32_t processID,
                                                                           const ComputerToolCallScope& scope) {
  std::lock_guard lock(state_->mutex);
  const auto* observation = find(scope, processID);
  if (observation == nullptr) return std::nullopt;
  return reportedWarning(*observation);
}

std::optional<foundation::Json> MacOSComputerMenuProtection::observationCounts(std::int32_t processID,
                                                                               const ComputerToolCallScope& scope) {
  std::lock_guard lock(state_->mutex);
  const auto* observation = find(scope, processID);
  if (observation == nullptr) return std::nullopt;
  return observation->counts();
}

void MacOSComputerMenuProtection::stopObservingLocked(const ComputerToolCallScope& scope) {
  // Destroying an observation releases its taps and its observer.
  state_->observations.erase(scope);
}

void MacOSComputerMenuProtection::stopObserving(const ComputerToolCallScope& scope) {
  std::lock_guard lock(state_->mutex);
  stopObservingLocked(scope);
}

void MacOSComputerMenuProtection::releaseScopes(const ComputerToolCallScope& matching) {
  std::lock_guard lock(state_->mutex);
  std::vector<ComputerToolCallScope> held;
  for (const auto& [scope, observations] : state_->observations) held.push_back(scope);
  for (const auto& scope : held) {
    if (scope.sharesThread(matching)) stopObservingLocked(scope);
  }
}

void MacOSComputerMenuProtection::releaseThread(const AgentRuntimeGeneration& generation, const ThreadID& threadID) {
  std::lock_guard lock(state_->mutex);
  std::vector<ComputerToolCallScope> held;
  for (const auto& [scope, observations] : state_->observations) {
    const auto& turn = scope.runtimeTurn();
    if (turn && turn->generation == generation && turn->threadID == threadID) held.push_back(scope);
  }
  for (const auto& scope : held) stopObservingLocked(scope);
}

}  // namespace wayfern
