#pragma once
// For tests: one tab behind the scripted broker, as a persistent observer or a page waiter meets it over a
// real Unix socket. It answers the tab checks, the frame tree, the ready state, leases, subscriptions, the
// event queue and DevTools commands from its state, which the test changes between calls, and keeps every
// request it saw; the extension's download events and search come from it too. A command's reaction may
// change the state (a dialog's closed event queued once it is answered).
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser_provider/persistent_observers/tab_observation/testing/queued_events.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::testing {

inline constexpr std::int64_t kObservedTabID = 41;

class ScriptedObservedTab {
 public:
  struct State {
    foundation::Json tab = foundation::JsonObject{{"id", kObservedTabID}, {"windowId", 1}};
    // The ids "tabs.query" lists, after two elements that are no tab.
    std::vector<std::int64_t> listedTabs{kObservedTabID};
    std::string frameID = "F1";
    std::string loaderID = "L1";
    std::string url = "https://a.test/page";
    // What "document.readyState" evaluates to.
    std::string readyState = "complete";
    // Answered to "Page.getFrameTree" in place of the fields above.
    std::optional<foundation::Json> frameTree;
    // The page navigates here while "Page.enable" is answered, before any event can be reported.
    std::optional<std::string> urlOnPageEnable;
    // Answers of DevTools commands other than the frame tree, by method; an empty object otherwise.
    std::map<std::string, foundation::Json> commandResults;
    // Answers of broker operations that are not extension calls ("connection.status"), by name; JSON null
    // otherwise.
    std::map<std::string, foundation::Json> operationResults;
    // Run under the lock when a command is answered, before its answer is written.
    std::function<void(State&, const std::string& method, const foundation::JsonObject& parameters)> onCommand;
    // Commands answered only after a progress frame saying they were dispatched.
    bool reportDispatch = true;
    std::deque<foundation::Json> events;
    // The extension's download events by name ("onCreated", "onChanged"), and the items of a search.
    std::map<std::string, std::deque<foundation::Json>, std::less<>> downloadEvents;
    foundation::Json downloadSearch = foundation::JsonArray{};
    // Requests answered with a failure, by name (see requestNames), after the first `answeredFirst` of them.
    struct Failing {
      BrowserProgramFailure failure;
      int answeredFirst = 0;
    };
    std::map<std::string, Failing> failures;
    std::vector<BrokerRequest> seen;
  };

  ScriptedObservedTab()
      : broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }),
        client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
            BrokerClientSettings{broker_.path(), "nonce", std::nullopt, "9d3e1f20-7a4b-4c5d-8e6f-1a2b3c4d5e6f"})) {
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = "instance-1";
    record.connectionID = "connection-1";
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  ~ScriptedObservedTab() { client_->disconnect(); }
  ScriptedObservedTab(const ScriptedObservedTab&) = delete;
  ScriptedObservedTab& operator=(const ScriptedObservedTab&) = delete;

  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return connection_; }
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>& broker() const { return client_; }

  // The state under its lock, for the test to read or change.
  template <class Change>
  auto with(Change change) {
    const std::lock_guard guard(lock_);
    return change(state_);
  }
  static foundation::Json event(std::string method, foundation::JsonObject parameters, bool hasChildSession = false) {
    return foundation::JsonObject{
        {"method", std::move(method)}, {"parameters", std::move(parameters)}, {"hasChildSession", hasChildSession}};
  }
  void queueEvent(std::string method, foundation::JsonObject parameters, bool hasChildSession = false) {
    with([&](State& state) {
      state.events.push_back(event(std::move(method), std::move(parameters), hasChildSession));
    });
  }
  // Requests named `name` are answered with `failure`, after the first `answeredFirst` of them.
  void fail(const std::string& name, const BrowserProgramFailure& failure, int answeredFirst = 0) {
    with([&](State& state) { state.failures.insert_or_assign(name, State::Failing{failure, answeredFirst}); });
  }
  // The names of the requests seen: the operation, "sendCommand " and the DevTools method of a command, or
  // the extension call ("tabs.get").
  std::vector<std::string> requestNames() {
    return with([](State& state) {
      std::vector<std::string> names;
      for (const auto& request : state.seen) names.push_back(nameOf(request));
      return names;
    });
  }
  std::size_t count(std::string_view name) {
    const auto names = requestNames();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  // The arguments of every request named `name`, in order (a command's params object for a command).
  std::vector<foundation::Json> argumentsOf(std::string_view name) {
    return with([&](State& state) {
      std::vector<foundation::Json> arguments;
      for (const auto& request : state.seen) {
        if (nameOf(request) != name) continue;
        arguments.push_back(name.starts_with("sendCommand ") ? request.arguments.at("arguments").ifArray()->at(2)
                                                             : foundation::Json(request.arguments));
      }
      return arguments;
    });
  }

 private:
  static std::string nameOf(const BrokerRequest& request) {
    if (request.operation != "connection.call") return request.operation;
    const auto* apiNamespace = foundation::findString(request.arguments, "namespace");
    const auto* method = foundation::findString(request.arguments, "method");
    if (apiNamespace == nullptr || method == nullptr) return "connection.call ?";
    if (*apiNamespace != "debugger") return *apiNamespace + "." + *method;
    const auto* arguments = foundation::findMember(request.arguments, "arguments");
    const auto* command = arguments != nullptr && arguments->ifArray() != nullptr && arguments->ifArray()->size() == 3
                              ? arguments->ifArray()->at(1).ifString()
                              : nullptr;
    return "sendCommand " + (command != nullptr ? *command : std::string("?"));
  }

  foundation::Json answer(const BrokerRequest& request, const std::string& name) {
    if (name == "tabs.get") return state_.tab;
    if (name == "tabs.query") {
      foundation::JsonArray tabs{"not a tab", foundation::JsonObject{{"id", "7"}}};
      for (const auto id : state_.listedTabs) tabs.push_back(foundation::JsonObject{{"id", id}});
      return tabs;
    }
    if (name.starts_with("sendCommand ")) {
      const std::string method = name.substr(std::string_view("sendCommand ").size());
      const auto* parameters = request.arguments.at("arguments").ifArray()->at(2).ifObject();
      if (state_.onCommand)
        state_.onCommand(state_, method, parameters != nullptr ? *parameters : foundation::JsonObject{});
      if (method == "Page.getFrameTree") {
        if (state_.frameTree) return *state_.frameTree;
        return foundation::JsonObject{
            {"frameTree", foundation::JsonObject{{"frame", foundation::JsonObject{{"id", state_.frameID},
                                                                                  {"loaderId", state_.loaderID},
                                                                                  {"url", state_.url}}}}}};
      }
      if (method == "Page.enable" && state_.urlOnPageEnable) {
        state_.url = *std::exchange(state_.urlOnPageEnable, std::nullopt);
        state_.loaderID += "+";
      }
      const auto result = state_.commandResults.find(method);
      if (result != state_.commandResults.end()) return result->second;
      const auto* expression = parameters != nullptr ? foundation::findString(*parameters, "expression") : nullptr;
      if (method == "Runtime.evaluate" && expression != nullptr && *expression == "document.readyState") {
        return foundation::JsonObject{
            {"result", foundation::JsonObject{{"type", "string"}, {"value", state_.readyState}}}};
      }
      return foundation::JsonObject{};
    }
    if (name == "debugger.subscribe") return foundation::JsonObject{{"subscriptionId", "sub-1"}};
    if (name == "debugger.event.dequeue") return popFront(state_.events);
    if (name == "downloads.search") return state_.downloadSearch;
    if (name == "downloads.subscribe") return *foundation::findString(request.arguments, "event") + "-events";
    if (name == "downloads.event.dequeue") {
      const std::string subscription = *foundation::findString(request.arguments, "subscriptionId");
      return popFront(state_.downloadEvents[subscription.substr(0, subscription.rfind("-events"))]);
    }
    if (name == "connection.event.poll") {
      return !state_.events.empty() || std::ranges::any_of(state_.downloadEvents, [](const auto& queue) {
        return !queue.second.empty();
      });
    }
    if (const auto result = state_.operationResults.find(name); result != state_.operationResults.end()) {
      return result->second;
    }
    return nullptr;
  }

  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      BrokerResponse response{clientID, request->requestID, BrokerResponse::Result{nullptr}};
      {
        const std::lock_guard guard(lock_);
        const std::string name = nameOf(*request);
        state_.seen.push_back(*request);
        if (request->operation == "connection.call" && state_.reportDispatch) {
          peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
        }
        const auto failing = state_.failures.find(name);
        if (failing != state_.failures.end() && failing->second.answeredFirst-- <= 0) {
          response.outcome = BrokerResponse::Failure{brokerFailureObject(failing->second.failure)};
        } else {
          response.outcome = BrokerResponse::Result{answer(*request, name)};
        }
      }
      peer.send(toJSON(response));
    }
  }

  foundation::testing::TemporaryDirectory directory_;
  std::mutex lock_;
  State state_;
  ScriptedBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
};

}  // namespace browser_provider::testing
