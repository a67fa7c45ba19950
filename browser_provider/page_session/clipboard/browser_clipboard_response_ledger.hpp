#pragma once
// The clipboard answers a host connection has written into pages and not yet seen delivered, one entry
// per operator request that carried an answer. An entry leaves when its delivery is acknowledged, when
// its binding is given up, or when the connection resets; one past its deadline stays until then. One
// binding on one tab may hold only a share of the entries, so a page that floods its binding or never
// confirms cannot exhaust the connection's ledger for every other page and client on it.
// No lock of its own: its connection's lock guards it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/values/failure_cases.hpp"

namespace browser_provider {

#define BROWSER_CLIPBOARD_LEDGER_FAILURE_CASES                                                              \
  ((pendingLimit, std::int64_t))((invalidScope))((invalidRequestID))((deadlineExpired))((duplicateRequestID)) \
      ((unknownAcknowledgement))((acknowledgementScopeMismatch))

// Thrown to whoever read the frame that carried the binding call, as it is.
class BrowserClipboardLedgerFailure {
 public:
  using Payload = std::variant<std::monostate, std::int64_t>;
  FOUNDATION_FAILURE_CASES(BrowserClipboardLedgerFailure, BROWSER_CLIPBOARD_LEDGER_FAILURE_CASES);
};

class BrowserClipboardResponseLedger {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::int64_t kMaximumPending = 256;
  // Of those, for one binding on one tab.
  static constexpr std::int64_t kMaximumPendingPerBinding = 32;

  // Where an answer went: the clipboard session of the client owning the binding, the binding, the tab
  // and the page's JavaScript execution context.
  struct Scope {
    std::string bridgeSession;
    std::string bindingName;
    std::int64_t tabID = 0;
    std::int64_t contextID = 0;
    friend bool operator==(const Scope&, const Scope&) = default;
  };
  struct Entry {
    std::string requestID;
    Scope scope;
    TimePoint deadline;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // An answer carried by operator request `requestID`, to be delivered by `deadline`. `pendingLimit`
  // names the bound reached: the whole ledger's, or the binding's.
  std::expected<void, BrowserClipboardLedgerFailure> record(std::string requestID, Scope scope, TimePoint deadline,
                                                            TimePoint now);
  // The delivery of `requestID` seen, from `scope`: the entry, removed; a scope that differs keeps it.
  std::expected<Entry, BrowserClipboardLedgerFailure> acknowledge(std::string_view requestID, const Scope& scope);

  // The entry of `requestID`, while it is pending.
  const Entry* pendingEntry(std::string_view requestID) const;
  // Entries whose deadline is at or before `now`; nothing is removed.
  std::vector<Entry> expiredEntries(TimePoint now) const;
  // Entries of one binding on one tab, whatever their execution context.
  std::vector<Entry> entriesMatching(std::string_view bridgeSession, std::string_view bindingName,
                                     std::int64_t tabID) const;
  std::optional<TimePoint> earliestDeadline() const;
  // The binding's page misbehaved (answered wrongly, or not in time): its entries are removed and
  // returned, and the connection with every other binding on it goes on.
  std::vector<Entry> discardBinding(std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID);
  std::size_t pendingCount() const { return pending_.size(); }

  // The connection's socket closed: nothing is pending any more.
  void reset();

 private:
  std::map<std::string, Entry, std::less<>> pending_;
};

}  // namespace browser_provider

template <>
struct std::hash<browser_provider::BrowserClipboardResponseLedger::Scope> {
  std::size_t operator()(const browser_provider::BrowserClipboardResponseLedger::Scope& scope) const noexcept;
};
