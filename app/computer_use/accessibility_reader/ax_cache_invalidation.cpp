#include "app/computer_use/accessibility_reader/ax_cache_invalidation.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace wayfern {

std::unique_ptr<MacOSComputerAXCacheInvalidation> MacOSComputerAXCacheInvalidation::make(
    platform::AccessibilityClient& client, const foundation::Clock& clock,
    const platform::AccessibilityElement& element, foundation::Clock::TimePoint deadline,
    std::stop_token cancellation) {
  const auto processID = client.getPid(element);
  if (!processID) return nullptr;
  const auto application = client.applicationElement(*processID);
  const double remaining = std::chrono::duration<double>(deadline - clock.now()).count();
  if (cancellation.stop_requested() || remaining <= 0) return nullptr;
  const float timeout = static_cast<float>(std::min(remaining, kCacheInvalidationMessagingTimeoutSeconds));
  if (!client.setMessagingTimeout(application, timeout)) return nullptr;
  auto epoch = std::make_shared<Epoch>();
  // The handler owns the epoch: a delivery that races the teardown still finds it.
  const auto observer = client.createObserver(*processID, [epoch](const platform::AccessibilityNotification&) {
    recordInvalidation(*epoch);
  });
  if (!observer) return nullptr;
  std::vector<std::string_view> names;
  for (const auto name : kCacheInvalidationNotifications) {
    if (cancellation.stop_requested() || clock.now() >= deadline) break;
    if (client.addNotification(*observer, application, name)) names.push_back(name);
  }
  if (names.empty()) {
    client.destroyObserver(*observer);
    return nullptr;
  }
  return std::unique_ptr<MacOSComputerAXCacheInvalidation>(
      new MacOSComputerAXCacheInvalidation(client, *observer, application, std::move(names), std::move(epoch)));
}

MacOSComputerAXCacheInvalidation::MacOSComputerAXCacheInvalidation(platform::AccessibilityClient& client,
                                                                   platform::AccessibilityObserverToken observer,
                                                                   platform::AccessibilityElement application,
                                                                   std::vector<std::string_view> names,
                                                                   std::shared_ptr<Epoch> epoch)
    : client_(client),
      observer_(observer),
      application_(std::move(application)),
      names_(std::move(names)),
      epoch_(std::move(epoch)) {}

MacOSComputerAXCacheInvalidation::~MacOSComputerAXCacheInvalidation() {
  // Results are ignored: the target may be gone.
  for (const auto name : names_) (void)client_.removeNotification(observer_, application_, name);
  client_.destroyObserver(observer_);
}

std::int64_t MacOSComputerAXCacheInvalidation::currentEpoch() const {
  std::scoped_lock guard(epoch_->lock);
  return epoch_->value;
}

void MacOSComputerAXCacheInvalidation::recordInvalidation(Epoch& epoch) {
  std::scoped_lock guard(epoch.lock);
  // Wraps instead of overflowing.
  epoch.value = static_cast<std::int64_t>(static_cast<std::uint64_t>(epoch.value) + 1);
}

}  // namespace wayfern
