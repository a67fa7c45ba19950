#pragma once
// For tests: the broker and browser behind the service's observers, over a real Unix socket. It lists
// connections, answers each tab's check, leases, subscriptions and DevTools commands, queues each tab's
// events for its subscription, closes a dialog when it is answered, as the browser would, and takes a
// clipboard bridge's page script, its probe call made from context 1.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/persistent_observers/clipboard_bridge/testing/clipboard_probe_call.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"

namespace browser_provider::testing {

class ObservedTabsBroker {
 public:
  explicit ObservedTabsBroker(std::vector<CorvaneZurireviBrowserDiscoveryRecord> records)
      : records_(std::move(records)), broker_([this](const BrokerRequest& request) { return answer(request); }) {}

  BrokerClientSettings clientSettings() const { return broker_.clientSettings(); }
  const AnsweringBroker& broker() const { return broker_; }

  void openTab(const BrowserPageTarget& target) { with([&] { tabs_[target] = Tab{}; }); }
  // The tab check answers `answer` from now on (another id, no object); nullopt: the tab is gone.
  void replaceTab(const BrowserPageTarget& target, std::optional<foundation::Json> answer) {
    with([&] { tabs_[target].checkAnswer = std::move(answer); });
  }
  void closeTab(const BrowserPageTarget& target) { with([&] { tabs_.erase(target); }); }
  // The tab checks after the first `answeredFirst` fail with `failure`.
  void failTabCheck(const BrowserPageTarget& target, BrowserProgramFailure failure, int answeredFirst = 0) {
    with([&] {
      tabs_[target].checkFailure = std::move(failure);
      tabs_[target].answeredBeforeFailing = answeredFirst;
    });
  }
  void setLive(const std::string& connectionID, bool live) {
    with([&] {
      if (live) {
        deadConnections_.erase(connectionID);
      } else {
        deadConnections_.insert(connectionID);
      }
    });
  }
  void queueEvent(const BrowserPageTarget& target, std::string method, foundation::JsonObject parameters) {
    with([&] {
      tabs_[target].events.push_back(foundation::JsonObject{
          {"method", std::move(method)}, {"parameters", std::move(parameters)}, {"hasChildSession", false}});
    });
  }
  void openDialog(const BrowserPageTarget& target, std::string type, std::string message) {
    queueEvent(target, "Page.javascriptDialogOpening",
               {{"url", "https://a.test/page"}, {"message", std::move(message)}, {"type", std::move(type)},
                {"hasBrowserHandler", false}, {"defaultPrompt", ""}});
  }
  void log(const BrowserPageTarget& target, std::string type, std::string text) {
    foundation::JsonObject argument{{"type", "string"}, {"value", std::move(text)}};
    queueEvent(target, "Runtime.consoleAPICalled",
               {{"type", std::move(type)}, {"args", foundation::JsonArray{std::move(argument)}}});
  }
  // How many requests of `name` were read: an operation, or "tabs.get" and "sendCommand <method>".
  std::size_t count(std::string_view name) const {
    std::size_t seen = 0;
    for (const auto& request : broker_.requests()) seen += nameOf(request) == name ? 1 : 0;
    return seen;
  }

 private:
  struct Tab {
    std::deque<foundation::Json> events;
    std::optional<foundation::Json> checkAnswer;  // the tab's own {"id"} when none
    std::optional<BrowserProgramFailure> checkFailure;
    int answeredBeforeFailing = 0;
  };

  template <class Change>
  void with(Change change) {
    const std::lock_guard held(lock_);
    change();
  }

  static std::string nameOf(const BrokerRequest& request) {
    if (request.operation != "connection.call") return request.operation;
    const auto* apiNamespace = foundation::findString(request.arguments, "namespace");
    const auto* method = foundation::findString(request.arguments, "method");
    if (apiNamespace == nullptr || method == nullptr) return "connection.call ?";
    if (*apiNamespace != "debugger") return *apiNamespace + "." + *method;
    const auto* command = request.arguments.at("arguments").ifArray()->at(1).ifString();
    return "sendCommand " + (command != nullptr ? *command : std::string("?"));
  }

  static std::string connectionOf(const BrokerRequest& request) {
    const auto* connection = request.target ? request.target->findString("connectionId") : nullptr;
    return connection != nullptr ? *connection : std::string();
  }
  static std::string instanceOf(const BrokerRequest& request) {
    const auto* instance = request.target ? request.target->findString("browserInstanceId") : nullptr;
    return instance != nullptr ? *instance : std::string();
  }
  static std::int64_t tabArgument(const BrokerRequest& request) {
    if (const auto* tab = foundation::findMember(request.arguments, "tabId")) return *tab->ifInteger();
    const auto& arguments = *request.arguments.at("arguments").ifArray();
    if (const auto* tab = arguments.at(0).ifInteger()) return *tab;
    return *arguments.at(0).find("tabId")->ifInteger();
  }

  static foundation::JsonObject tabObject(std::int64_t tabID) {
    return foundation::JsonObject{{"id", tabID},          {"windowId", 1},       {"index", 0},      {"active", true},
                                  {"highlighted", true}, {"incognito", false}, {"pinned", false}};
  }

  BrokerAnswer answer(const BrokerRequest& request) {
    const std::lock_guard held(lock_);
    const std::string name = nameOf(request);
    if (name == "connections.list") return listingOf(records_);
    if (name == "connection.record") {
      for (const auto& record : records_) {
        if (record.connectionID == connectionOf(request)) return native_host_discovery::toJSON(record);
      }
      return BrowserProgramFailure::zurireviAPIError("NOT_FOUND", "no such connection");
    }
    if (name == "connection.status") {
      return foundation::JsonObject{{"isLive", !deadConnections_.contains(connectionOf(request))}};
    }
    if (name == "connection.event.poll") return false;
    if (name == "tabs.query") {
      foundation::JsonArray listed;
      for (const auto& [open, tab] : tabs_) {
        if (open.browserInstanceID == instanceOf(request) && open.connectionID == connectionOf(request)) {
          listed.push_back(tabObject(open.tabID));
        }
      }
      return listed;
    }
    const BrowserPageTarget target{instanceOf(request), connectionOf(request),
                                   name.starts_with("debugger.event") || name == "debugger.unsubscribe" ||
                                           name == "debugger.dialogClosedCapture.set"
                                       ? 0
                                       : tabArgument(request)};
    if (name == "debugger.event.dequeue") {
      const auto subscription = subscriptions_.find(*foundation::findString(request.arguments, "subscriptionId"));
      const auto subscribed = subscription != subscriptions_.end() ? tabs_.find(subscription->second) : tabs_.end();
      if (subscribed == tabs_.end()) return foundation::Json(nullptr);
      auto& events = subscribed->second.events;
      if (events.empty()) return foundation::Json(nullptr);
      auto next = std::move(events.front());
      events.pop_front();
      return next;
    }
    if (target.tabID == 0) return foundation::Json(nullptr);
    const auto tab = tabs_.find(target);
    if (name == "tabs.get") {
      if (tab == tabs_.end()) return BrowserProgramFailure::zurireviAPIError("TARGET_GONE", "No tab");
      if (tab->second.checkFailure && tab->second.answeredBeforeFailing-- <= 0) return *tab->second.checkFailure;
      if (tab->second.checkAnswer) return *tab->second.checkAnswer;
      return tabObject(target.tabID);
    }
    if (name == "tabs.remove") {
      if (tab == tabs_.end()) return BrowserProgramFailure::zurireviAPIError("TARGET_GONE", "No tab");
      tabs_.erase(tab);
      return foundation::Json(nullptr);
    }
    if (name == "debugger.subscribe") {
      const std::string subscription = "sub-" + std::to_string(++subscriptionCount_);
      subscriptions_[subscription] = target;
      return foundation::JsonObject{{"subscriptionId", subscription}};
    }
    if (name == "sendCommand Page.getFrameTree") {
      return foundation::JsonObject{
          {"frameTree", foundation::JsonObject{{"frame", foundation::JsonObject{{"id", "F1"},
                                                                                {"loaderId", "L1"},
                                                                                {"url", "https://a.test/page"}}}}}};
    }
    if (name == "sendCommand Page.handleJavaScriptDialog" && tab != tabs_.end()) {
      const auto& parameters = *request.arguments.at("arguments").ifArray()->at(2).ifObject();
      const auto* prompt = foundation::findString(parameters, "promptText");
      tab->second.events.push_back(foundation::JsonObject{
          {"method", "Page.javascriptDialogClosed"},
          {"parameters", foundation::JsonObject{{"result", *foundation::findMember(parameters, "accept")->ifBool()},
                                                {"userInput", prompt != nullptr ? *prompt : std::string()}}},
          {"hasChildSession", false}});
    }
    // A page that takes the clipboard bridge's script and confirms it.
    if (name == "sendCommand Page.addScriptToEvaluateOnNewDocument") {
      return foundation::JsonObject{{"identifier", "script-" + std::to_string(++scriptCount_)}};
    }
    if (name == "sendCommand Runtime.evaluate") {
      const auto* parameters = request.arguments.at("arguments").ifArray()->at(2).ifObject();
      const auto probe = parameters != nullptr ? clipboardProbeCallOf(*parameters) : std::nullopt;
      if (probe && tab != tabs_.end()) tab->second.events.push_back(clipboardProbeEvent(*probe, 1));
      return foundation::JsonObject{{"result", foundation::JsonObject{{"type", "boolean"}, {"value", true}}}};
    }
    if (name.starts_with("sendCommand ")) return foundation::JsonObject{};
    return foundation::Json(nullptr);
  }

  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records_;
  mutable std::mutex lock_;
  std::map<BrowserPageTarget, Tab, decltype([](const BrowserPageTarget& a, const BrowserPageTarget& b) {
             return std::tie(a.browserInstanceID, a.connectionID, a.tabID) <
                    std::tie(b.browserInstanceID, b.connectionID, b.tabID);
           })>
      tabs_;
  std::map<std::string, BrowserPageTarget> subscriptions_;
  std::set<std::string> deadConnections_;
  int subscriptionCount_ = 0;
  int scriptCount_ = 0;
  AnsweringBroker broker_;
};

}  // namespace browser_provider::testing
