#pragma once
// For tests: the broker, native host and extension in front of a real headless chromium, as a persistent
// observer or a page waiter meets them. A scripted broker on a real Unix socket answers from the browser's
// debugging pipe: "tabs.get" and "tabs.query", DevTools commands on the tab's root session, the lease as a
// flat attachment (counted, so several holders share one), and subscriptions fed from the browser's events
// of that session; every request is kept by name. The broker's own dialog-closed capture is not played:
// closed events pass as the browser sends them. Once downloads are saved into a folder, the extension's
// download events and its search come from chromium_download_events.hpp.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/persistent_observers/tab_observation/testing/chromium_download_events.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::testing {

class ChromiumObservedBrowser {
 public:
  explicit ChromiumObservedBrowser(ChromiumDebuggingPipe& browser)
      : browser_(&browser),
        broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }),
        client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
            BrokerClientSettings{broker_.path(), "nonce", std::nullopt, "3c2b1a09-8f7e-4d6c-9b5a-4e3d2c1b0a99"})) {
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = "chromium";
    record.connectionID = "pipe";
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  ~ChromiumObservedBrowser() { client_->disconnect(); }
  ChromiumObservedBrowser(const ChromiumObservedBrowser&) = delete;
  ChromiumObservedBrowser& operator=(const ChromiumObservedBrowser&) = delete;

  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return connection_; }
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>& broker() const { return client_; }

  // A new tab showing `url`; its tab id. It may still be loading.
  std::expected<std::int64_t, std::string> openTab(const std::string& url) {
    const std::lock_guard guard(lock_);
    auto created = browser_->command("Target.createTarget", foundation::JsonObject{{"url", url}});
    if (!created) return std::unexpected(created.error());
    return addTab(*created->findString("targetId"));
  }
  // A tab for the browser's page target `targetID`, opened by the test itself; its tab id.
  std::int64_t adoptTarget(std::string targetID) {
    const std::lock_guard guard(lock_);
    return addTab(std::move(targetID));
  }
  // From now on the browser saves downloads into `folder`, each named by its guid, and reports them.
  std::expected<void, std::string> saveDownloadsInto(std::filesystem::path folder) {
    const std::lock_guard guard(lock_);
    const foundation::JsonObject behavior{
        {"behavior", "allowAndName"}, {"downloadPath", folder.string()}, {"eventsEnabled", true}};
    auto set = browser_->command("Browser.setDownloadBehavior", behavior);
    if (!set) return std::unexpected(set.error());
    downloads_.emplace(std::move(folder));
    return {};
  }
  // Runs `expression` in the leased tab's page, as the page's own script would: the evaluation's result
  // object, or its error text.
  std::expected<foundation::Json, std::string> runInPage(std::int64_t tabID, const std::string& expression) {
    const std::lock_guard guard(lock_);
    const auto& session = tabs_.at(tabID).rootSessionID;
    if (!session) return std::unexpected("the tab is not leased");
    return browser_->command("Runtime.evaluate",
                             foundation::JsonObject{{"expression", expression}, {"returnByValue", true}}, session);
  }
  // How many requests named `name` came: a DevTools command by its method, the rest by their operation.
  std::size_t count(std::string_view name) {
    const std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), name));
  }
  // Whether the tab has an attachment, that is a lease.
  bool leased(std::int64_t tabID) {
    const std::lock_guard guard(lock_);
    return tabs_.at(tabID).rootSessionID.has_value();
  }

 private:
  struct Tab {
    std::string targetID;
    std::optional<std::string> rootSessionID;
    int leases = 0;
  };
  struct Subscription {
    std::int64_t tabID = 0;
    std::set<std::string, std::less<>> methods;
    std::deque<foundation::Json> events;
  };
  using Answer = std::expected<foundation::Json, BrowserProgramFailure>;

  std::int64_t addTab(std::string targetID) {
    tabs_.emplace(nextTabID_, Tab{std::move(targetID), std::nullopt, 0});
    return nextTabID_++;
  }

  static std::unexpected<BrowserProgramFailure> apiError(std::string message) {
    return std::unexpected(BrowserProgramFailure::zurireviAPIError("API_ERROR", std::move(message)));
  }

  bool anyEventQueued() const {
    return (downloads_ && downloads_->anyQueued()) ||
           std::any_of(subscriptions_.begin(), subscriptions_.end(),
                       [](const auto& entry) { return !entry.second.events.empty(); });
  }

  // Events the browser sent until `deadline`, handed to the subscriptions of their tab's root session;
  // download events go to the download queues.
  void pump(ChromiumDebuggingPipe::TimePoint deadline) {
    while (auto event = browser_->nextEvent(deadline)) {
      deadline = std::chrono::steady_clock::now();
      const auto* session = event->contains("sessionId") ? event->at("sessionId").ifString() : nullptr;
      const auto* method = event->contains("method") ? event->at("method").ifString() : nullptr;
      if (method == nullptr) continue;
      if (session == nullptr) {
        const auto* browserWide = event->contains("params") ? event->at("params").ifObject() : nullptr;
        if (browserWide != nullptr && downloads_) downloads_->take(*method, *browserWide);
        continue;
      }
      for (auto& [id, subscription] : subscriptions_) {
        if (tabs_.at(subscription.tabID).rootSessionID != *session || !subscription.methods.contains(*method)) continue;
        const auto parameters = event->find("params");
        subscription.events.push_back(foundation::JsonObject{
            {"method", *method},
            {"parameters", parameters != event->end() ? parameters->second : foundation::JsonObject{}},
            {"hasChildSession", false}});
      }
    }
  }

  Answer call(const foundation::JsonObject& arguments) {
    const auto& list = *arguments.at("arguments").ifArray();
    const auto timeout = std::chrono::milliseconds(*arguments.at("timeoutMs").ifInteger());
    if (*arguments.at("namespace").ifString() == "tabs" && *arguments.at("method").ifString() == "query") {
      foundation::JsonArray tabs;
      for (const auto& [id, tab] : tabs_) tabs.push_back(foundation::JsonObject{{"id", id}});
      return tabs;
    }
    if (*arguments.at("namespace").ifString() == "downloads" && *arguments.at("method").ifString() == "search") {
      if (!downloads_) return apiError("downloads are not saved");
      return downloads_->search(integerValue(*list.at(0).find("id")).value_or(0));
    }
    if (*arguments.at("namespace").ifString() == "tabs") {
      const auto tab = tabs_.find(integerValue(list.at(0)).value_or(0));
      if (tab == tabs_.end()) return apiError("No tab with id");
      return foundation::JsonObject{{"id", tab->first}, {"windowId", 1}};
    }
    const auto tab = tabs_.find(integerValue(*list.at(0).find("tabId")).value_or(0));
    if (tab == tabs_.end() || !tab->second.rootSessionID) return apiError("Debugger is not attached to the tab");
    const auto id = browser_->send(*list.at(1).ifString(), list.at(2), tab->second.rootSessionID);
    auto reply = browser_->answer(id, std::chrono::steady_clock::now() + timeout);
    if (!reply) return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded("connection.call"));
    if (reply->contains("result")) return reply->at("result");
    return apiError("command failed");
  }

  Answer lease(std::int64_t tabID, bool acquire) {
    auto& tab = tabs_.at(tabID);
    if (acquire) {
      if (tab.leases++ > 0) return nullptr;
      auto attached = browser_->command("Target.attachToTarget",
                                        foundation::JsonObject{{"targetId", tab.targetID}, {"flatten", true}});
      if (!attached) return apiError(attached.error());
      tab.rootSessionID = *attached->findString("sessionId");
      return nullptr;
    }
    if (tab.leases == 0) return apiError("No lease on the tab");
    if (--tab.leases == 0) {
      (void)browser_->command("Target.detachFromTarget", foundation::JsonObject{{"sessionId", *tab.rootSessionID}});
      tab.rootSessionID.reset();
    }
    return nullptr;
  }

  Answer answer(const BrokerRequest& request) {
    const auto& arguments = request.arguments;
    const auto tabID = arguments.contains("tabId") ? integerValue(arguments.at("tabId")).value_or(0) : 0;
    if (request.operation == "connection.call") return call(arguments);
    if (request.operation == "debugger.lease.acquire") return lease(tabID, true);
    if (request.operation == "debugger.lease.release") return lease(tabID, false);
    if (request.operation == "debugger.dialogClosedCapture.set") return nullptr;
    if (request.operation == "debugger.subscribe") {
      Subscription subscription{tabID, {}, {}};
      for (const auto& method : *arguments.at("eventMethods").ifArray())
        subscription.methods.insert(*method.ifString());
      const std::string id = "sub-" + std::to_string(++subscriptionsMade_);
      subscriptions_.emplace(id, std::move(subscription));
      return foundation::JsonObject{{"subscriptionId", id}};
    }
    if (request.operation == "debugger.unsubscribe") {
      subscriptions_.erase(*arguments.at("subscriptionId").ifString());
      return nullptr;
    }
    if (request.operation == "debugger.event.dequeue") {
      pump(std::chrono::steady_clock::now());
      auto found = subscriptions_.find(*arguments.at("subscriptionId").ifString());
      if (found == subscriptions_.end()) return nullptr;
      return popFront(found->second.events);
    }
    if (request.operation == "downloads.subscribe") return *arguments.at("event").ifString() + "-events";
    if (request.operation == "downloads.unsubscribe") return nullptr;
    if (request.operation == "downloads.event.dequeue") {
      pump(std::chrono::steady_clock::now());
      if (!downloads_) return nullptr;
      return downloads_->dequeue(*arguments.at("subscriptionId").ifString() == "onCreated-events");
    }
    if (request.operation == "connection.event.poll") {
      pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(*arguments.at("timeoutMs").ifInteger()));
      return anyEventQueued();
    }
    return apiError("unsupported operation " + request.operation);
  }

  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      BrokerResponse response{clientID, request->requestID, BrokerResponse::Result{nullptr}};
      {
        const std::lock_guard guard(lock_);
        const auto* list = request->operation == "connection.call" ? request->arguments.at("arguments").ifArray()
                                                                   : nullptr;
        seen_.push_back(list != nullptr && list->size() == 3 ? *list->at(1).ifString() : request->operation);
        auto answered = answer(*request);
        if (answered) {
          response.outcome = BrokerResponse::Result{std::move(*answered)};
        } else {
          response.outcome = BrokerResponse::Failure{brokerFailureObject(answered.error())};
        }
      }
      peer.send(toJSON(response));
    }
  }

  ChromiumDebuggingPipe* browser_;
  foundation::testing::TemporaryDirectory directory_;
  std::mutex lock_;
  std::map<std::int64_t, Tab> tabs_;
  std::int64_t nextTabID_ = 1;
  std::map<std::string, Subscription> subscriptions_;
  int subscriptionsMade_ = 0;
  std::optional<ChromiumDownloadEvents> downloads_;
  std::vector<std::string> seen_;
  ScriptedBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
};

}  // namespace browser_provider::testing
