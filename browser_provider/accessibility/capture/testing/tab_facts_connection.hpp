#pragma once
// For tests: a page-session connection that answers "tabs.get" with the facts the test sets (the
// browser bed knows no windows or titles) and passes every other call to `inner`, a real browser or a
// scripted page. Each "tabs.get" call is noted with its arguments.
#include <cstddef>
#include <functional>
#include <vector>

#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"

namespace browser_provider::testing {

class TabFactsConnection final : public PageSessionConnection {
 public:
  // The answer to the n-th "tabs.get" call, counted from 0.
  using Facts = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(std::size_t)>;

  TabFactsConnection(PageSessionConnection& inner, Facts facts) : inner_(&inner), facts_(std::move(facts)) {}

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    const auto nameSpace = arguments.find("namespace");
    const auto method = arguments.find("method");
    if (nameSpace != arguments.end() && method != arguments.end() && nameSpace->second == foundation::Json("tabs") &&
        method->second == foundation::Json("get")) {
      tabCalls.push_back(arguments);
      return facts_(tabCalls.size() - 1);
    }
    return inner_->call(arguments);
  }
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return inner_->acquireDebuggerLease(tabID, deadline);
  }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tabID, TimePoint deadline) override {
    return inner_->releaseDebuggerLease(tabID, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tabID,
                                                                        TimePoint deadline) override {
    return inner_->prepareFlatSessions(tabID, deadline);
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tabID,
                                                                                        TimePoint deadline) override {
    return inner_->flatSessionSnapshot(tabID, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t tabID,
                                                                           TimePoint deadline) override {
    return inner_->subscribeDebuggerEvents(tabID, deadline);
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscriptionID, TimePoint deadline) override {
    return inner_->waitForDebuggerEvent(subscriptionID, deadline);
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                       TimePoint deadline) override {
    return inner_->unsubscribeDebuggerEvents(subscriptionID, deadline);
  }

  std::vector<foundation::JsonObject> tabCalls;

 private:
  PageSessionConnection* inner_;
  Facts facts_;
};

}  // namespace browser_provider::testing
