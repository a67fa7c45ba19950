#pragma once
// For tests: the scripted tab of the observers as a download waiter meets it, over a real Unix socket. It
// answers from a small model (the tab, its main frame, queues of debugger and download events the test
// fills, the answer to a download search), can fail any request with a given failure, and keeps every
// request in order, a DevTools command by its method.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/poll_until_result.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider::testing {


// One DevTools command the broker was asked to send.
struct ScriptedDevToolsCommand {
  std::string method;
  foundation::JsonObject params;
  std::optional<std::string> sessionID;
};

class ScriptedDownloadBroker {
 public:
  ScriptedDownloadBroker() {
    tab_.with([](ScriptedObservedTab::State& state) {
      state.tab = foundation::JsonObject{{"id", kScriptedTabID}, {"windowId", 1}};
      state.frameTree = foundation::JsonObject{{"frameTree", foundation::JsonObject{{"frame", mainFrame()}}}};
    });
  }

  BrowserPageTarget target() const { return {"instance-1", "connection-1", kScriptedTabID}; }

  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(std::chrono::milliseconds timeout) {
    return makeWaiter(clock_.now() + timeout, clock_);
  }
  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(foundation::Clock::TimePoint deadline,
                                                                   const foundation::Clock& clock) {
    return std::make_unique<CorvaneZurireviBrowserDownloadWaiter>("request-1", "invocation-1", target(),
                                                                  tab_.connection(), tab_.broker(), deadline, clock);
  }

  // The model, changed by the test.
  void queueDebuggerEvent(std::string method, foundation::JsonObject parameters,
                          std::optional<std::string> sessionID = std::nullopt) {
    auto event = ScriptedObservedTab::event(std::move(method), std::move(parameters), sessionID.has_value());
    if (sessionID) event.ifObject()->emplace("sourceSessionId", *sessionID);
    tab_.with([&](ScriptedObservedTab::State& state) { state.events.push_back(std::move(event)); });
  }
  void queueDownloadEvent(CorvaneZurireviDownloadEventName name, foundation::Json payload) {
    const std::string wire(wireName(name));
    tab_.with([&](ScriptedObservedTab::State& state) {
      state.downloads.events[wire].emplace_back(foundation::JsonObject{{"name", wire}, {"payload", std::move(payload)}});
    });
  }
  void answerTab(foundation::Json tab) {
    tab_.with([&](ScriptedObservedTab::State& state) { state.tab = std::move(tab); });
  }
  void answerFrameTree(foundation::Json tree) {
    tab_.with([&](ScriptedObservedTab::State& state) { state.frameTree = std::move(tree); });
  }
  void answerSearch(foundation::Json items) {
    tab_.with([&](ScriptedObservedTab::State& state) { state.downloads.search = std::move(items); });
  }
  // `step` is a broker operation, or the name a call is logged under (a DevTools method, "tabs.get",
  // "downloads.search"). Every later request of it fails with `failure`.
  void fail(const std::string& step, const BrowserProgramFailure& failure) {
    // DevTools domains begin with a capital, the broker's operations and extension namespaces do not.
    tab_.fail(std::isupper(static_cast<unsigned char>(step.front())) != 0 ? "sendCommand " + step : step, failure);
  }

  // What was asked, in order: broker operations by name, calls by their DevTools method, "tabs.get" or
  // "downloads.search".
  std::vector<std::string> steps() const {
    auto names = tab_.requestNames();
    for (auto& name : names) {
      if (name.starts_with("sendCommand ")) name.erase(0, std::string_view("sendCommand ").size());
    }
    return names;
  }
  std::vector<ScriptedDevToolsCommand> commands() const {
    std::vector<ScriptedDevToolsCommand> commands;
    for (const auto& request : requests()) {
      const auto* call = request.operation == "connection.call" ? foundation::findString(request.arguments, "method")
                                                                : nullptr;
      if (call == nullptr || *call != "sendCommand") continue;
      const auto& arguments = *request.arguments.at("arguments").ifArray();
      const auto* session = foundation::findString(*arguments.at(0).ifObject(), "sessionId");
      commands.push_back({*arguments.at(1).ifString(), *arguments.at(2).ifObject(),
                          session != nullptr ? std::optional<std::string>(*session) : std::nullopt});
    }
    return commands;
  }
  std::vector<BrokerRequest> requests() const {
    return tab_.with([](ScriptedObservedTab::State& state) { return state.seen; });
  }
  std::size_t count(std::string_view step) const { return static_cast<std::size_t>(std::ranges::count(steps(), step)); }
  void forgetSteps() {
    tab_.with([](ScriptedObservedTab::State& state) { state.seen.clear(); });
  }

  static foundation::JsonObject mainFrame() {
    return {{"id", "main"}, {"loaderId", "loader-1"}, {"url", "https://docs.test/page"}};
  }

 private:
  // Reading what it saw takes the tab's lock.
  mutable ScriptedObservedTab tab_;
  foundation::SystemClock clock_;
};

// A failure of the waiter on the scripted tab.
inline BrowserProgramFailure downloadWaiterFailure(BrowserDownloadFailureKind kind, std::string evidence,
                                                   bool started = false,
                                                   std::optional<std::int64_t> id = std::nullopt) {
  return BrowserProgramFailure::browserDownloadFailed(
      kind, std::move(evidence), BrowserPageTarget{"instance-1", "connection-1", kScriptedTabID}.jsonValue(), started,
      id);
}

// A failure the extension reports, which says nothing about the broker.
inline BrowserProgramFailure extensionAPIError(std::string message) {
  return BrowserProgramFailure::zurireviAPIError("API_ERROR", std::move(message));
}

// The parameters of a paused main-frame document response.
inline foundation::JsonObject pausedResponse(std::string requestID, std::string url, std::int64_t status,
                                             const std::vector<std::pair<std::string, std::string>>& headers,
                                             std::string frameID = "main") {
  foundation::JsonArray list;
  for (const auto& [name, value] : headers) list.emplace_back(foundation::JsonObject{{"name", name}, {"value", value}});
  return {{"requestId", std::move(requestID)},
          {"resourceType", "Document"},
          {"request", foundation::JsonObject{{"url", std::move(url)}, {"method", "GET"}}},
          {"frameId", std::move(frameID)},
          {"responseStatusCode", status},
          {"responseHeaders", std::move(list)}};
}

// A download item as the browser reports it.
inline foundation::JsonObject downloadItem(std::int64_t id, std::string url, std::string state,
                                           std::string filename = "", bool exists = false) {
  return {{"id", id},
          {"url", std::move(url)},
          {"filename", std::move(filename)},
          {"state", std::move(state)},
          {"danger", "safe"},
          {"totalBytes", 5},
          {"fileSize", 5},
          {"exists", exists}};
}

// A change of a download's state.
inline foundation::JsonObject stateChange(std::int64_t id, std::string current, std::string previous = "in_progress") {
  return {{"id", id},
          {"state", foundation::JsonObject{{"current", std::move(current)}, {"previous", std::move(previous)}}}};
}

}  // namespace browser_provider::testing
