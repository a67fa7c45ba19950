#include "browser_provider/session_groups/operations/session_group_operations.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {
namespace session_group_operation_tests {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::BrokerPeer;
using testing::ScriptedBroker;

const BrowserConnectionBrokerTarget kGroupTarget{"instance-1", "connection-1"};

// How the scripted extension answers one call: a result or a broker failure, announced as dispatched
// to the host first when `dispatched`.
struct ExtensionAnswer {
  std::optional<Json> result;
  std::optional<BrowserProgramFailure> failure;
  bool dispatched = false;
};

// A window's tabs and groups as Chrome keeps them, answering the extension calls of the operations;
// `overrides` answer a call ("tabs.group") in Chrome's place.
class TabGroupModel {
 public:
  struct Tab {
    std::int64_t windowID;
    std::int64_t groupID;
  };
  struct Group {
    std::int64_t windowID;
    std::optional<std::string> title;
  };
  std::map<std::int64_t, Tab> tabs{{11, {1, -1}}, {12, {1, -1}}, {21, {2, -1}}};
  std::map<std::int64_t, Group> groups;
  std::map<std::string, std::function<ExtensionAnswer(const JsonArray&)>, std::less<>> overrides;

  ExtensionAnswer answer(const std::string& call, const JsonArray& arguments) {
    if (const auto found = overrides.find(call); found != overrides.end()) return found->second(arguments);
    const bool changing = call == "tabs.group" || call == "tabs.ungroup" || call == "tabGroups.update";
    ExtensionAnswer answered{perform(call, arguments), std::nullopt, changing};
    return answered;
  }

 private:
  Json perform(const std::string& call, const JsonArray& arguments) {
    if (call == "tabs.get") {
      const auto& tab = tabs.at(*arguments.at(0).ifInteger());
      return JsonObject{{"id", arguments.at(0)},
                        {"windowId", tab.windowID},
                        {"groupId", tab.groupID},
                        {"url", "https://example.com/"}};
    }
    if (call == "tabGroups.get") {
      const auto& group = groups.at(*arguments.at(0).ifInteger());
      JsonObject object{{"id", arguments.at(0)}, {"windowId", group.windowID}, {"color", "grey"}};
      if (group.title) object.emplace("title", *group.title);
      return object;
    }
    if (call == "tabs.query") {
      JsonArray found;
      for (const auto& [id, tab] : tabs) {
        if (tab.groupID == *arguments.at(0).find("groupId")->ifInteger()) {
          found.push_back(JsonObject{{"id", id}, {"windowId", tab.windowID}, {"groupId", tab.groupID}});
        }
      }
      return found;
    }
    if (call == "tabs.group") {
      const Json& request = arguments.at(0);
      if (const Json* group = request.find("groupId")) {
        tabs.at(*request.find("tabIds")->ifInteger()).groupID = *group->ifInteger();
        return *group;
      }
      const std::int64_t tabID = *request.find("tabIds")->ifArray()->at(0).ifInteger();
      const std::int64_t groupID = nextGroupID_++;
      groups[groupID] = {*request.find("createProperties")->find("windowId")->ifInteger(), std::nullopt};
      tabs.at(tabID).groupID = groupID;
      return groupID;
    }
    if (call == "tabs.ungroup") {
      tabs.at(*arguments.at(0).ifInteger()).groupID = -1;
      return nullptr;
    }
    if (call == "tabGroups.update") {
      groups.at(*arguments.at(0).ifInteger()).title = *arguments.at(1).findString("title");
      return JsonObject{{"id", arguments.at(0)}};
    }
    return nullptr;
  }

  std::int64_t nextGroupID_ = 500;
};

// The scripted broker in front of the model, over a real socket, and the provider's broker client and
// connection object as the service holds them.
class SessionGroupRoad {
 public:
  SessionGroupRoad()
      : broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }),
        client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(BrokerClientSettings{
            broker_.path(), "session-group-nonce", std::nullopt, "5D0C2E1A-7B3F-4E8C-9A61-0F2B3C4D5E6F"})),
        connection_(makeConnection()) {}

  // Runs `change` on the model under the broker thread's lock.
  void change(const std::function<void(TabGroupModel&)>& edit) {
    const std::lock_guard guard(lock_);
    edit(model_);
  }
  std::vector<std::string> calls() {
    const std::lock_guard guard(lock_);
    return calls_;
  }
  std::vector<JsonObject> requests() {
    const std::lock_guard guard(lock_);
    return requests_;
  }
  // From now on the target gives another connection object, as after the broker replaced it.
  void replaceConnection() { connection_ = makeConnection(); }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(Json arguments) {
    SessionGroupCallInputs inputs{
        .decodeTarget = [](const Json& value, const std::set<std::string, std::less<>>& furtherKeys)
            -> std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure> {
          const std::string* instance = value.findString("browserInstanceId");
          const std::string* connection = value.findString("connectionId");
          bool known = instance != nullptr && connection != nullptr && !instance->empty() && !connection->empty();
          for (const auto& [key, member] : *value.ifObject()) {
            known = known && (key == "browserInstanceId" || key == "connectionId" || furtherKeys.contains(key));
          }
          if (!known) {
            return std::unexpected(
                BrowserProgramFailure::workerProtocolViolation("browser connection target arguments invalid"));
          }
          return BrowserConnectionBrokerTarget{*instance, *connection};
        },
        .acquireConnection = [this](const BrowserConnectionBrokerTarget& target)
            -> std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> {
          if (target != kGroupTarget) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
          auto acquired = connection_;
          if (afterAcquire_) afterAcquire_();
          return acquired;
        },
        .broker = *client_,
    };
    return executeSessionGroups(arguments, inputs);
  }
  // Runs after each acquisition (the service's cache is asked several times per call).
  void setAfterAcquire(std::function<void()> hook) { afterAcquire_ = std::move(hook); }

 private:
  std::shared_ptr<CorvaneZurireviBrowserConnection> makeConnection() {
    CorvaneZurireviBrowserDiscoveryRecord record;
    record.browserInstanceID = kGroupTarget.browserInstanceID;
    record.connectionID = kGroupTarget.connectionID;
    return std::make_shared<CorvaneZurireviBrowserConnection>(record, client_);
  }

  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      ExtensionAnswer answer;
      {
        const std::lock_guard guard(lock_);
        requests_.push_back(request->arguments);
        const std::string call =
            *request->arguments.at("namespace").ifString() + "." + *request->arguments.at("method").ifString();
        calls_.push_back(call);
        answer = model_.answer(call, *request->arguments.at("arguments").ifArray());
      }
      if (answer.dispatched) peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
      if (answer.failure) {
        peer.send(toJSON(BrokerResponse{clientID, request->requestID,
                                        BrokerResponse::Failure{brokerFailureObject(*answer.failure)}}));
      } else {
        peer.send(toJSON(
            BrokerResponse{clientID, request->requestID, BrokerResponse::Result{answer.result.value_or(nullptr)}}));
      }
    }
  }

  foundation::testing::TemporaryDirectory directory_;
  std::mutex lock_;
  TabGroupModel model_;
  std::vector<std::string> calls_;
  std::vector<JsonObject> requests_;
  ScriptedBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::function<void()> afterAcquire_;
};

Json call(std::string_view operation, JsonObject fields) {
  fields.emplace("operation", std::string(operation));
  fields.emplace("browserInstanceId", kGroupTarget.browserInstanceID);
  fields.emplace("connectionId", kGroupTarget.connectionID);
  return fields;
}

Json succeeded(Json value) {
  return JsonObject{{"status", "succeeded"},
                    {"target", JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}}},
                    {"value", std::move(value)},
                    {"decisionRequired", false}};
}

std::unexpected<BrowserProgramFailure> violation(std::string message) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::move(message)));
}

std::unexpected<BrowserProgramFailure> answerInvalid(std::string method, std::string evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid(std::move(method), std::move(evidence)));
}

ExtensionAnswer answering(Json result, bool dispatched = false) {
  return {std::move(result), std::nullopt, dispatched};
}

TEST(SessionGroupOperationArguments, KeysTypesAndTitlesAreRefusedBeforeAnythingIsSent) {
  SessionGroupRoad road;
  const auto tooLarge = Json(std::int64_t{9'007'199'254'740'992});
  const std::pair<Json, std::unexpected<BrowserProgramFailure>> refusals[] = {
      {JsonObject{}, violation("sessionGroups operation missing")},
      {JsonArray{}, violation("sessionGroups operation missing")},
      {JsonObject{{"operation", 1}}, violation("sessionGroups operation missing")},
      {call("deleteGroup", {}), violation("sessionGroups operation unsupported")},
      {call("readGroup", {{"groupId", 1}, {"title", "x"}}), violation("browser connection target arguments invalid")},
      {JsonObject{{"operation", "readTab"}, {"tabId", 1}}, violation("browser connection target arguments invalid")},
      {call("createGroup", {{"tabId", 11}}), violation("sessionGroups fields invalid")},
      {call("readTab", {{"tabId", tooLarge}}), violation("sessionGroups tabId invalid")},
      {call("readTab", {{"tabId", -1}}), violation("sessionGroups tabId invalid")},
      {call("readTab", {{"tabId", 11.0}}), violation("sessionGroups tabId invalid")},
      {call("readGroup", {{"groupId", "1"}}), violation("sessionGroups groupId invalid")},
      {call("joinGroup", {{"tabId", "x"}, {"groupId", "y"}}), violation("sessionGroups tabId invalid")},
      {call("createGroup", {{"tabId", 11}, {"windowId", nullptr}}), violation("sessionGroups windowId invalid")},
      {call("setTitle", {{"groupId", 1}, {"title", " Research"}}), violation("sessionGroups title invalid")},
      {call("setTitle", {{"groupId", 1}, {"title", "Research\n"}}), violation("sessionGroups title invalid")},
      {call("setTitle", {{"groupId", 1}, {"title", ""}}), violation("sessionGroups title invalid")},
      {call("setTitle", {{"groupId", 1}, {"title", 5}}), violation("sessionGroups title invalid")},
  };
  for (const auto& [arguments, refusal] : refusals) {
    EXPECT_EQ(road.execute(arguments), refusal) << encodedData(arguments).value_or("");
  }
  EXPECT_TRUE(road.calls().empty());
  // Zero and the largest exact integer pass the checks (Chrome then has no such tab).
  road.change([](TabGroupModel& model) { model.tabs[0] = {1, -1}; });
  EXPECT_EQ(road.execute(call("readTab", {{"tabId", 0}})),
            succeeded(JsonObject{{"id", 0}, {"windowId", 1}, {"groupId", -1}}));
}

TEST(SessionGroupOperations, AGroupIsCreatedJoinedRetitledListedAndReleasedWithEachChangeReadBack) {
  SessionGroupRoad road;
  const auto created = road.execute(call("createGroup", {{"tabId", 11}, {"windowId", 1}}));
  EXPECT_EQ(created, succeeded(500));
  EXPECT_EQ(road.execute(call("joinGroup", {{"tabId", 12}, {"groupId", 500}})), succeeded(500));
  EXPECT_EQ(road.execute(call("setTitle", {{"groupId", 500}, {"title", "Research"}})), succeeded(JsonObject{}));
  EXPECT_EQ(road.execute(call("readGroup", {{"groupId", 500}})),
            succeeded(JsonObject{{"id", 500}, {"windowId", 1}, {"title", "Research"}}));
  EXPECT_EQ(road.execute(call("listGroupTabs", {{"groupId", 500}})),
            succeeded(JsonArray{JsonObject{{"id", 11}, {"groupId", 500}, {"windowId", 1}},
                                JsonObject{{"id", 12}, {"groupId", 500}, {"windowId", 1}}}));
  EXPECT_EQ(road.execute(call("releaseTab", {{"tabId", 12}, {"groupId", 500}})), succeeded(JsonObject{}));
  EXPECT_EQ(road.execute(call("readTab", {{"tabId", 12}})),
            succeeded(JsonObject{{"id", 12}, {"windowId", 1}, {"groupId", -1}}));

  // The exact requests the extension receives, none with a time-out of its own.
  const auto requests = road.requests();
  const auto requestOf = [&](std::string_view method) {
    for (const auto& request : requests) {
      if (*request.at("method").ifString() == method) return Json(request);
    }
    return Json();
  };
  EXPECT_EQ(requestOf("group"),
            (Json(JsonObject{{"namespace", "tabs"},
                             {"method", "group"},
                             {"arguments", JsonArray{JsonObject{{"createProperties", JsonObject{{"windowId", 1}}},
                                                                {"tabIds", JsonArray{11}}}}},
                             {"resultContract", "required"},
                             {"interruptMethods", JsonArray{}},
                             {"preserveConnectionOnResponseSilence", false}})));
  EXPECT_EQ(requestOf("ungroup").find("resultContract")->ifString()->c_str(), std::string("void"));
  EXPECT_EQ(*requestOf("update").find("arguments"), (Json(JsonArray{500, JsonObject{{"title", "Research"}}})));
  EXPECT_EQ(*requestOf("query").find("arguments"), (Json(JsonArray{JsonObject{{"groupId", 500}}})));
}

TEST(SessionGroupOperations, AnswersAreCheckedFieldByField) {
  const auto tabAnswer = [](Json answer) {
    return [answer](TabGroupModel& model) {
      model.overrides["tabs.get"] = [answer](const JsonArray&) { return answering(answer); };
    };
  };
  const auto groupAnswer = [](Json answer) {
    return [answer](TabGroupModel& model) {
      model.overrides["tabGroups.get"] = [answer](const JsonArray&) { return answering(answer); };
    };
  };
  const auto members = [](std::size_t count, std::function<void(JsonArray&)> edit = nullptr) {
    JsonArray tabs;
    for (std::size_t index = 0; index < count; ++index) {
      tabs.push_back(JsonObject{{"id", static_cast<std::int64_t>(index)}, {"groupId", 7}, {"windowId", 1}});
    }
    if (edit) edit(tabs);
    return [tabs](TabGroupModel& model) {
      model.overrides["tabs.query"] = [tabs](const JsonArray&) { return answering(tabs); };
    };
  };
  const auto tabInvalid = answerInvalid("tabs.get", "session-group-tab-identity-invalid");
  const auto groupInvalid = answerInvalid("tabGroups.get", "session-group-identity-invalid");
  const auto membersInvalid = answerInvalid("tabs.query", "session-group-members-invalid");
  const struct {
    std::string_view name;
    std::function<void(TabGroupModel&)> edit;
    Json arguments;
    std::expected<Json, BrowserProgramFailure> outcome;
  } cases[] = {
      {"group -2", tabAnswer(JsonObject{{"id", 11}, {"windowId", 1}, {"groupId", -2}}),
       call("readTab", {{"tabId", 11}}), tabInvalid},
      {"other id", tabAnswer(JsonObject{{"id", 12}, {"windowId", 1}, {"groupId", -1}}),
       call("readTab", {{"tabId", 11}}), tabInvalid},
      {"window as text", tabAnswer(JsonObject{{"id", 11}, {"windowId", "1"}, {"groupId", -1}}),
       call("readTab", {{"tabId", 11}}), tabInvalid},
      {"no group", tabAnswer(JsonObject{{"id", 11}, {"windowId", 1}}), call("readTab", {{"tabId", 11}}), tabInvalid},
      {"tab array", tabAnswer(JsonArray{}), call("readTab", {{"tabId", 11}}), tabInvalid},
      {"group without title", groupAnswer(JsonObject{{"id", 7}, {"windowId", 1}}), call("readGroup", {{"groupId", 7}}),
       succeeded(JsonObject{{"id", 7}, {"windowId", 1}})},
      {"title number", groupAnswer(JsonObject{{"id", 7}, {"windowId", 1}, {"title", 3}}),
       call("readGroup", {{"groupId", 7}}), answerInvalid("tabGroups.get", "session-group-title-invalid")},
      {"group of another id", groupAnswer(JsonObject{{"id", 8}, {"windowId", 1}}), call("readGroup", {{"groupId", 7}}),
       groupInvalid},
      {"group window -1", groupAnswer(JsonObject{{"id", 7}, {"windowId", -1}}), call("readGroup", {{"groupId", 7}}),
       groupInvalid},
      {"256 members", members(256), call("listGroupTabs", {{"groupId", 7}}), succeeded(nullptr)},
      {"257 members", members(257), call("listGroupTabs", {{"groupId", 7}}), membersInvalid},
      {"a member twice", members(2, [](JsonArray& tabs) { tabs.push_back(tabs.front()); }),
       call("listGroupTabs", {{"groupId", 7}}), membersInvalid},
      {"a member of another group", members(2, [](JsonArray& tabs) { (*tabs[1].ifObject())["groupId"] = 8; }),
       call("listGroupTabs", {{"groupId", 7}}), membersInvalid},
      {"members not an array",
       [](TabGroupModel& model) {
         model.overrides["tabs.query"] = [](const JsonArray&) { return answering(JsonObject{}); };
       },
       call("listGroupTabs", {{"groupId", 7}}), membersInvalid},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    SessionGroupRoad road;
    road.change(rule.edit);
    const auto result = road.execute(rule.arguments);
    if (rule.name == "256 members") {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->find("value")->ifArray()->size(), 256u);
    } else {
      EXPECT_EQ(result, rule.outcome);
    }
  }
}

TEST(SessionGroupOperations, StaleSourcesAreRefusedBeforeAnyChangeIsSent) {
  SessionGroupRoad road;
  road.change([](TabGroupModel& model) {
    model.groups[7] = {1, "A"};
    model.groups[8] = {2, "B"};
    model.tabs[11].groupID = 7;
  });
  const std::pair<Json, std::unexpected<BrowserProgramFailure>> refusals[] = {
      {call("createGroup", {{"tabId", 11}, {"windowId", 2}}), violation("sessionGroups source window changed")},
      {call("joinGroup", {{"tabId", 12}, {"groupId", 8}}), violation("sessionGroups source group changed")},
      {call("releaseTab", {{"tabId", 12}, {"groupId", 7}}), violation("sessionGroups source group changed")},
      {call("releaseTab", {{"tabId", 21}, {"groupId", 8}}), violation("sessionGroups source group changed")},
  };
  for (const auto& [arguments, refusal] : refusals) EXPECT_EQ(road.execute(arguments), refusal);
  for (const auto& sent : road.calls()) EXPECT_TRUE(sent == "tabs.get" || sent == "tabGroups.get") << sent;
}

BrowserProgramJSONValue unknownTarget(Json arguments, std::optional<std::int64_t> returnedGroupID) {
  JsonObject target = *arguments.ifObject();
  if (returnedGroupID) target["returnedGroupId"] = *returnedGroupID;
  target["tabOwnershipMustBeRetained"] = true;
  return target;
}

TEST(SessionGroupOperations, AFailureAfterDispatchReportsTheOutcomeUnknownWithWhatTheProgramMustKeep) {
  const Json join = call("joinGroup", {{"tabId", 12}, {"groupId", 7}});
  const Json create = call("createGroup", {{"tabId", 11}, {"windowId", 1}});
  {
    // tabs.group answers another group after the dispatch: no group id the program could trust.
    SessionGroupRoad road;
    road.change([](TabGroupModel& model) {
      model.groups[7] = {1, std::nullopt};
      model.overrides["tabs.group"] = [](const JsonArray&) { return answering(9, true); };
    });
    EXPECT_EQ(road.execute(join), std::unexpected(BrowserProgramFailure::outcomeUnknownAfterDispatch(
                                      "browser.sessionGroups.joinGroup", sessionGroupOperationDigest(join),
                                      "browserProgram.zurireviResponseInvalid", unknownTarget(join, std::nullopt))));
  }
  {
    // The tab shows up in another group when read back: the created group's id travels with the failure.
    SessionGroupRoad road;
    road.change([](TabGroupModel& model) {
      model.overrides["tabs.group"] = [&model](const JsonArray&) {
        model.tabs[11].groupID = 640;
        return answering(600, true);
      };
    });
    EXPECT_EQ(road.execute(create), std::unexpected(BrowserProgramFailure::outcomeUnknownAfterDispatch(
                                        "browser.sessionGroups.createGroup", sessionGroupOperationDigest(create),
                                        "browserProgram.zurireviResponseInvalid", unknownTarget(create, 600))));
  }
  {
    // The same change failing before any dispatch fails with the call's own failure.
    SessionGroupRoad road;
    road.change([](TabGroupModel& model) {
      model.overrides["tabs.group"] = [](const JsonArray&) {
        auto refusal = BrowserProgramFailure::tabNotFound("API_ERROR", "No tab with id: 11.");
        return ExtensionAnswer{std::nullopt, std::move(refusal), false};
      };
    });
    const auto result = road.execute(create);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), "browserProgram.tabNotFound");
  }
  {
    // A connection replaced while the change ran: the completion check fails after the dispatch.
    SessionGroupRoad road;
    road.change([](TabGroupModel& model) { model.groups[7] = {1, std::nullopt}; });
    int acquisitions = 0;
    road.setAfterAcquire([&] {
      if (++acquisitions == 1) road.replaceConnection();
    });
    const Json retitle = call("setTitle", {{"groupId", 7}, {"title", "Research"}});
    EXPECT_EQ(road.execute(retitle), std::unexpected(BrowserProgramFailure::bridgeDisconnected()));
    acquisitions = 0;
    road.setAfterAcquire([&] {
      if (++acquisitions == 2) road.replaceConnection();
    });
    JsonObject target = *retitle.ifObject();
    EXPECT_EQ(road.execute(retitle), std::unexpected(BrowserProgramFailure::outcomeUnknownAfterDispatch(
                                         "browser.sessionGroups.setTitle", sessionGroupOperationDigest(retitle),
                                         "browserProgram.bridgeDisconnected", Json(target))));
  }
  {
    // Reads never report an unknown outcome.
    SessionGroupRoad road;
    road.change([](TabGroupModel& model) {
      model.overrides["tabs.get"] = [](const JsonArray&) { return answering(nullptr, true); };
    });
    EXPECT_EQ(road.execute(call("readTab", {{"tabId", 11}})),
              answerInvalid("tabs.get", "session-group-tab-identity-invalid"));
  }
}

TEST(SessionGroupOperations, TheDigestHashesTheSortedArgumentsWithSlashesEscaped) {
  const Json arguments = JsonObject{{"title", "a/b"}, {"operation", "setTitle"}, {"groupId", 7}};
  // SHA-256 of {"groupId":7,"operation":"setTitle","title":"a\/b"}.
  EXPECT_EQ(sessionGroupOperationDigest(arguments), "baddb07a54c912cf46efb6f82c2e4a0e1bb6d3bb2dd932c0d5b42d46fd667be5");
}

}  // namespace session_group_operation_tests
}  // namespace
}  // namespace browser_provider
