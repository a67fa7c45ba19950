#include "browser_provider/broker/broker_client_resources.hpp"

#include <limits>

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

bool concerns(const BrowserConnectionBrokerTarget& held, const std::optional<BrowserConnectionBrokerTarget>& target) {
  return !target || held == *target;
}

// The entries of `set` that concern `target`, moved out of it.
template <typename Entry>
std::vector<Entry> takeEntries(std::set<Entry>& set, const std::optional<BrowserConnectionBrokerTarget>& target) {
  std::vector<Entry> taken;
  for (auto it = set.begin(); it != set.end();) {
    if (!concerns(it->target, target)) {
      ++it;
      continue;
    }
    taken.push_back(std::move(set.extract(it++).value()));
  }
  return taken;
}

}  // namespace

BrowserConnectionBrokerClientResources::BrowserConnectionBrokerClientResources()
    : clipboardSession_(foundation::Uuid::random().lowercaseText()) {}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerClientResources::addDebuggerLease(
    const BrowserConnectionBrokerLease& lease) {
  constexpr auto largest = std::numeric_limits<std::int64_t>::max();
  auto& count = leases_[lease];
  if (count == largest) {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::debuggerLeases,
                                                                static_cast<std::uint64_t>(largest)));
  }
  ++count;
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserConnectionBrokerClientResources::removeDebuggerLease(
    const BrowserConnectionBrokerLease& lease) {
  const auto found = leases_.find(lease);
  if (found == leases_.end()) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("debugger.detach", "broker-client-lease-not-active"));
  }
  if (--found->second == 0) leases_.erase(found);
  return {};
}

std::int64_t BrowserConnectionBrokerClientResources::debuggerLeaseCount(const BrowserConnectionBrokerLease& lease) const {
  const auto found = leases_.find(lease);
  return found == leases_.end() ? 0 : found->second;
}

std::vector<BrowserConnectionBrokerClipboardBinding> BrowserConnectionBrokerClientResources::takeClipboardBindings(
    const std::optional<BrowserConnectionBrokerTarget>& target) {
  return takeEntries(bindings_, target);
}

BrokerSubscriptionsAndLeases BrowserConnectionBrokerClientResources::takeSubscriptionsAndLeases(
    const std::optional<BrowserConnectionBrokerTarget>& target) {
  BrokerSubscriptionsAndLeases taken{takeEntries(debuggerSubscriptions_, target),
                                     takeEntries(downloadSubscriptions_, target), {}};
  for (auto it = leases_.begin(); it != leases_.end();) {
    if (!concerns(it->first.target, target)) {
      ++it;
      continue;
    }
    taken.leases.emplace_back(it->first, it->second);
    it = leases_.erase(it);
  }
  return taken;
}

}  // namespace browser_provider
