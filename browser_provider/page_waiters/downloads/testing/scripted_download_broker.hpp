#pragma once
// For tests: the broker with one tab of one browser behind it, played by a thread of the test on a real
// Unix socket. It answers the operations a download waiter sends from a small model (the tab, its main
// frame, queues of debugger and download events the test fills, the answer to a download search), can
// fail any of them with a given failure, and keeps every request in order.
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::testing {


// One DevTools command the broker was asked to send.
struct ScriptedDevToolsCommand {
  std::string method;
  foundation::JsonObject params;
  std::optional<std::string> sessionID;
};

class ScriptedDownloadBroker {
 public:
  using CommandHook = std::function<void(ScriptedDownloadBroker&, const ScriptedDevToolsCommand&)>;

  ScriptedDownloadBroker()
      : broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }),
        client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
            BrokerClientSettings{broker_.path(), "nonce", std::nullopt, "5c1a0e2b-7d3f-4e6a-9b8c-0d1e2f3a4b5c"})) {
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = "instance-1";
    record.connectionID = "connection-1";
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  ~ScriptedDownloadBroker() { client_->disconnect(); }

  BrowserPageTarget target() const { return {"instance-1", "connection-1", kScriptedTabID}; }

  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(std::chrono::milliseconds timeout) {
    return makeWaiter(clock_.now() + timeout, clock_);
  }
  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(foundation::Clock::TimePoint deadline,
                                                                   const foundation::Clock& clock) {
    return std::make_unique<CorvaneZurireviBrowserDownloadWaiter>("request-1", "invocation-1", target(), connection_,
                                                                  client_, deadline, clock);
  }

  // The model, changed by the test (or by a command hook, on the broker's thread).
  void queueDebuggerEvent(std::string method, foundation::JsonObject parameters,
                          std::optional<std::string> sessionID = std::nullopt) {
    const std::lock_guard guard(lock_);
    foundation::JsonObject event{{"method", std::move(method)},
                                 {"parameters", std::move(parameters)},
                                 {"hasChildSession", sessionID.has_value()}};
    if (sessionID) event.emplace("sourceSessionId", *sessionID);
    debuggerEvents_.emplace_back(std::move(event));
  }
  void queueDownloadEvent(CorvaneZurireviDownloadEventName name, foundation::Json payload) {
    const std::lock_guard guard(lock_);
    auto& queue = name == CorvaneZurireviDownloadEventName::created ? createdEvents_ : changedEvents_;
    queue.emplace_back(foundation::JsonObject{{"name", std::string(wireName(name))}, {"payload", std::move(payload)}});
  }
  void answerTab(foundation::Json tab) {
    const std::lock_guard guard(lock_);
    tab_ = std::move(tab);
  }
  void answerFrameTree(foundation::Json tree) {
    const std::lock_guard guard(lock_);
    frameTree_ = std::move(tree);
  }
  void answerSearch(foundation::Json items) {
    const std::lock_guard guard(lock_);
    search_ = std::move(items);
  }
  // `step` is a broker operation, or the name a call is logged under (a DevTools method, "tabs.get",
  // "downloads.search"). Every later request of it fails with `failure`.
  void fail(std::string step, BrowserProgramFailure failure) {
    const std::lock_guard guard(lock_);
    failures_.insert_or_assign(std::move(step), std::move(failure));
  }
  void onCommand(CommandHook hook) {
    const std::lock_guard guard(lock_);
    hook_ = std::move(hook);
  }

  // What was asked, in order: broker operations by name, calls by their DevTools method, "tabs.get" or
  // "downloads.search".
  std::vector<std::string> steps() const {
    const std::lock_guard guard(lock_);
    return steps_;
  }
  std::vector<ScriptedDevToolsCommand> commands() const {
    const std::lock_guard guard(lock_);
    return commands_;
  }
  std::vector<BrokerRequest> requests() const {
    const std::lock_guard guard(lock_);
    return requests_;
  }
  std::size_t count(std::string_view step) const {
    const std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::ranges::count(steps_, step));
  }
  void forgetSteps() {
    const std::lock_guard guard(lock_);
    steps_.clear();
    commands_.clear();
    requests_.clear();
  }

  static foundation::JsonObject mainFrame() {
    return {{"id", "main"}, {"loaderId", "loader-1"}, {"url", "https://docs.test/page"}};
  }

 private:
  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      auto answer = respond(*request);
      // The broker waits for the connection's next event up to the time-out; this one has none to give.
      if (request->operation == "connection.event.poll") {
        const std::int64_t* timeout = foundation::findMember(request->arguments, "timeoutMs")->ifInteger();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(*timeout, 5)));
      }
      peer.send(toJSON(answer ? BrokerResponse{clientID, request->requestID, BrokerResponse::Result{*answer}}
                              : BrokerResponse{clientID, request->requestID,
                                               BrokerResponse::Failure{brokerFailureObject(answer.error())}}));
    }
  }

  static foundation::Json pop(std::deque<foundation::Json>& queue) {
    if (queue.empty()) return nullptr;
    foundation::Json front = std::move(queue.front());
    queue.pop_front();
    return front;
  }

  std::expected<foundation::Json, BrowserProgramFailure> respond(const BrokerRequest& request) {
    const std::lock_guard guard(lock_);
    requests_.push_back(request);
    std::string step = request.operation;
    const auto& arguments = request.arguments;
    const foundation::JsonArray* callArguments = nullptr;
    if (request.operation == "connection.call") {
      const std::string* nameSpace = foundation::findString(arguments, "namespace");
      const std::string* method = foundation::findString(arguments, "method");
      callArguments = foundation::findMember(arguments, "arguments")->ifArray();
      step = *nameSpace + "." + *method;
      if (step == "debugger.sendCommand") {
        const foundation::JsonObject& debuggee = *callArguments->at(0).ifObject();
        const std::string* session = foundation::findString(debuggee, "sessionId");
        ScriptedDevToolsCommand command{*callArguments->at(1).ifString(), *callArguments->at(2).ifObject(),
                                        session != nullptr ? std::optional<std::string>(*session) : std::nullopt};
        step = command.method;
        commands_.push_back(command);
        if (hook_) hook_(*this, command);
      }
    }
    steps_.push_back(step);
    if (const auto failing = failures_.find(step); failing != failures_.end()) return std::unexpected(failing->second);
    if (step == "tabs.get") return tab_;
    if (step == "downloads.search") return search_;
    if (step == "Page.getFrameTree") return frameTree_;
    if (request.operation == "connection.call") return foundation::JsonObject{};
    if (step == "debugger.subscribe") return foundation::JsonObject{{"subscriptionId", "debugger-events"}};
    if (step == "downloads.subscribe") return *foundation::findString(arguments, "event") + "-events";
    if (step == "debugger.event.dequeue") return pop(debuggerEvents_);
    if (step == "downloads.event.dequeue") {
      return pop(*foundation::findString(arguments, "subscriptionId") == "onCreated-events" ? createdEvents_
                                                                                            : changedEvents_);
    }
    if (step == "connection.event.poll") return false;
    return nullptr;
  }

  foundation::testing::TemporaryDirectory directory_;
  mutable std::recursive_mutex lock_;
  foundation::Json tab_ = foundation::JsonObject{{"id", kScriptedTabID}, {"windowId", 1}};
  foundation::Json frameTree_ = foundation::JsonObject{{"frameTree", foundation::JsonObject{{"frame", mainFrame()}}}};
  foundation::Json search_ = foundation::JsonArray{};
  std::deque<foundation::Json> debuggerEvents_;
  std::deque<foundation::Json> createdEvents_;
  std::deque<foundation::Json> changedEvents_;
  std::map<std::string, BrowserProgramFailure, std::less<>> failures_;
  CommandHook hook_;
  std::vector<std::string> steps_;
  std::vector<ScriptedDevToolsCommand> commands_;
  std::vector<BrokerRequest> requests_;
  foundation::SystemClock clock_;
  ScriptedBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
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

// Polls until the waiter gives its result; none when it gives none within `patience`.
inline std::optional<CorvaneZurireviBrowserDownloadWaiter::Result> pollUntilResult(
    CorvaneZurireviBrowserDownloadWaiter& waiter, std::chrono::milliseconds patience = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    if (auto result = waiter.poll()) return result;
  }
  return std::nullopt;
}

}  // namespace browser_provider::testing
