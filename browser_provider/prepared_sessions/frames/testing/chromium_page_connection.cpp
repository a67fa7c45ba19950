#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"

#include <thread>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider::testing {

namespace {

using foundation::testing::kWaitLimit;
using Failure = BrowserProgramFailure;
using Clock = std::chrono::steady_clock;

std::unexpected<Failure> extensionError(std::string message) {
  return std::unexpected(Failure::zurireviAPIError("API_ERROR", std::move(message)));
}

const foundation::JsonObject& objectOr(const foundation::Json* value) {
  static const foundation::JsonObject empty;
  return value != nullptr && value->ifObject() != nullptr ? *value->ifObject() : empty;
}

}  // namespace

ChromiumPageConnection::ChromiumPageConnection(ChromiumDebuggingPipe& browser)
    : browser_(&browser), registry_([counter = 0]() mutable { return "attachment-" + std::to_string(++counter); }) {}

std::expected<std::int64_t, std::string> ChromiumPageConnection::openTab(const std::string& url) {
  auto created = browser_->command("Target.createTarget", foundation::JsonObject{{"url", url}});
  if (!created) return std::unexpected(created.error());
  const auto targetID = *created->findString("targetId");
  auto attached = browser_->command("Target.attachToTarget",
                                    foundation::JsonObject{{"targetId", targetID}, {"flatten", true}});
  if (!attached) return std::unexpected(attached.error());
  const auto session = *attached->findString("sessionId");
  // The load event waits for every frame of the page, iframes of other processes included; until the
  // navigation commits, the tab shows a blank document that is already complete.
  const auto deadline = Clock::now() + kWaitLimit;
  const auto loaded = "document.readyState === 'complete' && location.href === " + foundation::writeJson(url).value_or("");
  while (true) {
    auto state = browser_->command("Runtime.evaluate", foundation::JsonObject{{"expression", loaded}}, session);
    const auto* value = state ? state->find("result") : nullptr;
    const auto* done = value != nullptr ? value->find("value") : nullptr;
    if (done != nullptr && done->ifBool() != nullptr && *done->ifBool()) break;
    if (Clock::now() > deadline) return std::unexpected(url + " did not load");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  (void)browser_->command("Target.detachFromTarget", foundation::JsonObject{{"sessionId", session}});
  const auto tabID = nextTabID_++;
  tabs_.emplace(tabID, Tab{targetID, std::nullopt});
  return tabID;
}

std::expected<BrowserProgramJSONValue, Failure> ChromiumPageConnection::call(const foundation::JsonObject& arguments) {
  const auto* nameSpace = findString(arguments, "namespace");
  const auto* method = findString(arguments, "method");
  const auto* list = findMember(arguments, "arguments");
  const auto* timeout = findMember(arguments, "timeoutMs");
  if (nameSpace == nullptr || method == nullptr || list == nullptr || list->ifArray() == nullptr || timeout == nullptr ||
      timeout->ifInteger() == nullptr) {
    return extensionError("malformed call");
  }
  if (*nameSpace == "debugger" && *method == "sendCommand") return debuggerCommand(*list->ifArray(), *timeout->ifInteger());
  if (*nameSpace == "tabs" && *method == "get" && list->ifArray()->size() == 1) {
    const auto tabID = integerValue(list->ifArray()->front());
    const auto tab = tabID ? tabs_.find(*tabID) : tabs_.end();
    if (tab == tabs_.end() ||
        !browser_->command("Target.getTargetInfo", foundation::JsonObject{{"targetId", tab->second.targetID}})) {
      return extensionError("No tab with the id");
    }
    return BrowserProgramJSONValue(foundation::JsonObject{{"id", *tabID}, {"windowId", std::int64_t{1}}});
  }
  return extensionError("unsupported call");
}

std::expected<BrowserProgramJSONValue, Failure> ChromiumPageConnection::debuggerCommand(
    const foundation::JsonArray& arguments, std::int64_t timeoutMilliseconds) {
  if (arguments.size() != 3 || arguments[1].ifString() == nullptr) return extensionError("malformed command");
  if (auto authorized = registry_.authorizeSessionCommand(arguments[0]); !authorized) {
    return std::unexpected(std::move(authorized.error()));
  }
  const auto tab = tabs_.find(integerValue(*arguments[0].find("tabId")).value_or(0));
  if (tab == tabs_.end() || !tab->second.rootSessionID) return extensionError("Debugger is not attached to the tab");
  const auto* child = arguments[0].findString("sessionId");
  const auto& method = *arguments[1].ifString();
  commands.emplace_back(method, child != nullptr ? std::optional(*child) : std::nullopt);
  const auto id = browser_->send(method, arguments[2], child != nullptr ? *child : *tab->second.rootSessionID);
  auto reply = browser_->answer(id, Clock::now() + std::chrono::milliseconds(timeoutMilliseconds));
  if (!reply) return std::unexpected(Failure::browserCommandDeadlineExceeded("connection.call"));
  if (const auto* result = findMember(*reply, "result")) return BrowserProgramJSONValue(*result);
  const auto* message = findString(objectOr(findMember(*reply, "error")), "message");
  return extensionError(message != nullptr ? *message : "command failed");
}

std::expected<void, Failure> ChromiumPageConnection::acquireDebuggerLease(std::int64_t tabID, TimePoint) {
  const auto tab = tabs_.find(tabID);
  if (tab == tabs_.end()) return std::unexpected(Failure::zurireviAPIError("TARGET_GONE", "No tab with the id"));
  if (tab->second.rootSessionID) return std::unexpected(Failure::zurireviAPIError("BUSY", "Tab is leased"));
  auto attached = browser_->command("Target.attachToTarget",
                                    foundation::JsonObject{{"targetId", tab->second.targetID}, {"flatten", true}});
  if (!attached) return extensionError(attached.error());
  tab->second.rootSessionID = *attached->findString("sessionId");
  registry_.recordRootAttachment(tabID);
  return {};
}

std::expected<void, Failure> ChromiumPageConnection::releaseDebuggerLease(std::int64_t tabID, TimePoint) {
  const auto tab = tabs_.find(tabID);
  if (tab == tabs_.end() || !tab->second.rootSessionID) return extensionError("No lease on the tab");
  auto detached =
      browser_->command("Target.detachFromTarget", foundation::JsonObject{{"sessionId", *tab->second.rootSessionID}});
  tab->second.rootSessionID.reset();
  registry_.recordRootDetachment(tabID, "released");
  if (!detached) return extensionError(detached.error());
  return {};
}

std::expected<std::string, Failure> ChromiumPageConnection::prepareFlatSessions(std::int64_t tabID, TimePoint) {
  if (auto prepared = registry_.markTabPrepared(tabID); !prepared) return std::unexpected(std::move(prepared.error()));
  return "flat-sessions-of-tab-" + std::to_string(tabID);
}

std::expected<DebuggerFlatSessionSnapshot, Failure> ChromiumPageConnection::flatSessionSnapshot(std::int64_t tabID,
                                                                                               TimePoint) {
  // Only what the browser has already said: a snapshot never waits.
  while (takeEvent(Clock::now() + std::chrono::milliseconds(1))) {
  }
  return registry_.snapshot(tabID);
}

std::expected<std::string, Failure> ChromiumPageConnection::subscribeDebuggerEvents(std::int64_t tabID, TimePoint) {
  if (!tabs_.contains(tabID)) return extensionError("No tab with the id");
  auto id = "debugger-events-" + std::to_string(eventSubscriptions_.size() + 1);
  eventSubscriptions_.emplace(id, tabID);
  subscriptions.push_back(id);
  return id;
}

std::expected<std::optional<BrowserProgramJSONValue>, Failure> ChromiumPageConnection::waitForDebuggerEvent(
    const std::string& subscriptionID, TimePoint deadline) {
  const auto subscription = eventSubscriptions_.find(subscriptionID);
  while (auto event = takeEvent(deadline)) {
    const auto* source = findString(*event, "sessionId");
    if (subscription != eventSubscriptions_.end() && tabOfSession(*source) != subscription->second) continue;
    return BrowserProgramJSONValue(std::move(*event));
  }
  return std::nullopt;
}

std::expected<void, Failure> ChromiumPageConnection::unsubscribeDebuggerEvents(const std::string& subscriptionID,
                                                                              TimePoint) {
  endedSubscriptions.push_back(subscriptionID);
  return {};
}

std::optional<std::int64_t> ChromiumPageConnection::tabOfSession(const std::string& sessionID) const {
  for (const auto& [tabID, tab] : tabs_) {
    if (tab.rootSessionID == sessionID) return tabID;
    const auto snapshot = registry_.snapshot(tabID);
    if (!snapshot) continue;
    for (const auto& child : snapshot->children) {
      if (child.sessionID == sessionID) return tabID;
    }
  }
  return std::nullopt;
}

std::optional<foundation::JsonObject> ChromiumPageConnection::takeEvent(TimePoint deadline) {
  while (auto event = browser_->nextEvent(deadline)) {
    const auto* source = findString(*event, "sessionId");
    const auto* method = findString(*event, "method");
    const auto tabID = source != nullptr ? tabOfSession(*source) : std::nullopt;
    if (!tabID || method == nullptr) continue;
    std::optional<std::string> child;
    if (tabs_.at(*tabID).rootSessionID != *source) child = *source;
    (void)registry_.handleTargetEvent(*tabID, child, *method, objectOr(findMember(*event, "params")));
    return event;
  }
  return std::nullopt;
}

}  // namespace browser_provider::testing
