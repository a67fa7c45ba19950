#pragma once
// For tests and benchmarks: a page connection that hands everything to `inner`, for a subclass to note
// or change one kind of request in front of a real browser.
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"

namespace browser_provider::testing {

class ForwardingPageConnection : public PageSessionConnection {
 public:
  explicit ForwardingPageConnection(PageSessionConnection& inner) : inner_(&inner) {}

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    return inner_->call(arguments);
  }
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tab, TimePoint deadline) override {
    return inner_->acquireDebuggerLease(tab, deadline);
  }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tab, TimePoint deadline) override {
    return inner_->releaseDebuggerLease(tab, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tab, TimePoint deadline) override {
    return inner_->prepareFlatSessions(tab, deadline);
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tab,
                                                                                       TimePoint deadline) override {
    return inner_->flatSessionSnapshot(tab, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tab,
                                                                           TimePoint deadline) override {
    return inner_->subscribeDebuggerEvents(tab, deadline);
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscription, TimePoint deadline) override {
    return inner_->waitForDebuggerEvent(subscription, deadline);
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscription,
                                                                      TimePoint deadline) override {
    return inner_->unsubscribeDebuggerEvents(subscription, deadline);
  }

 private:
  PageSessionConnection* inner_;
};

}  // namespace browser_provider::testing
