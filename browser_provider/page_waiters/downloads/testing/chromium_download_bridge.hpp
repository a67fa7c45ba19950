#pragma once
// For tests: the broker, native host and extension a download waiter talks to, played over a real Unix
// socket by a thread of the test in front of Debian's headless chromium on its debugging pipe. Debugger
// calls go to the tab's flat attachment; the extension's download events and its search are built from the
// browser's own download events, and the search reports a file as existing only when it is on disk.
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/page_waiters/downloads/testing/scripted_download_broker.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider::testing {

class ChromiumDownloadBridge {
 public:
  // `browser` saves downloads into `downloads`, each named by its guid.
  ChromiumDownloadBridge(ChromiumDebuggingPipe& browser, std::filesystem::path downloads, std::string targetID)
      : browser_(&browser), downloads_(std::move(downloads)), targetID_(std::move(targetID)) {
    (void)browser_->command("Browser.setDownloadBehavior", foundation::JsonObject{{"behavior", "allowAndName"},
                                                                                  {"downloadPath", downloads_.string()},
                                                                                  {"eventsEnabled", true}});
    broker_.emplace(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); });
    client_ = std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
        BrokerClientSettings{broker_->path(), "nonce", std::nullopt, "5c1a0e2b-7d3f-4e6a-9b8c-0d1e2f3a4b5c"});
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = "instance-1";
    record.connectionID = "connection-1";
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }
  ~ChromiumDownloadBridge() {
    client_->disconnect();
    broker_.reset();
  }

  std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> makeWaiter(std::chrono::milliseconds timeout) {
    return std::make_unique<CorvaneZurireviBrowserDownloadWaiter>(
        "request-1", "invocation-1", BrowserPageTarget{"instance-1", "connection-1", kScriptedTabID}, connection_,
        client_, clock_.now() + timeout, clock_);
  }

  // Runs `script` in the tab's page, between the waiter's requests.
  std::expected<foundation::Json, std::string> evaluate(const std::string& script) {
    const std::lock_guard guard(lock_);
    if (!rootSession_) return std::unexpected("the tab is not leased");
    return browser_->command("Runtime.evaluate", foundation::JsonObject{{"expression", script}}, *rootSession_);
  }

  // The broker operations and DevTools methods asked for, in order.
  std::vector<std::string> steps() const {
    const std::lock_guard guard(lock_);
    return steps_;
  }

 private:
  using Failure = BrowserProgramFailure;
  using Answer = std::expected<foundation::Json, Failure>;

  struct Download {
    std::int64_t id = 0;
    std::string url;
    std::string state = "in_progress";
  };

  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      const Answer answer = respond(*request);
      peer.send(toJSON(answer ? BrokerResponse{clientID, request->requestID, BrokerResponse::Result{*answer}}
                              : BrokerResponse{clientID, request->requestID,
                                               BrokerResponse::Failure{brokerFailureObject(answer.error())}}));
    }
  }

  static std::chrono::milliseconds timeoutOf(const BrokerRequest& request) {
    const foundation::Json* timeout = foundation::findMember(request.arguments, "timeoutMs");
    return std::chrono::milliseconds(timeout != nullptr && timeout->ifInteger() != nullptr ? *timeout->ifInteger() : 0);
  }

  Answer respond(const BrokerRequest& request) {
    const std::lock_guard guard(lock_);
    const auto& operation = request.operation;
    steps_.push_back(operation);
    if (operation == "connection.call") return call(request);
    if (operation == "debugger.lease.acquire") {
      auto attached = browser_->command("Target.attachToTarget",
                                        foundation::JsonObject{{"targetId", targetID_}, {"flatten", true}});
      if (!attached) return std::unexpected(extensionAPIError(attached.error()));
      rootSession_ = *attached->findString("sessionId");
      return nullptr;
    }
    if (operation == "debugger.lease.release") {
      if (rootSession_) {
        (void)browser_->command("Target.detachFromTarget", foundation::JsonObject{{"sessionId", *rootSession_}});
      }
      rootSession_.reset();
      return nullptr;
    }
    if (operation == "debugger.subscribe") return foundation::JsonObject{{"subscriptionId", "debugger-events"}};
    if (operation == "downloads.subscribe") return *foundation::findString(request.arguments, "event") + "-events";
    if (operation == "connection.event.poll") {
      pump(std::chrono::steady_clock::now() + timeoutOf(request));
      return !debuggerEvents_.empty() || !createdEvents_.empty() || !changedEvents_.empty();
    }
    pump(std::chrono::steady_clock::now());
    if (operation == "debugger.event.dequeue") return pop(debuggerEvents_);
    if (operation == "downloads.event.dequeue") {
      const bool created = *foundation::findString(request.arguments, "subscriptionId") == "onCreated-events";
      return pop(created ? createdEvents_ : changedEvents_);
    }
    return nullptr;
  }

  Answer call(const BrokerRequest& request) {
    const std::string nameSpace = *foundation::findString(request.arguments, "namespace");
    const std::string method = *foundation::findString(request.arguments, "method");
    const foundation::JsonArray& arguments = *foundation::findMember(request.arguments, "arguments")->ifArray();
    if (nameSpace == "tabs" && method == "get") return foundation::JsonObject{{"id", kScriptedTabID}, {"windowId", 1}};
    if (nameSpace == "downloads" && method == "search") return search(*arguments.at(0).find("id")->ifInteger());
    if (!rootSession_) return std::unexpected(extensionAPIError("Debugger is not attached to the tab"));
    const std::string command = *arguments.at(1).ifString();
    steps_.back() = command;
    const auto id = browser_->send(command, arguments.at(2), *rootSession_);
    auto reply = browser_->answer(id, std::chrono::steady_clock::now() + timeoutOf(request));
    if (!reply) return std::unexpected(Failure::browserCommandDeadlineExceeded("connection.call"));
    if (const auto* result = foundation::findMember(*reply, "result")) return *result;
    return std::unexpected(extensionAPIError(foundation::writeJson(*reply).value_or("command failed")));
  }

  // The download as the extension reports it; it exists when its file is on disk.
  foundation::JsonObject itemOf(const std::string& guid, const Download& download) const {
    const auto path = downloads_ / guid;
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(path, error);
    const auto size = exists ? static_cast<std::int64_t>(std::filesystem::file_size(path, error)) : -1;
    return {{"id", download.id},         {"url", download.url},     {"finalUrl", download.url},
            {"filename", path.string()}, {"state", download.state}, {"danger", "safe"},
            {"totalBytes", size},        {"fileSize", size},        {"exists", exists}};
  }

  foundation::Json search(std::int64_t id) const {
    foundation::JsonArray found;
    for (const auto& [guid, download] : downloadsByGuid_) {
      if (download.id != id) continue;
      found.emplace_back(itemOf(guid, download));
    }
    return found;
  }

  // Reads the browser's events until `deadline` (at least those already there) into the queues.
  void pump(std::chrono::steady_clock::time_point deadline) {
    while (auto event = browser_->nextEvent(deadline)) {
      const std::string* method = foundation::findString(*event, "method");
      const foundation::Json* params = foundation::findMember(*event, "params");
      if (method == nullptr || params == nullptr || params->ifObject() == nullptr) continue;
      const std::string* session = foundation::findString(*event, "sessionId");
      if (session != nullptr && rootSession_ == *session &&
          (*method == "Fetch.requestPaused" || *method == "Page.frameNavigated" ||
           *method == "Page.navigatedWithinDocument")) {
        debuggerEvents_.emplace_back(
            foundation::JsonObject{{"method", *method}, {"parameters", *params}, {"hasChildSession", false}});
      } else if (session == nullptr && *method == "Browser.downloadWillBegin") {
        const std::string guid = *params->findString("guid");
        Download download{static_cast<std::int64_t>(downloadsByGuid_.size()) + 1, *params->findString("url")};
        downloadsByGuid_.emplace(guid, download);
        createdEvents_.emplace_back(foundation::JsonObject{{"name", "onCreated"}, {"payload", itemOf(guid, download)}});
      } else if (session == nullptr && *method == "Browser.downloadProgress") {
        const auto found = downloadsByGuid_.find(*params->findString("guid"));
        const std::string progress = *params->findString("state");
        if (found == downloadsByGuid_.end() || progress == "inProgress") continue;
        found->second.state = progress == "completed" ? "complete" : "interrupted";
        changedEvents_.emplace_back(foundation::JsonObject{
            {"name", "onChanged"}, {"payload", stateChange(found->second.id, found->second.state)}});
      }
      deadline = std::chrono::steady_clock::now();
    }
  }

  static foundation::Json pop(std::deque<foundation::Json>& queue) {
    if (queue.empty()) return nullptr;
    foundation::Json front = std::move(queue.front());
    queue.pop_front();
    return front;
  }

  ChromiumDebuggingPipe* browser_;
  const std::filesystem::path downloads_;
  const std::string targetID_;
  mutable std::mutex lock_;
  std::optional<std::string> rootSession_;
  std::map<std::string, Download> downloadsByGuid_;
  std::deque<foundation::Json> debuggerEvents_;
  std::deque<foundation::Json> createdEvents_;
  std::deque<foundation::Json> changedEvents_;
  std::vector<std::string> steps_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory directory_;
  std::optional<ScriptedBroker> broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
};

}  // namespace browser_provider::testing
