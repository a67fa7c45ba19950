#include "browser_provider/service/inventory/browser_inventory.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "browser_provider/service/inventory/browser_inventory_normalization.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json targetJSON(const BrowserConnectionBrokerTarget& target) {
  return JsonObject{{"browserInstanceId", target.browserInstanceID}, {"connectionId", target.connectionID}};
}

JsonArray issuesJSON(const std::vector<BrowserConnectionIssue>& issues) {
  JsonArray array;
  for (const auto& issue : issues) array.push_back(connectionIssueJSON(issue));
  return array;
}

// The tab with its group's title when groups are asked for; each group is asked for once per listing.
class TabGroupResolution {
 public:
  TabGroupResolution(CorvaneZurireviBrowserConnectionBrokerClient& broker, BrowserConnectionBrokerTarget target)
      : broker_(broker), target_(std::move(target)) {}

  std::expected<NormalizedTab, BrowserProgramFailure> resolve(NormalizedTab tab, const Json& element) {
    const Json* groupMember = element.find("groupId");
    if (groupMember == nullptr) return tab;
    const auto groupID = integerWithin(groupMember, -1, kChromeIdentifierMaximum);
    if (!groupID)
      return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabs.query", "tab-group-id-invalid"));
    if (*groupID < 0) return tab;
    auto cached = groups_.find(*groupID);
    if (cached == groups_.end()) {
      auto group = callExtension(broker_, target_, "tabGroups", "get", JsonArray{*groupID});
      if (!group) return std::unexpected(std::move(group.error()));
      cached = groups_.emplace(*groupID, std::move(*group)).first;
    }
    const Json& group = cached->second;
    if (integerWithin(group.find("id"), *groupID, *groupID) != *groupID ||
        integerWithin(group.find("windowId"), tab.windowID, tab.windowID) != tab.windowID) {
      return std::unexpected(
          BrowserProgramFailure::zurireviResponseInvalid("tabGroups.get", "group-identity-mismatch"));
    }
    if (const Json* title = group.find("title")) {
      if (title->ifString() == nullptr || title->ifString()->size() > 8192) {
        return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("tabGroups.get", "group-title-invalid"));
      }
      tab.value.ifObject()->insert_or_assign("tabGroup", *title->ifString());
    }
    return tab;
  }

 private:
  CorvaneZurireviBrowserConnectionBrokerClient& broker_;
  BrowserConnectionBrokerTarget target_;
  std::map<std::int64_t, Json> groups_;
};

}  // namespace

Json connectionIssueJSON(const BrowserConnectionIssue& issue) {
  JsonObject object{{"reason", issue.reason}};
  if (issue.browserInstanceID) object.emplace("browserInstanceId", *issue.browserInstanceID);
  if (issue.connectionID) object.emplace("connectionId", *issue.connectionID);
  if (issue.evidence) object.emplace("evidence", *issue.evidence);
  if (issue.details) object.emplace("details", *issue.details);
  return object;
}

Json unavailableBrowserResult(std::string_view reason, const Json* target,
                              const std::vector<BrowserConnectionIssue>& issues) {
  JsonObject result{{"status", "unavailable"},
                    {"reason", reason},
                    {"uncertainty", JsonArray{}},
                    {"availableNextSteps", JsonArray{"browser.instances.list"}},
                    {"decisionRequired", false}};
  if (target != nullptr) result.emplace("target", *target);
  if (!issues.empty()) {
    result["unavailableConnections"] = issuesJSON(issues);
    result["uncertainty"] = JsonArray{"Published browser connections failed the signed Provider handshake."};
    result["decisionRequired"] = true;
    result["availableNextSteps"] = JsonArray{"stopBrowserWorkflow"};
  }
  return result;
}

std::expected<const JsonArray*, BrowserProgramFailure> resultArray(const Json& result, std::string_view method,
                                                                   std::size_t limit, BrowserProgramResource resource) {
  const JsonArray* array = result.ifArray();
  if (array == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::string(method), "result-not-array"));
  }
  if (array->size() > limit) return std::unexpected(BrowserProgramFailure::resourceLimit(resource, limit));
  return array;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> callExtension(
    CorvaneZurireviBrowserConnectionBrokerClient& broker, const BrowserConnectionBrokerTarget& target,
    std::string_view apiNamespace, std::string_view method, JsonArray arguments) {
  return broker.request("connection.call", target,
                        JsonObject{{"namespace", apiNamespace},
                                   {"method", method},
                                   {"arguments", std::move(arguments)},
                                   {"resultContract", "required"},
                                   {"interruptMethods", JsonArray{}},
                                   {"preserveConnectionOnResponseSilence", false}});
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserInstances(BrowserConnectionCache& cache) {
  auto issues = cache.refreshConnectionCache();
  if (!issues) return std::unexpected(std::move(issues.error()));
  std::vector<const CorvaneZurireviBrowserDiscoveryRecord*> records;
  for (const auto& [discoveryID, connection] : cache.connections()) records.push_back(&connection->record());
  std::ranges::stable_sort(records, [](const auto* a, const auto* b) {
    return std::tie(a->browserInstanceID, a->connectionID) < std::tie(b->browserInstanceID, b->connectionID);
  });
  if (records.size() > kBrowserInstanceLimit) {
    return std::unexpected(BrowserProgramFailure::instanceInventoryLimitExceeded(kBrowserInstanceLimit));
  }
  if (records.empty() && !issues->empty()) {
    return BrowserProgramJSONValue(unavailableBrowserResult("noReadyBrowserInstances", nullptr, *issues));
  }
  JsonArray instances;
  for (const auto* record : records) {
    instances.push_back(JsonObject{{"browserInstanceId", record->browserInstanceID},
                                   {"connectionId", record->connectionID},
                                   {"extensionVersion", record->extensionVersion},
                                   {"transportVersion", record->localTransportVersion},
                                   {"apiProtocolVersion", record->zurireviAPIProtocolVersion}});
  }
  const bool partial = !issues->empty();
  JsonObject result{{"status", partial ? "partial" : "succeeded"},
                    {"instances", std::move(instances)},
                    {"uncertainty", partial ? JsonArray{"Some published browser connections did not complete the "
                                                        "signed Provider handshake."}
                                            : JsonArray{}},
                    {"availableNextSteps", JsonArray{}},
                    {"decisionRequired", partial}};
  if (partial) result.emplace("unavailableConnections", issuesJSON(*issues));
  return BrowserProgramJSONValue(std::move(result));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserWindows(BrowserConnectionCache& cache,
                                                                                 const Json& arguments) {
  auto target = decodeConnectionTarget(arguments);
  if (!target) return std::unexpected(std::move(target.error()));
  auto connection = cache.acquireCachedConnection(*target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto result = callExtension(cache.broker(), *target, "windows", "getAll", JsonArray{JsonObject{{"populate", false}}});
  if (!result) return std::unexpected(std::move(result.error()));
  auto elements = resultArray(*result, "windows.getAll", kBrowserWindowLimit, BrowserProgramResource::browserWindows);
  if (!elements) return std::unexpected(std::move(elements.error()));
  std::vector<NormalizedWindow> windows;
  for (const Json& element : **elements) {
    auto window = normalizeWindowMetadata(element);
    if (!window) return std::unexpected(std::move(window.error()));
    windows.push_back(std::move(*window));
  }
  std::ranges::stable_sort(windows, {}, &NormalizedWindow::identifier);
  JsonArray values;
  for (auto& window : windows) values.push_back(std::move(window.value));
  return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"},
                                            {"target", targetJSON(*target)},
                                            {"windows", std::move(values)},
                                            {"uncertainty", JsonArray{}},
                                            {"availableNextSteps", JsonArray{}},
                                            {"decisionRequired", false}});
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserTabs(BrowserConnectionCache& cache,
                                                                              const Json& arguments) {
  auto target = decodeConnectionTarget(arguments, {"windowId", "includeTabGroups"});
  if (!target) return std::unexpected(std::move(target.error()));
  bool includeTabGroups = false;
  if (const Json* include = arguments.find("includeTabGroups")) {
    if (include->ifBool() == nullptr) {
      return std::unexpected(BrowserProgramFailure::workerProtocolViolation("includeTabGroups must be a boolean"));
    }
    includeTabGroups = *include->ifBool();
  }
  std::optional<std::int64_t> windowID;
  if (const Json* window = arguments.find("windowId")) {
    auto identifier = requirePositiveChromeIdentifier(*window, "windowId");
    if (!identifier) return std::unexpected(std::move(identifier.error()));
    windowID = *identifier;
  }
  auto connection = cache.acquireCachedConnection(*target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  JsonObject query;
  if (windowID) query.emplace("windowId", *windowID);
  auto result = callExtension(cache.broker(), *target, "tabs", "query", JsonArray{std::move(query)});
  if (!result) return std::unexpected(std::move(result.error()));
  auto elements = resultArray(*result, "tabs.query", kBrowserTabLimit, BrowserProgramResource::browserTabs);
  if (!elements) return std::unexpected(std::move(elements.error()));
  TabGroupResolution groups(cache.broker(), *target);
  std::vector<NormalizedTab> tabs;
  for (const Json& element : **elements) {
    auto tab = normalizeTabMetadata(element, windowID, "tabs.query");
    if (tab && includeTabGroups) tab = groups.resolve(std::move(*tab), element);
    if (!tab) return std::unexpected(std::move(tab.error()));
    tabs.push_back(std::move(*tab));
  }
  std::ranges::stable_sort(tabs, [](const NormalizedTab& a, const NormalizedTab& b) {
    return std::tie(a.windowID, a.index, a.identifier) < std::tie(b.windowID, b.index, b.identifier);
  });
  JsonArray values;
  for (auto& tab : tabs) values.push_back(std::move(tab.value));
  Json reportedTarget = targetJSON(*target);
  if (windowID) reportedTarget.ifObject()->emplace("windowId", *windowID);
  return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"},
                                            {"target", std::move(reportedTarget)},
                                            {"tabs", std::move(values)},
                                            {"contentTrust", "untrustedBrowserContent"},
                                            {"uncertainty", JsonArray{}},
                                            {"availableNextSteps", JsonArray{}},
                                            {"decisionRequired", false}});
}

}  // namespace browser_provider
