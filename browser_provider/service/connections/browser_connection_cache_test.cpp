#include "browser_provider/service/connections/browser_connection_cache.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::AnsweringBroker;
using testing::hostRecord;
using testing::listingOf;

// The broker lists whatever the test sets and answers every other request with null.
struct ListingBroker {
  Json listing = listingOf({});
  std::mutex lock;
  AnsweringBroker broker{[this](const BrokerRequest& request) -> testing::BrokerAnswer {
    const std::lock_guard held(lock);
    if (request.operation == "connections.list") return listing;
    return Json(nullptr);
  }};
  void list(Json next) {
    const std::lock_guard held(lock);
    listing = std::move(next);
  }
};

std::vector<BrowserConnectionBrokerTarget> targetsOf(const BrowserConnectionCache& cache) {
  std::vector<BrowserConnectionBrokerTarget> targets;
  for (const auto& [key, connection] : cache.connections()) {
    EXPECT_EQ(key, connection->record().discoveryID);
    targets.push_back({connection->record().browserInstanceID, connection->record().connectionID});
  }
  return targets;
}

TEST(BrowserConnectionCacheReconciliation, FollowsTheListingAndKeepsTheObjectsStillListed) {
  ListingBroker listed;
  BrowserConnectionCache cache(listed.broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
  std::vector<std::string> pruning;
  cache.setTargetPruning(
      [&](const std::vector<BrowserConnectionBrokerTarget>& targets) {
        pruning.push_back("before " + std::to_string(targets.size()) + " with " +
                          std::to_string(cache.connections().size()) + " cached");
      },
      [&](const std::vector<BrowserConnectionBrokerTarget>& targets) {
        pruning.push_back("after " + std::to_string(targets.size()) + " with " +
                          std::to_string(cache.connections().size()) + " cached");
      });
  EXPECT_EQ(cache.publishedConnectionInventoryDigest(), discoveryInventoryDigest({}));

  const auto a = hostRecord("instance-a", "connection-a", 1);
  const auto b = hostRecord("instance-b", "connection-b", 2);
  listed.list(listingOf({b, a}, {}, std::string(64, 'c')));
  ASSERT_EQ(cache.refreshConnectionCache(), std::vector<BrowserConnectionIssue>{});
  EXPECT_EQ(cache.publishedConnectionInventoryDigest(), std::string(64, 'c'));
  // Ordered by discovery id, not by the listing.
  EXPECT_EQ(targetsOf(cache), (std::vector<BrowserConnectionBrokerTarget>{{"instance-a", "connection-a"},
                                                                          {"instance-b", "connection-b"}}));
  const auto firstA = cache.connections().at(a.discoveryID);
  firstA->invalidate();

  // Listed again: the same object, its invalidation kept.
  ASSERT_TRUE(cache.refreshConnectionCache());
  EXPECT_EQ(cache.connections().at(a.discoveryID), firstA);
  EXPECT_TRUE(cache.connections().at(a.discoveryID)->isInvalidated());

  // A restarted host publishes a new record for the same target: a new, usable object.
  const auto restartedA = hostRecord("instance-a", "connection-a", 3);
  listed.list(listingOf({restartedA}));
  ASSERT_TRUE(cache.refreshConnectionCache());
  EXPECT_EQ(targetsOf(cache), (std::vector<BrowserConnectionBrokerTarget>{{"instance-a", "connection-a"}}));
  EXPECT_FALSE(cache.connections().at(restartedA.discoveryID)->isInvalidated());

  // A failed listing changes nothing.
  listed.broker.setHandler(
      [](const BrokerRequest&) -> testing::BrokerAnswer { return BrowserProgramFailure::bridgeDisconnected(); });
  EXPECT_FALSE(cache.refreshConnectionCache());
  EXPECT_EQ(cache.connections().size(), 1U);
  EXPECT_EQ(cache.publishedConnectionInventoryDigest(), std::string(64, 'b'));

  listed.broker.setHandler([](const BrokerRequest&) -> testing::BrokerAnswer { return listingOf({}); });
  ASSERT_TRUE(cache.refreshConnectionCache());
  EXPECT_TRUE(cache.connections().empty());

  // Pruning runs before the cache is pruned and after, before new records are added.
  EXPECT_EQ(pruning,
            (std::vector<std::string>{"before 2 with 0 cached", "after 2 with 0 cached", "before 2 with 2 cached",
                                      "after 2 with 2 cached", "before 1 with 2 cached", "after 1 with 0 cached",
                                      "before 0 with 1 cached", "after 0 with 0 cached"}));
}

TEST(BrowserConnectionCacheReconciliation, IssuesComeOrderedByInstanceThenConnection) {
  const auto issue = [](std::optional<std::string> instance, std::optional<std::string> connection,
                        std::string reason) {
    JsonObject object{{"reason", reason}};
    if (instance) object.emplace("browserInstanceId", *instance);
    if (connection) object.emplace("connectionId", *connection);
    return Json(std::move(object));
  };
  ListingBroker listed;
  listed.list(
      listingOf({}, {issue("b", "1", "first b1"), issue("a", "2", "a2"), issue(std::nullopt, std::nullopt, "none"),
                     issue("b", "1", "second b1"), issue("a", "1", "a1")}));
  BrowserConnectionCache cache(listed.broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
  auto issues = cache.refreshConnectionCache();
  ASSERT_TRUE(issues);
  std::vector<std::string> reasons;
  for (const auto& each : *issues) reasons.push_back(each.reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{"none", "a1", "a2", "first b1", "second b1"}));
}

TEST(BrowserConnectionCacheRevalidation, RetriesOnlyTheReasonsThatMayPass) {
  const BrowserConnectionIssue disconnected{"instance-a", "connection-a", "browserProgram.bridgeDisconnected",
                                            "evidence", Json(JsonObject{{"k", 1}})};
  const BrowserConnectionIssue pending{"instance-a", "connection-a", "browserProgram.connectionHandshakePending",
                                       std::nullopt, std::nullopt};
  const auto refused = BrowserProgramFailure::socketOperationFailed("connect", 111);
  const struct {
    std::string_view name;
    BrowserConnectionIssue issue;
    testing::BrokerAnswer answer;
    std::optional<BrowserConnectionIssue> expected;  // none: the call fails
    bool asked;
  } cases[] = {
      {"queued retry", disconnected, Json(JsonObject{{"queued", true}}), pending, true},
      {"not queued", disconnected, Json(JsonObject{{"queued", false}}), disconnected, true},
      {"queued as text", disconnected, Json(JsonObject{{"queued", "true"}}), disconnected, true},
      {"no object", disconnected, Json(nullptr), disconnected, true},
      {"refused", disconnected, refused,
       BrowserConnectionIssue{"instance-a", "connection-a", refused.code(), std::nullopt, refused.detailsJSON()}, true},
      {"cancelled", disconnected, BrowserProgramFailure::programCancelled(), std::nullopt, true},
      {"without a connection id", BrowserConnectionIssue{"instance-a", std::nullopt, disconnected.reason, {}, {}},
       Json(JsonObject{{"queued", true}}),
       BrowserConnectionIssue{"instance-a", std::nullopt, disconnected.reason, {}, {}}, false},
      {"another reason",
       BrowserConnectionIssue{"instance-a", "connection-a", "browserProgram.peerIdentityMismatch", {}, {}},
       Json(JsonObject{{"queued", true}}),
       BrowserConnectionIssue{"instance-a", "connection-a", "browserProgram.peerIdentityMismatch", {}, {}}, false},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    AnsweringBroker broker([&](const BrokerRequest&) { return rule.answer; });
    BrowserConnectionCache cache(broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
    auto revalidated = cache.revalidateConnectionIssue(rule.issue);
    if (rule.expected) {
      EXPECT_EQ(revalidated, *rule.expected);
    } else {
      ASSERT_FALSE(revalidated);
      EXPECT_EQ(revalidated.error().innermostFailure().kind(), BrowserProgramFailure::Case::programCancelled);
    }
    const auto requests = broker.requests();
    ASSERT_EQ(requests.size(), rule.asked ? 1U : 0U);
    if (rule.asked) {
      EXPECT_EQ(requests[0].operation, "connection.revalidate");
      EXPECT_EQ(requests[0].arguments, JsonObject{});
      EXPECT_EQ(requests[0].target,
                Json(JsonObject{{"browserInstanceId", "instance-a"}, {"connectionId", "connection-a"}}));
    }
  }
}

TEST(BrowserConnectionCacheRevalidation, ARefreshRevalidatesItsSortedIssuesOnlyWhenAsked) {
  const Json issues = JsonArray{
      JsonObject{{"reason", "browserProgram.bridgeDisconnected"}, {"browserInstanceId", "b"}, {"connectionId", "1"}},
      JsonObject{
          {"reason", "browserProgram.socketOperationFailed"}, {"browserInstanceId", "a"}, {"connectionId", "1"}}};
  AnsweringBroker broker([&](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return listingOf({}, *issues.ifArray());
    return Json(JsonObject{{"queued", true}});
  });
  BrowserConnectionCache cache(broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
  const auto unchanged = cache.refreshConnectionCacheRevalidatingIssues(false);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ((*unchanged)[0].reason, "browserProgram.socketOperationFailed");
  EXPECT_EQ(broker.operations(), std::vector<std::string>{"connections.list"});

  const auto revalidated = cache.refreshConnectionCacheRevalidatingIssues(true);
  ASSERT_TRUE(revalidated);
  ASSERT_EQ(revalidated->size(), 2U);
  for (const auto& issue : *revalidated) EXPECT_EQ(issue.reason, "browserProgram.connectionHandshakePending");
  const auto requests = broker.requests();
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[2].target, Json(JsonObject{{"browserInstanceId", "a"}, {"connectionId", "1"}}));
  EXPECT_EQ(requests[3].target, Json(JsonObject{{"browserInstanceId", "b"}, {"connectionId", "1"}}));
}

TEST(BrowserConnectionCacheAcquisition, CachedTargetsNeedNoRequestAndOthersAreAskedOnce) {
  const auto listedRecord = hostRecord("instance-a", "connection-a", 1);
  const auto askedRecord = hostRecord("instance-b", "connection-b", 2);
  AnsweringBroker broker([&](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return listingOf({listedRecord});
    if (request.operation == "connection.record") return native_host_discovery::toJSON(askedRecord);
    return Json(nullptr);
  });
  BrowserConnectionCache cache(broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
  ASSERT_TRUE(cache.refreshConnectionCache());

  auto listed = cache.acquireCachedConnection({"instance-a", "connection-a"});
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, cache.connections().at(listedRecord.discoveryID));
  EXPECT_EQ(broker.operations(), std::vector<std::string>{"connections.list"});

  auto asked = cache.acquireCachedConnection({"instance-b", "connection-b"});
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)->record(), askedRecord);
  EXPECT_EQ(cache.acquireCachedConnection({"instance-b", "connection-b"}), asked);
  EXPECT_EQ(broker.operations(), (std::vector<std::string>{"connections.list", "connection.record"}));

  (*listed)->invalidate();
  const auto before = broker.requests().size();
  const auto invalidated = cache.acquireCachedConnection({"instance-a", "connection-a"});
  ASSERT_FALSE(invalidated);
  EXPECT_EQ(invalidated.error().code(), "browserProgram.bridgeDisconnected");
  const Json evidence = invalidated.error().evidenceJSON();
  EXPECT_EQ(*evidence.find("decisionRequired"), Json(true));
  EXPECT_EQ(*evidence.find("details")->find("providerProxyInvalidated"), Json(true));
  EXPECT_EQ(*evidence.find("details")->find("stage"), Json("connectionAcquisition"));
  EXPECT_EQ(broker.requests().size(), before);
  EXPECT_EQ(cache.connections().size(), 2U);
}

TEST(BrowserConnectionCacheAcquisition, ABrokerRefusalLeavesTheCacheAsItWas) {
  AnsweringBroker broker([](const BrokerRequest&) -> testing::BrokerAnswer {
    return BrowserProgramFailure::forwarded("browserProgram.connectionNotCached");
  });
  BrowserConnectionCache cache(broker.makeClient(), std::string(testing::kAnsweringBrokerTeam));
  const auto refused = cache.acquireCachedConnection({"instance-a", "connection-a"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "browserProgram.connectionNotCached");
  EXPECT_TRUE(cache.connections().empty());
}

}  // namespace
}  // namespace browser_provider
