#include "browser_provider/service/inventory/browser_inventory.hpp"

#include <gtest/gtest.h>

#include "browser_provider/service/inventory/browser_inventory_normalization.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::AnsweringBroker;
using testing::hostRecord;
using testing::listingOf;

BrowserProgramFailure responseInvalid(std::string_view method, std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(method), std::string(evidence));
}

JsonObject window(std::int64_t id) {
  return JsonObject{{"id", id}, {"focused", false}, {"incognito", false}, {"alwaysOnTop", false}};
}

JsonObject tab(std::int64_t id, std::int64_t windowID, std::int64_t index) {
  return JsonObject{{"id", id},        {"windowId", windowID}, {"index", index},
                    {"active", false}, {"highlighted", false}, {"incognito", false},
                    {"pinned", false}};
}

JsonObject changed(JsonObject object, std::string key, Json value) {
  object.insert_or_assign(std::move(key), std::move(value));
  return object;
}

JsonObject without(JsonObject object, std::string_view key) {
  object.erase(std::string(key));
  return object;
}

TEST(BrowserInventoryNormalization, WindowsKeepOnlyTheirCheckedMembers) {
  const auto normalized = normalizeWindowMetadata(
      changed(changed(changed(changed(window(5), "type", "normal"), "left", -20), "width", std::uint64_t{800}), "tabs",
              JsonArray{}));
  ASSERT_TRUE(normalized);
  EXPECT_EQ(normalized->identifier, 5);
  EXPECT_EQ(normalized->value, Json(JsonObject{{"windowId", 5},
                                               {"focused", false},
                                               {"incognito", false},
                                               {"alwaysOnTop", false},
                                               {"type", "normal"},
                                               {"left", -20},
                                               {"width", 800}}));
  const struct {
    std::string_view name;
    Json element;
    BrowserProgramFailure failure;
  } refusals[] = {
      {"id 0", window(0), responseInvalid("windows.getAll", "window-required-fields-invalid")},
      {"no alwaysOnTop", without(window(1), "alwaysOnTop"),
       responseInvalid("windows.getAll", "window-required-fields-invalid")},
      {"not an object", Json(1), responseInvalid("windows.getAll", "window-required-fields-invalid")},
      {"left 10.5", changed(window(1), "left", 10.5), responseInvalid("windows.getAll", "left-not-integer")},
      {"height beyond 64 bits", changed(window(1), "height", std::uint64_t{9'223'372'036'854'775'808ULL}),
       responseInvalid("windows.getAll", "height-not-integer")},
      {"type of 65 bytes", changed(window(1), "type", std::string(65, 't')),
       responseInvalid("browser.metadata", "type-invalid-or-oversized")},
      {"state not text", changed(window(1), "state", 1),
       responseInvalid("browser.metadata", "state-invalid-or-oversized")},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(normalizeWindowMetadata(refusal.element), std::unexpected(refusal.failure));
  }
  EXPECT_TRUE(normalizeWindowMetadata(changed(window(1), "state", std::string(64, 's'))));
}

TEST(BrowserInventoryNormalization, TabsKeepOnlyTheirCheckedMembers) {
  const auto normalized = normalizeTabMetadata(
      changed(changed(changed(tab(9, 2, 0), "title", std::string(8192, 't')), "groupId", 4), "discarded", true),
      std::nullopt, "tabs.get");
  ASSERT_TRUE(normalized);
  EXPECT_EQ(normalized->value.find("groupId"), nullptr);
  EXPECT_EQ(*normalized->value.find("discarded"), Json(true));
  EXPECT_EQ(*normalized->value.find("tabId"), Json(9));
  EXPECT_TRUE(normalizeTabMetadata(changed(tab(9, 2, 0), "url", std::string(32'768, 'u')), std::nullopt, "tabs.query"));
  const struct {
    std::string_view name;
    Json element;
    std::optional<std::int64_t> window;
    BrowserProgramFailure failure;
  } refusals[] = {
      {"index -1", tab(1, 1, -1), std::nullopt, responseInvalid("tabs.create", "tab-required-fields-invalid")},
      {"no pinned", without(tab(1, 1, 0), "pinned"), std::nullopt,
       responseInvalid("tabs.create", "tab-required-fields-invalid")},
      {"other window", tab(1, 6, 0), 5, responseInvalid("tabs.create", "tab-outside-requested-window")},
      {"discarded as text", changed(tab(1, 1, 0), "discarded", "no"), std::nullopt,
       responseInvalid("tabs.query", "discarded-not-boolean")},
      {"title of 8193 bytes", changed(tab(1, 1, 0), "title", std::string(8193, 't')), std::nullopt,
       responseInvalid("browser.metadata", "title-invalid-or-oversized")},
      {"status of 65 bytes", changed(tab(1, 1, 0), "status", std::string(65, 's')), std::nullopt,
       responseInvalid("browser.metadata", "status-invalid-or-oversized")},
      {"url of 32769 bytes", changed(tab(1, 1, 0), "url", std::string(32'769, 'u')), std::nullopt,
       responseInvalid("browser.metadata", "url-invalid-or-oversized")},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(normalizeTabMetadata(refusal.element, refusal.window, "tabs.create"), std::unexpected(refusal.failure));
  }
}

// A broker listing `records` and `issues`, answering the extension calls from `answers` keyed by
// "namespace.method" (a group by its id: "tabGroups.get 7").
struct InventoryBroker {
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records = {hostRecord("instance-a", "connection-a", 1)};
  JsonArray issues;
  std::map<std::string, Json> answers;
  AnsweringBroker broker{[this](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return listingOf(records, issues);
    if (request.operation == "connection.record") return native_host_discovery::toJSON(records.front());
    std::string key = *foundation::findString(request.arguments, "namespace") + "." +
                      *foundation::findString(request.arguments, "method");
    if (key == "tabGroups.get")
      key += " " + std::to_string(*request.arguments.at("arguments").ifArray()->front().ifInteger());
    const auto found = answers.find(key);
    return found != answers.end() ? found->second : Json(nullptr);
  }};
  BrowserConnectionCache cache{broker.makeClient(), std::string(testing::kAnsweringBrokerTeam)};

  std::vector<BrokerRequest> extensionCalls() const {
    std::vector<BrokerRequest> calls;
    for (const auto& request : broker.requests()) {
      if (request.operation == "connection.call") calls.push_back(request);
    }
    return calls;
  }
};

const Json kConnectionTarget = JsonObject{{"browserInstanceId", "instance-a"}, {"connectionId", "connection-a"}};

Json withMember(const Json& object, std::string key, Json value) {
  return changed(*object.ifObject(), std::move(key), std::move(value));
}

TEST(BrowserInventoryInstances, ReportsReadyConnectionsAndTheIssuesBesideThem) {
  const Json issue = JsonObject{{"reason", "browserProgram.peerIdentityMismatch"},
                                {"browserInstanceId", "instance-z"},
                                {"connectionId", "connection-z"},
                                {"evidence", "e"}};
  {
    InventoryBroker inventory;
    inventory.records = {hostRecord("instance-b", "connection-b", 1), hostRecord("instance-a", "connection-a", 2)};
    const auto listed = listBrowserInstances(inventory.cache);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed->find("status"), Json("succeeded"));
    EXPECT_EQ(listed->find("unavailableConnections"), nullptr);
    EXPECT_EQ(*listed->find("decisionRequired"), Json(false));
    EXPECT_EQ(*listed->find("instances"), Json(JsonArray{JsonObject{{"browserInstanceId", "instance-a"},
                                                                    {"connectionId", "connection-a"},
                                                                    {"extensionVersion", "1.2.2"},
                                                                    {"transportVersion", "1"},
                                                                    {"apiProtocolVersion", "1"}},
                                                         JsonObject{{"browserInstanceId", "instance-b"},
                                                                    {"connectionId", "connection-b"},
                                                                    {"extensionVersion", "1.2.1"},
                                                                    {"transportVersion", "1"},
                                                                    {"apiProtocolVersion", "1"}}}));
  }
  {
    InventoryBroker inventory;
    inventory.issues = {issue};
    const auto partial = listBrowserInstances(inventory.cache);
    ASSERT_TRUE(partial);
    EXPECT_EQ(*partial->find("status"), Json("partial"));
    EXPECT_EQ(*partial->find("decisionRequired"), Json(true));
    EXPECT_EQ(*partial->find("uncertainty"),
              Json(JsonArray{"Some published browser connections did not complete the signed Provider handshake."}));
    EXPECT_EQ(*partial->find("unavailableConnections"), Json(JsonArray{issue}));
  }
  {
    InventoryBroker inventory;
    inventory.records = {};
    inventory.issues = {issue};
    EXPECT_EQ(listBrowserInstances(inventory.cache),
              BrowserProgramJSONValue(JsonObject{
                  {"status", "unavailable"},
                  {"reason", "noReadyBrowserInstances"},
                  {"unavailableConnections", JsonArray{issue}},
                  {"uncertainty", JsonArray{"Published browser connections failed the signed Provider handshake."}},
                  {"availableNextSteps", JsonArray{"stopBrowserWorkflow"}},
                  {"decisionRequired", true}}));
    inventory.issues = {};
    const auto empty = listBrowserInstances(inventory.cache);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty->find("status"), Json("succeeded"));
    EXPECT_EQ(*empty->find("instances"), Json(JsonArray{}));
  }
  {
    InventoryBroker inventory;
    inventory.records.clear();
    for (int number = 0; number < 33; ++number) {
      inventory.records.push_back(hostRecord("instance-" + std::to_string(number), "connection", number));
    }
    EXPECT_EQ(listBrowserInstances(inventory.cache),
              std::unexpected(BrowserProgramFailure::instanceInventoryLimitExceeded(32)));
    EXPECT_EQ(inventory.cache.connections().size(), 33U);  // reconciled all the same
    inventory.records.pop_back();
    EXPECT_TRUE(listBrowserInstances(inventory.cache));
  }
}

TEST(BrowserInventoryInstances, AnUnavailableResultWithoutIssuesPointsBackToTheInventory) {
  const Json target = kConnectionTarget;
  EXPECT_EQ(unavailableBrowserResult("tabClosed", &target, {}),
            Json(JsonObject{{"status", "unavailable"},
                            {"reason", "tabClosed"},
                            {"target", kConnectionTarget},
                            {"uncertainty", JsonArray{}},
                            {"availableNextSteps", JsonArray{"browser.instances.list"}},
                            {"decisionRequired", false}}));
  const BrowserConnectionIssue bare{std::nullopt, std::nullopt, "browserProgram.discoveryRecordInvalid", std::nullopt,
                                    std::nullopt};
  EXPECT_EQ(connectionIssueJSON(bare), Json(JsonObject{{"reason", "browserProgram.discoveryRecordInvalid"}}));
}

TEST(BrowserInventoryWindows, ListsTheConnectionsWindowsInIdentifierOrderWithinTheLimit) {
  InventoryBroker inventory;
  for (const Json& refused :
       {withMember(kConnectionTarget, "windowId", 1), Json(JsonObject{{"connectionId", "c"}}), Json(JsonArray{})}) {
    EXPECT_EQ(
        listBrowserWindows(inventory.cache, refused),
        std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser connection target arguments invalid")));
  }
  EXPECT_TRUE(inventory.broker.requests().empty());

  inventory.answers["windows.getAll"] = JsonArray{window(9), window(2), window(5)};
  const auto listed = listBrowserWindows(inventory.cache, kConnectionTarget);
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed->find("target"), kConnectionTarget);
  JsonArray identifiers;
  for (const Json& each : *listed->find("windows")->ifArray()) identifiers.push_back(*each.find("windowId"));
  EXPECT_EQ(identifiers, (JsonArray{2, 5, 9}));
  const auto calls = inventory.extensionCalls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].arguments, (JsonObject{{"namespace", "windows"},
                                            {"method", "getAll"},
                                            {"arguments", JsonArray{JsonObject{{"populate", false}}}},
                                            {"resultContract", "required"},
                                            {"interruptMethods", JsonArray{}},
                                            {"preserveConnectionOnResponseSilence", false}}));

  JsonArray many;
  for (int id = 1; id <= 64; ++id) many.push_back(window(id));
  inventory.answers["windows.getAll"] = many;
  EXPECT_TRUE(listBrowserWindows(inventory.cache, kConnectionTarget));
  many.push_back(window(65));
  inventory.answers["windows.getAll"] = many;
  EXPECT_EQ(listBrowserWindows(inventory.cache, kConnectionTarget),
            std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserWindows, 64)));
  inventory.answers["windows.getAll"] = JsonArray{window(1), window(0)};
  EXPECT_EQ(listBrowserWindows(inventory.cache, kConnectionTarget),
            std::unexpected(responseInvalid("windows.getAll", "window-required-fields-invalid")));
  inventory.answers["windows.getAll"] = JsonObject{};
  EXPECT_EQ(listBrowserWindows(inventory.cache, kConnectionTarget),
            std::unexpected(responseInvalid("windows.getAll", "result-not-array")));
}

TEST(BrowserInventoryTabs, ListsTabsInWindowOrderWithTheirGroupTitles) {
  InventoryBroker inventory;
  inventory.answers["tabs.query"] =
      JsonArray{changed(tab(30, 5, 1), "groupId", 7), changed(tab(20, 5, 0), "groupId", 7),
                changed(tab(10, 5, 2), "groupId", -1), changed(tab(40, 5, 3), "groupId", 7)};
  inventory.answers["tabGroups.get 7"] = JsonObject{{"id", 7}, {"windowId", 5}, {"title", "Research"}};
  const auto listed = listBrowserTabs(
      inventory.cache, withMember(withMember(kConnectionTarget, "windowId", 5), "includeTabGroups", true));
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed->find("target"), withMember(kConnectionTarget, "windowId", 5));
  EXPECT_EQ(*listed->find("contentTrust"), Json("untrustedBrowserContent"));
  JsonArray seen;
  for (const Json& each : *listed->find("tabs")->ifArray()) {
    const Json* group = each.find("tabGroup");
    seen.push_back(JsonArray{*each.find("tabId"), group != nullptr ? *group : Json(nullptr)});
    EXPECT_EQ(each.find("groupId"), nullptr);
  }
  EXPECT_EQ(seen, (JsonArray{JsonArray{20, "Research"}, JsonArray{30, "Research"}, JsonArray{10, nullptr},
                             JsonArray{40, "Research"}}));
  const auto calls = inventory.extensionCalls();
  ASSERT_EQ(calls.size(), 2U);  // one query, one group read for the three tabs of group 7
  EXPECT_EQ(calls[0].arguments.at("arguments"), Json(JsonArray{JsonObject{{"windowId", 5}}}));
  EXPECT_EQ(calls[1].arguments.at("arguments"), Json(JsonArray{7}));

  // Without groups asked for, no group is read and no title added.
  const auto plain = listBrowserTabs(inventory.cache, kConnectionTarget);
  ASSERT_TRUE(plain);
  EXPECT_EQ(inventory.extensionCalls().size(), 3U);
  EXPECT_EQ(inventory.extensionCalls()[2].arguments.at("arguments"), Json(JsonArray{JsonObject{}}));
  EXPECT_EQ(plain->find("tabs")->ifArray()->front().find("tabGroup"), nullptr);
}

TEST(BrowserInventoryTabs, RefusesBadArgumentsTabsAndGroups) {
  InventoryBroker inventory;
  EXPECT_EQ(listBrowserTabs(inventory.cache, withMember(kConnectionTarget, "includeTabGroups", "yes")),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation("includeTabGroups must be a boolean")));
  EXPECT_EQ(
      listBrowserTabs(inventory.cache, withMember(kConnectionTarget, "windowId", 0)),
      std::unexpected(BrowserProgramFailure::workerProtocolViolation("windowId must be a positive Chrome identifier")));
  EXPECT_TRUE(inventory.broker.requests().empty());

  const auto listedWith = [&](Json tabs, Json group = nullptr) {
    inventory.answers["tabs.query"] = std::move(tabs);
    inventory.answers["tabGroups.get 7"] = std::move(group);
    return listBrowserTabs(inventory.cache,
                           withMember(withMember(kConnectionTarget, "windowId", 5), "includeTabGroups", true));
  };
  EXPECT_EQ(listedWith(JsonArray{tab(1, 6, 0)}),
            std::unexpected(responseInvalid("tabs.query", "tab-outside-requested-window")));
  EXPECT_EQ(listedWith(JsonArray{changed(tab(1, 5, 0), "groupId", -2)}),
            std::unexpected(responseInvalid("tabs.query", "tab-group-id-invalid")));
  EXPECT_EQ(listedWith(JsonArray{changed(tab(1, 5, 0), "groupId", 7)}, JsonObject{{"id", 7}, {"windowId", 6}}),
            std::unexpected(responseInvalid("tabGroups.get", "group-identity-mismatch")));
  EXPECT_EQ(listedWith(JsonArray{changed(tab(1, 5, 0), "groupId", 7)},
                       JsonObject{{"id", 7}, {"windowId", 5}, {"title", std::string(8193, 't')}}),
            std::unexpected(responseInvalid("tabGroups.get", "group-title-invalid")));
  EXPECT_TRUE(listedWith(JsonArray{changed(tab(1, 5, 0), "groupId", 7)}, JsonObject{{"id", 7}, {"windowId", 5}}));

  JsonArray many;
  for (int id = 1; id <= 256; ++id) many.push_back(tab(id, 5, id));
  EXPECT_TRUE(listedWith(many));
  many.push_back(tab(257, 5, 257));
  EXPECT_EQ(listedWith(many),
            std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserTabs, 256)));
  EXPECT_EQ(listedWith(nullptr), std::unexpected(responseInvalid("tabs.query", "result-not-array")));
}

}  // namespace
}  // namespace browser_provider
