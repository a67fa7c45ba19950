#pragma once
// For tests: tab 7 whose DevTools commands are answered from a script, for the orders of events and the
// answers a real page cannot be made to give (a document that changes between two mouse events, a press
// whose answer is lost). It records every command; the frame tree shows `document`, which a test may
// change from within `answer` to play a navigation at a chosen moment.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider::testing {

class ScriptedPointerPage final : public PageSessionConnection {
 public:
  struct Command {
    std::string method;
    foundation::Json parameters;
  };
  using Answer = std::function<std::optional<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>>(
      const Command&, std::size_t index)>;

  static BrowserPageTarget tab() { return {"instance", "connection", 7}; }
  static BrowserPageMainFrame firstDocument() { return {"main", "loader-1", "http://site-a.test/pages/page.html"}; }

  BrowserPageMainFrame document = firstDocument();
  // Consulted first for every command (its index among all commands sent); none: the default answer.
  Answer answer = [](const Command&, std::size_t) { return std::nullopt; };
  foundation::Json layoutMetrics = foundation::JsonObject{
      {"cssVisualViewport", foundation::JsonObject{{"clientWidth", 800}, {"clientHeight", 600}}}};
  std::vector<Command> commands;

  // The commands sent of `method`, in order.
  std::vector<Command> sent(std::string_view method) const {
    std::vector<Command> found;
    for (const auto& command : commands) {
      if (command.method == method) found.push_back(command);
    }
    return found;
  }
  // The "type" of each mouse event sent, in order.
  std::vector<std::string> mouseEvents() const {
    std::vector<std::string> types;
    for (const auto& command : sent("Input.dispatchMouseEvent"))
      types.push_back(*command.parameters.findString("type"));
    return types;
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    if (*findString(arguments, "namespace") == "tabs") {
      return BrowserProgramJSONValue(foundation::JsonObject{{"id", tab().tabID}, {"windowId", 1}});
    }
    const auto& list = *findMember(arguments, "arguments")->ifArray();
    commands.push_back({*list.at(1).ifString(), list.at(2)});
    if (auto scripted = answer(commands.back(), commands.size() - 1)) return *scripted;
    const auto& method = commands.back().method;
    if (method == "Page.getFrameTree") {
      return BrowserProgramJSONValue(foundation::JsonObject{
          {"frameTree", foundation::JsonObject{{"frame", foundation::JsonObject{{"id", document.frameID},
                                                                                {"loaderId", document.loaderID},
                                                                                {"url", document.url}}}}}});
    }
    if (method == "Page.getLayoutMetrics") return BrowserProgramJSONValue(layoutMetrics);
    return BrowserProgramJSONValue(foundation::JsonObject{});
  }
  // The lease and the events are the scripted click connection's: always granted, never any event.
  std::expected<void, BrowserProgramFailure> acquireDebuggerLease(std::int64_t tab, TimePoint deadline) override {
    return rest_.acquireDebuggerLease(tab, deadline);
  }
  std::expected<void, BrowserProgramFailure> releaseDebuggerLease(std::int64_t tab, TimePoint deadline) override {
    return rest_.releaseDebuggerLease(tab, deadline);
  }
  std::expected<std::string, BrowserProgramFailure> prepareFlatSessions(std::int64_t tab, TimePoint deadline) override {
    return rest_.prepareFlatSessions(tab, deadline);
  }
  std::expected<DebuggerFlatSessionSnapshot, BrowserProgramFailure> flatSessionSnapshot(std::int64_t tab,
                                                                                        TimePoint deadline) override {
    return rest_.flatSessionSnapshot(tab, deadline);
  }
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> waitForDebuggerEvent(
      const std::string& subscription, TimePoint deadline) override {
    return rest_.waitForDebuggerEvent(subscription, deadline);
  }
  std::expected<void, BrowserProgramFailure> unsubscribeDebuggerEvents(const std::string& subscription,
                                                                       TimePoint deadline) override {
    return rest_.unsubscribeDebuggerEvents(subscription, deadline);
  }

 private:
  ScriptedPageConnection rest_;
};

}  // namespace browser_provider::testing
