#pragma once
// For tests: a page-session connection that answers each DevTools command from a script by its method,
// hands out scripted events one at a time (none left is the deadline passing), and records the commands
// and the subscription's end. For the rows no real page gives: malformed answers, failed commands and
// unsubscriptions, events in an order of the test's choosing.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider::testing {

class ScriptedPageEvents final : public PageSessionConnection {
 public:
  using Answer = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>()>;

  // The answer to `method`, every time it is sent; a method without one answers {}.
  std::map<std::string, Answer, std::less<>> answers;
  std::deque<foundation::JsonObject> events;
  std::optional<BrowserProgramFailure> unsubscribeFailure;
  std::vector<std::string> commands;
  std::vector<std::string> unsubscribed;

  void answer(const std::string& method, foundation::Json result) {
    answers[method] = [result] { return BrowserProgramJSONValue(result); };
  }
  void fail(const std::string& method, BrowserProgramFailure failure) {
    answers[method] = [failure]() -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
      return std::unexpected(failure);
    };
  }
  void event(std::string method, foundation::JsonObject parameters = {}) {
    events.push_back(foundation::JsonObject{{"method", std::move(method)}, {"params", std::move(parameters)}});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    if (*foundation::findString(arguments, "namespace") == "tabs") {
      return BrowserProgramJSONValue(foundation::JsonObject{{"id", std::int64_t{7}}, {"windowId", std::int64_t{1}}});
    }
    const auto& list = *foundation::findMember(arguments, "arguments")->ifArray();
    const std::string method = *list[1].ifString();
    commands.push_back(method);
    const auto found = answers.find(method);
    if (found == answers.end()) return BrowserProgramJSONValue(foundation::JsonObject{});
    return found->second();
  }
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t, TimePoint) override { return {}; }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t, TimePoint) override {
    return "flat";
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t,
                                                                                        TimePoint) override {
    return DebuggerFlatSessionSnapshot{};
  }
  std::expected<std::string, BrowserProgramFailure> subscribeDebuggerEvents(std::int64_t, TimePoint) override {
    return "subscription-1";
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string&, TimePoint) override {
    if (events.empty()) return std::nullopt;
    BrowserProgramJSONValue next(std::move(events.front()));
    events.pop_front();
    return std::optional<BrowserProgramJSONValue>(std::move(next));
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                      TimePoint) override {
    unsubscribed.push_back(subscriptionID);
    if (unsubscribeFailure) return std::unexpected(*unsubscribeFailure);
    return {};
  }
};

// The frame tree answer of a main frame.
inline foundation::Json frameTreeOf(const std::string& frameID, const std::string& loaderID, const std::string& url) {
  return foundation::JsonObject{
      {"frameTree", foundation::JsonObject{{"frame", foundation::JsonObject{{"id", frameID},
                                                                            {"loaderId", loaderID},
                                                                            {"url", url}}}}}};
}

}  // namespace browser_provider::testing
