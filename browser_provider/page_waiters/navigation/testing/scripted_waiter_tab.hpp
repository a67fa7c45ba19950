#pragma once
// For tests: one tab behind the scripted broker, as the page waiters meet it over a real Unix socket. It
// answers the tab list, the frame tree, the ready state, leases, subscriptions and queued DevTools
// events from its state, which the test changes between polls, and keeps every request it saw.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::testing {


class ScriptedWaiterTab {
 public:
  struct State {
    std::vector<std::int64_t> listedTabs{kScriptedTabID};
    std::string frameID = "F1";
    std::string loaderID = "L1";
    std::string url = "https://a.test/start";
    std::string readyState = "complete";
    // Answered to "Page.getFrameTree" and "Runtime.evaluate" in place of the fields above.
    std::optional<foundation::Json> frameTree;
    std::optional<foundation::Json> evaluation;
    // The page navigates here while "Page.enable" is answered, before any event can be reported.
    std::optional<std::string> urlOnPageEnable;
    std::deque<foundation::Json> events;
    // Requests answered with a failure, by name (see requestNames), after the first `answeredFirst` of them.
    struct Failing {
      BrowserProgramFailure failure;
      int answeredFirst = 0;
    };
    std::map<std::string, Failing> failures;
    std::vector<BrokerRequest> seen;
  };

  ScriptedWaiterTab()
      : broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }),
        client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(BrokerClientSettings{
            broker_.path(), "nonce", std::nullopt, "6a1f0c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"})) {
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = "instance-1";
    record.connectionID = "connection-1";
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  ~ScriptedWaiterTab() { client_->disconnect(); }

  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return connection_; }
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>& broker() const { return client_; }

  // The state under its lock, for the test to read or change.
  template <class Change>
  auto with(Change change) {
    const std::lock_guard guard(lock_);
    return change(state_);
  }
  void queueEvent(std::string method, foundation::JsonObject parameters, bool hasChildSession = false) {
    with([&](State& state) {
      state.events.push_back(foundation::JsonObject{
          {"method", std::move(method)}, {"parameters", std::move(parameters)}, {"hasChildSession", hasChildSession}});
    });
  }
  // Requests named `name` are answered with `failure`, after the first `answeredFirst` of them.
  void fail(const std::string& name, const BrowserProgramFailure& failure, int answeredFirst = 0) {
    with([&](State& state) { state.failures.insert_or_assign(name, State::Failing{failure, answeredFirst}); });
  }
  // The names of the requests seen: the operation, or "sendCommand " and the DevTools method of a command.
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
  // The params of every command `method` sent, in order.
  std::vector<foundation::Json> commandParameters(std::string_view method) {
    return with([&](State& state) {
      std::vector<foundation::Json> parameters;
      for (const auto& request : state.seen) {
        if (nameOf(request) == "sendCommand " + std::string(method)) {
          parameters.push_back(request.arguments.at("arguments").ifArray()->at(2));
        }
      }
      return parameters;
    });
  }

 private:
  static std::string nameOf(const BrokerRequest& request) {
    if (request.operation != "connection.call") return request.operation;
    const auto* apiNamespace = foundation::findString(request.arguments, "namespace");
    if (apiNamespace != nullptr && *apiNamespace == "tabs") return "tabs.query";
    const auto* arguments = foundation::findMember(request.arguments, "arguments");
    const auto* method = arguments != nullptr && arguments->ifArray() != nullptr && arguments->ifArray()->size() == 3
                             ? arguments->ifArray()->at(1).ifString()
                             : nullptr;
    return "sendCommand " + (method != nullptr ? *method : std::string("?"));
  }

  foundation::Json answer(const BrokerRequest& request) {
    const std::string name = nameOf(request);
    if (name == "tabs.query") {
      foundation::JsonArray tabs{"not a tab", foundation::JsonObject{{"id", "7"}}};
      for (const auto id : state_.listedTabs) tabs.push_back(foundation::JsonObject{{"id", id}});
      return tabs;
    }
    if (name == "sendCommand Page.getFrameTree") {
      if (state_.frameTree) return *state_.frameTree;
      return foundation::JsonObject{
          {"frameTree", foundation::JsonObject{{"frame", foundation::JsonObject{{"id", state_.frameID},
                                                                               {"loaderId", state_.loaderID},
                                                                               {"url", state_.url}}}}}};
    }
    if (name == "sendCommand Runtime.evaluate") {
      if (state_.evaluation) return *state_.evaluation;
      return foundation::JsonObject{
          {"result", foundation::JsonObject{{"type", "string"}, {"value", state_.readyState}}}};
    }
    if (name == "sendCommand Page.enable" && state_.urlOnPageEnable) {
      state_.url = *std::exchange(state_.urlOnPageEnable, std::nullopt);
      state_.loaderID += "+";
    }
    if (name.starts_with("sendCommand ")) return foundation::JsonObject{};
    if (name == "debugger.subscribe") return foundation::JsonObject{{"subscriptionId", "sub-1"}};
    if (name == "debugger.event.dequeue") {
      if (state_.events.empty()) return nullptr;
      foundation::Json event = std::move(state_.events.front());
      state_.events.pop_front();
      return event;
    }
    if (name == "connection.event.poll") return !state_.events.empty();
    return nullptr;
  }

  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      BrokerResponse response{clientID, request->requestID, BrokerResponse::Result{nullptr}};
      {
        const std::lock_guard guard(lock_);
        state_.seen.push_back(*request);
        const auto failing = state_.failures.find(nameOf(*request));
        if (failing != state_.failures.end() && failing->second.answeredFirst-- <= 0) {
          response.outcome = BrokerResponse::Failure{brokerFailureObject(failing->second.failure)};
        } else {
          response.outcome = BrokerResponse::Result{answer(*request)};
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
