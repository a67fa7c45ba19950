#pragma once
// For tests: the chromium page connection with the extension's tabs.get as the export reads it, without a
// time-out of its own and with the tab's title (from the browser's own target list); every other call and
// the debugger lease go to the chromium page connection unchanged.
#include <cstdint>
#include <map>
#include <string>

#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"

namespace browser_provider::testing {

class TitledPageConnection final : public PageSessionConnection {
 public:
  TitledPageConnection(ChromiumDebuggingPipe& browser, ChromiumPageConnection& pages)
      : browser_(&browser), pages_(&pages) {}

  // A new tab showing `url`, loaded, as the chromium page connection opens it; its tab id.
  std::expected<std::int64_t, std::string> openTab(const std::string& url);
  // The tab's browser target, for a test that changes the page behind the export's back.
  const std::string& targetOf(std::int64_t tabID) const { return targets_.at(tabID); }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override;
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return pages_->acquireDebuggerLease(tabID, deadline);
  }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return pages_->releaseDebuggerLease(tabID, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                       TimePoint deadline) override {
    return pages_->prepareFlatSessions(tabID, deadline);
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                       TimePoint deadline) override {
    return pages_->flatSessionSnapshot(tabID, deadline);
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) override {
    return pages_->waitForDebuggerEvent(subscriptionID, deadline);
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                      TimePoint deadline) override {
    return pages_->unsubscribeDebuggerEvents(subscriptionID, deadline);
  }

  // The tabs.get calls made, as sent.
  std::vector<foundation::JsonObject> tabReads;

 private:
  ChromiumDebuggingPipe* browser_;
  ChromiumPageConnection* pages_;
  std::map<std::int64_t, std::string> targets_;
};

}  // namespace browser_provider::testing
