#pragma once
// The broker's host connections as the release of a client's resources reaches them: each call finds
// the live connection of the target itself and answers whether there was one, so an entry whose
// connection is gone is simply forgotten. Every call takes the connection's own lock for its step.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

using BrokerReleaseDeadline = std::chrono::steady_clock::time_point;

class BrokerHostConnections {
 public:
  virtual ~BrokerHostConnections() = default;

  // Removes the clipboard installation of (session, binding, tab); the number of clipboard answers of that
  // binding already sent into the page and not yet settled. Nothing when the target has no live connection.
  virtual std::optional<std::size_t> removeClipboardInstallation(const BrowserConnectionBrokerTarget& target,
                                                                 std::string_view clipboardSession,
                                                                 std::string_view bindingName, std::int64_t tabID) = 0;
  // Each gives up one thing the client held; failures are the connection's to handle, not reported.
  virtual void endDebuggerSubscription(const BrowserConnectionBrokerTarget& target, std::string_view identifier,
                                       BrokerReleaseDeadline deadline) = 0;
  virtual void endDownloadSubscription(const BrowserConnectionBrokerTarget& target, std::string_view identifier,
                                       BrokerReleaseDeadline deadline) = 0;
  // False when the target has no live connection: the client's further leases there are forgotten.
  virtual bool releaseDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tabID,
                                    BrokerReleaseDeadline deadline) = 0;
};

}  // namespace browser_provider
