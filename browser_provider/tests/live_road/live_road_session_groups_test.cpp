// Session groups, their records and the history search over the whole road: the connected service with
// its session-group and history calls on the provider in broker mode, the native host chromium started
// and the stand-in extension, which answers with chromium's own tab groups and history.
#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/core/connected_browser_service.hpp"
#include "browser_provider/service/history_calls/history_search_call.hpp"
#include "browser_provider/service/session_group_calls/session_group_operations_call.hpp"
#include "browser_provider/service/session_group_calls/session_group_storage_call.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

std::string sessionGroupFailureText(const BrowserProgramFailure& failure) {
  return failure.code() + " " + foundation::writeJson(failure.evidenceJSON()).value_or("");
}

class LiveRoadSessionGroups : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    fs::create_directory(records());
    fs::permissions(records(), fs::perms::owner_all);
    BrowserServiceSubsystems subsystems;
    subsystems.owners[BrowserCallOwnerName::sessionGroupStorage] =
        std::make_shared<SessionGroupStorageCall>(SessionGroupStorageCall::storageFromEnvironment(
            platform::Environment::of({{"CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE", "1"},
                                       {"CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY", records().string()}})));
    subsystems.owners[BrowserCallOwnerName::sessionGroups] = std::make_shared<SessionGroupOperationsCall>();
    subsystems.owners[BrowserCallOwnerName::history] = std::make_shared<HistorySearchCall>();
    BrowserServiceConfiguration configuration;
    configuration.broker =
        BrokerClientSettings{brokerSocket_, std::string(testing::kBrokerNonce),
                             std::string(testing::kStarterGeneration), foundation::Uuid::random().lowercaseText()};
    configuration.signingTeamIdentifier = package_->team();
    service_ = std::make_unique<ConnectedBrowserService>(std::move(configuration), std::move(subsystems));
  }
  void TearDown() override {
    service_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  fs::path records() const { return root_.path() / "session-groups"; }
  BrowserConnectionBrokerTarget target() const { return {record_.browserInstanceID, record_.connectionID}; }
  Json onTheConnection(JsonObject fields = {}) const {
    fields.emplace("browserInstanceId", record_.browserInstanceID);
    fields.emplace("connectionId", record_.connectionID);
    return fields;
  }
  // The call's answer; a failure fails the test and answers null.
  Json execute(std::string_view method, const Json& arguments) {
    auto answer =
        service_->executeCall(method, BrowserProgramJSONValue(arguments), *invocation_, nullptr, nullptr, nullptr);
    if (!answer) {
      ADD_FAILURE() << method << ": " << sessionGroupFailureText(answer.error());
      return Json(nullptr);
    }
    return std::move(*answer);
  }
  Json group(JsonObject fields) { return execute("browser.sessionGroups", onTheConnection(std::move(fields))); }

  // A new tab showing `url`, once it has loaded: its id and window.
  std::optional<std::pair<std::int64_t, std::int64_t>> openTab(const std::string& url) {
    int dispatched = 0;
    const auto created = brokerCall(*client_, target(), "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    if (!created.result) {
      ADD_FAILURE() << "tabs.create: " << created.errorCode;
      return std::nullopt;
    }
    const std::int64_t tab = *created.result->find("id")->ifInteger();
    const auto loaded = firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
      const auto read = brokerCall(*client_, target(), "tabs", "get", {tab}, dispatched);
      const auto* status = read.result ? read.result->findString("status") : nullptr;
      return status != nullptr && *status == "complete" ? std::optional(true) : std::nullopt;
    });
    if (!loaded) ADD_FAILURE() << url << " did not load";
    return std::pair{tab, *created.result->find("windowId")->ifInteger()};
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::unique_ptr<ConnectedBrowserService> service_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadSessionGroups, TabsAreGroupedTitledAndReleasedInChromium) {
  const auto first = openTab(pages_->url(stand_ins::kFixtureSiteA, "/pages/done.html"));
  const auto second = openTab(pages_->url(stand_ins::kFixtureSiteB, "/pages/child.html"));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->second, second->second) << "the tabs opened in two windows";
  const std::int64_t window = first->second;

  const Json created = group({{"operation", "createGroup"}, {"tabId", first->first}, {"windowId", window}});
  ASSERT_NE(created.find("value"), nullptr);
  const auto groupID = integerValue(*created.find("value"));
  ASSERT_TRUE(groupID && *groupID >= 0) << foundation::writeJson(created).value_or("");
  EXPECT_EQ(*group({{"operation", "joinGroup"}, {"tabId", second->first}, {"groupId", *groupID}}).find("value"),
            Json(*groupID));
  EXPECT_EQ(*group({{"operation", "setTitle"}, {"groupId", *groupID}, {"title", "Research"}}).find("value"),
            Json(JsonObject{}));

  const Json listed = execute("browser.tabs.list", onTheConnection({{"includeTabGroups", true}}));
  ASSERT_NE(listed.find("tabs"), nullptr);
  std::vector<std::int64_t> researching;
  for (const Json& tab : *listed.find("tabs")->ifArray()) {
    const std::string* title = tab.findString("tabGroup");
    if (title != nullptr && *title == "Research") researching.push_back(*tab.find("tabId")->ifInteger());
  }
  EXPECT_EQ(researching, (std::vector<std::int64_t>{first->first, second->first}));
  EXPECT_EQ(*group({{"operation", "listGroupTabs"}, {"groupId", *groupID}}).find("value"),
            Json(JsonArray{JsonObject{{"id", first->first}, {"groupId", *groupID}, {"windowId", window}},
                           JsonObject{{"id", second->first}, {"groupId", *groupID}, {"windowId", window}}}));

  EXPECT_EQ(*group({{"operation", "releaseTab"}, {"tabId", second->first}, {"groupId", *groupID}}).find("value"),
            Json(JsonObject{}));
  EXPECT_EQ(*group({{"operation", "readTab"}, {"tabId", second->first}}).find("value"),
            Json(JsonObject{{"id", second->first}, {"windowId", window}, {"groupId", -1}}));
}

TEST_F(LiveRoadSessionGroups, ARecordIsLoadedSavedAndASecondFirstSaveIsAConflict) {
  const auto storage = [&](JsonObject fields) {
    return execute("browser.sessionGroupStorage", onTheConnection(std::move(fields)));
  };
  EXPECT_EQ(storage({{"operation", "load"}}),
            Json(JsonObject{
                {"record", nullptr}, {"revision", nullptr}, {"status", "succeeded"}, {"decisionRequired", false}}));
  const JsonObject save{{"operation", "save"}, {"expectedRevision", nullptr}, {"record", nullptr}};
  const Json saved = storage(save);
  const std::string* revision = saved.findString("revision");
  ASSERT_NE(revision, nullptr) << foundation::writeJson(saved).value_or("");
  EXPECT_FALSE(revision->empty());
  EXPECT_EQ(storage(save), Json(JsonObject{{"status", "failed"},
                                           {"persistence", JsonObject{{"reason", "session-group-storage-failed"},
                                                                      {"stage", "revision-compare"},
                                                                      {"errorCode", "CONFLICT"}}},
                                           {"decisionRequired", true}}));
  EXPECT_EQ(*storage({{"operation", "load"}}).find("revision"), Json(*revision));
}

TEST_F(LiveRoadSessionGroups, HistoryFindsTheVisitedFixturePagesNewestFirst) {
  const std::string older = pages_->url(stand_ins::kFixtureSiteA, "/pages/index.html");
  const std::string newer = pages_->url(stand_ins::kFixtureSiteB, "/pages/index.html");
  ASSERT_TRUE(openTab(older));
  ASSERT_TRUE(openTab(newer));
  // chromium records a visit's title a moment after the page loads.
  const auto items = firstWithin(kWaitLimit, [&]() -> std::optional<JsonArray> {
    const Json answer = execute("browser.history", onTheConnection({{"queries", JsonArray{"fixture"}}, {"limit", 5}}));
    const Json* found = answer.find("items");
    if (found == nullptr || found->ifArray()->size() < 2) return std::nullopt;
    return *found->ifArray();
  });
  ASSERT_TRUE(items) << "history never showed both pages";
  ASSERT_EQ(items->size(), 2U);
  EXPECT_EQ(*(*items)[0].findString("url"), newer);
  EXPECT_EQ(*(*items)[1].findString("url"), older);
  for (const Json& item : *items) {
    EXPECT_EQ(*item.findString("title"), "Fixture index");
    EXPECT_TRUE(item.findString("dateVisited")->ends_with("Z")) << *item.findString("dateVisited");
  }
}

}  // namespace
}  // namespace browser_provider
