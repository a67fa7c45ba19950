#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"

#include <algorithm>
#include <string>

#include "app/computer_use/accessibility_enablement/stoppable_sleep.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kAssertionMethod = "voiceOverCompatibilityAssertion";

foundation::Json compatibilityAssertionEvidence(std::string_view status, bool withMethod = true, bool changed = false) {
  foundation::JsonObject members{{"status", std::string(status)}};
  if (withMethod) members.emplace("method", std::string(kAssertionMethod));
  if (changed) members.emplace("changed", true);
  return foundation::Json(std::move(members));
}

// Booleans are stored as numbers: either reads as one.
bool storedAsNumber(const foundation::Json& value) {
  return value.ifBool() != nullptr || value.ifInteger() != nullptr || value.ifUnsignedInteger() != nullptr ||
         value.ifNumber() != nullptr;
}
bool readsTrueAsBoolean(const std::optional<foundation::Json>& value) {
  if (!value) return false;
  if (const auto* flag = value->ifBool()) return *flag;
  if (const auto* integer = value->ifInteger()) return *integer != 0;
  if (const auto* whole = value->ifUnsignedInteger()) return *whole != 0;
  if (const auto* number = value->ifNumber()) return *number != 0;
  return false;
}

}  // namespace

MacOSComputerCompatibilityAssertion::Applied MacOSComputerCompatibilityAssertion::apply(
    const foundation::Uuid& controllerID, const platform::ProcessInstanceIdentity& process,
    const ComputerToolCallScope& scope, bool timed, const std::stop_token& cancellation) {
  prune();
  const std::lock_guard lock(mutex_);
  const bool held = std::ranges::any_of(owners_, [&](const CompatibilityOwner& owner) {
    return owner.controllerID == controllerID && owner.process == process && owner.scope == scope;
  });
  if (held) return {compatibilityAssertionEvidence("held"), std::nullopt};
  const auto domain = preferences_.open(kCompatibilityDomain);
  if (!domain) return {compatibilityAssertionEvidence("compatibilityPreferencesUnavailable", false), std::nullopt};
  const bool othersActive = std::ranges::any_of(owners_, &CompatibilityOwner::active);
  const CompatibilityOwner owner{foundation::Uuid::random(), controllerID, process, scope, true};
  owners_.push_back(owner);
  std::optional<PendingRelease> release;
  if (timed) {
    auto& stop = releases_[owner.id];
    release = PendingRelease{owner.id, clock_.now() + kTimedRelease, stop.get_token()};
  }
  if (othersActive) return {compatibilityAssertionEvidence("shared"), release};

  const auto found = domain->value(kCompatibilityKey);
  if (found && !storedAsNumber(*found)) {
    removeOwnerLocked(owner.id);
    return {compatibilityAssertionEvidence("compatibilityInitialValueInvalid", false), std::nullopt};
  }
  if (readsTrueAsBoolean(found)) return {compatibilityAssertionEvidence("alreadyEnabled"), release};
  if (cancellation.stop_requested()) {
    removeOwnerLocked(owner.id);
    return {compatibilityAssertionEvidence("cancelled", false), std::nullopt};
  }
  savedValue_ = found;
  asserted_ = true;
  domain->setValue(kCompatibilityKey, true);
  preferences_.postNotification(kCompatibilityNotification);
  const auto status = readsTrueAsBoolean(domain->value(kCompatibilityKey)) ? "enabled" : "enablementUnconfirmed";
  return {compatibilityAssertionEvidence(status, true, true), release};
}

boost::asio::awaitable<void> MacOSComputerCompatibilityAssertion::timedRelease(
    std::weak_ptr<MacOSComputerCompatibilityAssertion> assertion, foundation::Clock& clock, PendingRelease release) {
  if (!co_await sleepUnlessStopped(clock, release.due - clock.now(), release.stop)) co_return;
  const auto alive = assertion.lock();
  if (!alive) co_return;
  const std::lock_guard lock(alive->mutex_);
  const auto owner = std::ranges::find(alive->owners_, release.ownerID, &CompatibilityOwner::id);
  if (owner != alive->owners_.end()) owner->active = false;
  alive->releases_.erase(release.ownerID);
  alive->reconcileLocked(false);
}

void MacOSComputerCompatibilityAssertion::reconcile(bool notify) {
  const std::lock_guard lock(mutex_);
  reconcileLocked(notify);
}

void MacOSComputerCompatibilityAssertion::reconcileLocked(bool notify) {
  // The releases of owners that are gone are stopped.
  for (auto release = releases_.begin(); release != releases_.end();) {
    if (std::ranges::find(owners_, release->first, &CompatibilityOwner::id) != owners_.end()) {
      ++release;
      continue;
    }
    release->second.request_stop();
    release = releases_.erase(release);
  }
  if (std::ranges::any_of(owners_, &CompatibilityOwner::active) || !asserted_) return;
  // Only a key that still reads true is put back: someone else may have switched it off meanwhile.
  if (const auto domain = preferences_.open(kCompatibilityDomain); domain && readsTrueAsBoolean(domain->value(kCompatibilityKey))) {
    if (savedValue_) {
      domain->setValue(kCompatibilityKey, *savedValue_);
    } else {
      domain->removeValue(kCompatibilityKey);
    }
    if (notify) preferences_.postNotification(kCompatibilityNotification);
  }
  asserted_ = false;
  savedValue_.reset();
}

void MacOSComputerCompatibilityAssertion::prune() {
  const std::lock_guard lock(mutex_);
  std::erase_if(owners_, [](const CompatibilityOwner& owner) { return !platform::processInstanceIsRunning(owner.process); });
  reconcileLocked(true);
}

void MacOSComputerCompatibilityAssertion::removeOwners(const foundation::Uuid& controllerID,
                                                       const std::function<bool(const ComputerToolCallScope&)>& matching) {
  const std::lock_guard lock(mutex_);
  std::erase_if(owners_, [&](const CompatibilityOwner& owner) {
    return owner.controllerID == controllerID && (!matching || matching(owner.scope));
  });
}

bool MacOSComputerCompatibilityAssertion::hasOwnersOf(const foundation::Uuid& controllerID) const {
  const std::lock_guard lock(mutex_);
  return std::ranges::find(owners_, controllerID, &CompatibilityOwner::controllerID) != owners_.end();
}

std::vector<MacOSComputerCompatibilityAssertion::CompatibilityOwner> MacOSComputerCompatibilityAssertion::owners() const {
  const std::lock_guard lock(mutex_);
  return owners_;
}

void MacOSComputerCompatibilityAssertion::removeOwnerLocked(const foundation::Uuid& ownerID) {
  std::erase_if(owners_, [&](const CompatibilityOwner& owner) { return owner.id == ownerID; });
  if (const auto release = releases_.find(ownerID); release != releases_.end()) {
    release->second.request_stop();
    releases_.erase(release);
  }
}

}  // namespace wayfern
