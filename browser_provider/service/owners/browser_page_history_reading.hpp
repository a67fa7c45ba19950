#pragma once
// The page operations' read of a tab's adjacent history entry, which the approval of a back or forward
// move is bound to.
#include <expected>
#include <memory>

#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"

namespace browser_provider {

class BrowserPageHistoryReading {
 public:
  virtual ~BrowserPageHistoryReading() = default;
  virtual std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> readPageHistoryTransition(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
      bool forward) = 0;
};

// Without the page operations: the move's method is reported unavailable.
class UnbuiltBrowserPageHistoryReading final : public BrowserPageHistoryReading {
 public:
  std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> readPageHistoryTransition(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>&, const BrowserPageTarget&, bool forward) override {
    return std::unexpected(
        BrowserProgramFailure::browserMethodUnavailable(forward ? "browser.page.forward" : "browser.page.back"));
  }
};

}  // namespace browser_provider
