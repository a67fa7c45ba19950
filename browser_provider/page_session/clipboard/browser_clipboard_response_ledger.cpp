#include "browser_provider/page_session/clipboard/browser_clipboard_response_ledger.hpp"

#include <algorithm>
#include <ranges>
#include <utility>

#include "foundation/values/combined_hash.hpp"

namespace browser_provider {

FOUNDATION_DEFINE_FAILURE_CASES(BrowserClipboardLedgerFailure, BROWSER_CLIPBOARD_LEDGER_FAILURE_CASES);

namespace {
using Failure = BrowserClipboardLedgerFailure;
}  // namespace

std::expected<void, Failure> BrowserClipboardResponseLedger::record(std::string requestID, Scope scope,
                                                                    TimePoint deadline, TimePoint now) {
  if (scope.bridgeSession.empty() || scope.bindingName.empty() || scope.tabID <= 0) {
    return std::unexpected(Failure::invalidScope());
  }
  if (requestID.empty()) return std::unexpected(Failure::invalidRequestID());
  if (deadline <= now) return std::unexpected(Failure::deadlineExpired());
  if (pending_.contains(requestID)) return std::unexpected(Failure::duplicateRequestID());
  if (std::cmp_greater_equal(pending_.size(), kMaximumPending)) {
    return std::unexpected(Failure::pendingLimit(kMaximumPending));
  }
  if (std::cmp_greater_equal(entriesMatching(scope.bridgeSession, scope.bindingName, scope.tabID).size(),
                             kMaximumPendingPerBinding)) {
    return std::unexpected(Failure::pendingLimit(kMaximumPendingPerBinding));
  }
  auto key = requestID;
  pending_.emplace(std::move(key), Entry{std::move(requestID), std::move(scope), deadline});
  return {};
}

std::expected<BrowserClipboardResponseLedger::Entry, Failure> BrowserClipboardResponseLedger::acknowledge(
    std::string_view requestID, const Scope& scope) {
  const auto entry = pending_.find(requestID);
  if (entry == pending_.end()) return std::unexpected(Failure::unknownAcknowledgement());
  if (entry->second.scope != scope) return std::unexpected(Failure::acknowledgementScopeMismatch());
  Entry removed = std::move(entry->second);
  pending_.erase(entry);
  return removed;
}

const BrowserClipboardResponseLedger::Entry* BrowserClipboardResponseLedger::pendingEntry(
    std::string_view requestID) const {
  const auto found = pending_.find(requestID);
  return found == pending_.end() ? nullptr : &found->second;
}

std::vector<BrowserClipboardResponseLedger::Entry> BrowserClipboardResponseLedger::expiredEntries(TimePoint now) const {
  std::vector<Entry> expired;
  for (const auto& [id, entry] : pending_) {
    if (entry.deadline <= now) expired.push_back(entry);
  }
  return expired;
}

std::vector<BrowserClipboardResponseLedger::Entry> BrowserClipboardResponseLedger::entriesMatching(
    std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID) const {
  std::vector<Entry> matching;
  for (const auto& [id, entry] : pending_) {
    if (entry.scope.bridgeSession == bridgeSession && entry.scope.bindingName == bindingName &&
        entry.scope.tabID == tabID) {
      matching.push_back(entry);
    }
  }
  return matching;
}

std::optional<BrowserClipboardResponseLedger::TimePoint> BrowserClipboardResponseLedger::earliestDeadline() const {
  if (pending_.empty()) return std::nullopt;
  return std::ranges::min(pending_ | std::views::values, {}, &Entry::deadline).deadline;
}

std::vector<BrowserClipboardResponseLedger::Entry> BrowserClipboardResponseLedger::discardBinding(
    std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID) {
  std::vector<Entry> discarded = entriesMatching(bridgeSession, bindingName, tabID);
  for (const auto& entry : discarded) pending_.erase(entry.requestID);
  return discarded;
}

void BrowserClipboardResponseLedger::reset() { pending_.clear(); }

}  // namespace browser_provider

std::size_t std::hash<browser_provider::BrowserClipboardResponseLedger::Scope>::operator()(
    const browser_provider::BrowserClipboardResponseLedger::Scope& scope) const noexcept {
  return foundation::combinedHash(scope.bridgeSession, scope.bindingName, scope.tabID, scope.contextID);
}
