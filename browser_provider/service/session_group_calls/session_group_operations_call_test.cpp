#include "browser_provider/service/session_group_calls/session_group_operations_call.hpp"

#include <gtest/gtest.h>

#include "browser_provider/service/session_group_calls/testing/scripted_extension.hpp"

namespace browser_provider {
namespace {
namespace session_group_operations_call_tests {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::BrokerAnswer;
using testing::onTheConnection;
using Failure = BrowserProgramFailure;

// Two tabs of window 1 and the groups Chrome made of them, behind the scripted extension.
struct GroupedWindow {
  std::map<std::int64_t, std::int64_t> groupOfTab{{11, -1}, {12, -1}};
  std::map<std::int64_t, std::string> titleOfGroup;
  bool updatesTitles = true;

  std::map<std::string, testing::ScriptedExtension::Script, std::less<>> scripts() {
    return {
        {"tabs.get",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           const std::int64_t id = *arguments.at(0).ifInteger();
           return JsonObject{{"id", id}, {"windowId", 1}, {"groupId", groupOfTab.at(id)}, {"url", "https://a.test/"}};
         }},
        {"tabs.group",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           const Json& request = arguments.at(0);
           const Json* joined = request.find("groupId");
           const std::int64_t group = joined != nullptr ? *joined->ifInteger() : 7;
           const Json& tabs = *request.find("tabIds");
           const std::int64_t tab = tabs.ifArray() != nullptr ? *tabs.ifArray()->at(0).ifInteger() : *tabs.ifInteger();
           groupOfTab.at(tab) = group;
           titleOfGroup.try_emplace(group, "");
           return group;
         }},
        {"tabs.ungroup",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           groupOfTab.at(*arguments.at(0).ifInteger()) = -1;
           return Json(nullptr);
         }},
        {"tabGroups.get",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           const std::int64_t id = *arguments.at(0).ifInteger();
           return JsonObject{{"id", id}, {"windowId", 1}, {"title", titleOfGroup.at(id)}, {"color", "blue"}};
         }},
        {"tabGroups.update",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           if (updatesTitles) titleOfGroup.at(*arguments.at(0).ifInteger()) = *arguments.at(1).findString("title");
           return JsonObject{{"id", arguments.at(0)}};
         }},
        {"tabs.query",
         [this](const JsonArray& arguments) -> BrokerAnswer {
           const std::int64_t group = *arguments.at(0).find("groupId")->ifInteger();
           JsonArray members;
           for (const auto& [tab, in] : groupOfTab) {
             if (in == group)
               members.push_back(JsonObject{{"id", tab}, {"windowId", 1}, {"groupId", in}, {"index", 0}});
           }
           return members;
         }},
    };
  }
};

Json operation(std::string_view name, JsonObject fields) {
  fields.emplace("operation", name);
  return onTheConnection(std::move(fields));
}

Json valueOf(const std::expected<BrowserProgramJSONValue, Failure>& answer) {
  if (!answer) return Json(answer.error().code());
  const Json* value = answer->find("value");
  return value != nullptr ? *value : Json("no value");
}

TEST(SessionGroupOperationsCall, TabsAreGroupedTitledListedAndReleasedThroughTheExtension) {
  GroupedWindow window;
  testing::ScriptedExtension extension(window.scripts());
  SessionGroupOperationsCall groups;
  const auto run = [&](const Json& arguments) { return extension.run(groups, "browser.sessionGroups", arguments); };

  const auto created = run(operation("createGroup", {{"tabId", 11}, {"windowId", 1}}));
  EXPECT_EQ(created, Json(JsonObject{
                         {"status", "succeeded"},
                         {"target", JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}}},
                         {"value", 7},
                         {"decisionRequired", false}}));
  EXPECT_EQ(valueOf(run(operation("joinGroup", {{"tabId", 12}, {"groupId", 7}}))), Json(7));
  EXPECT_EQ(valueOf(run(operation("setTitle", {{"groupId", 7}, {"title", "Research"}}))), Json(JsonObject{}));
  EXPECT_EQ(valueOf(run(operation("readGroup", {{"groupId", 7}}))),
            Json(JsonObject{{"id", 7}, {"windowId", 1}, {"title", "Research"}}));
  EXPECT_EQ(valueOf(run(operation("listGroupTabs", {{"groupId", 7}}))),
            Json(JsonArray{JsonObject{{"id", 11}, {"groupId", 7}, {"windowId", 1}},
                           JsonObject{{"id", 12}, {"groupId", 7}, {"windowId", 1}}}));
  EXPECT_EQ(valueOf(run(operation("releaseTab", {{"tabId", 12}, {"groupId", 7}}))), Json(JsonObject{}));
  EXPECT_EQ(valueOf(run(operation("readTab", {{"tabId", 12}}))),
            Json(JsonObject{{"id", 12}, {"windowId", 1}, {"groupId", -1}}));

  // What the browser was asked, as Chrome's extension API takes it.
  std::vector<std::pair<std::string, Json>> changes;
  for (const auto& call : extension.calls()) {
    const std::string name = *call.at("namespace").ifString() + "." + *call.at("method").ifString();
    if (name == "tabs.group" || name == "tabs.ungroup" || name == "tabGroups.update") {
      changes.emplace_back(name + " " + *call.at("resultContract").ifString(), call.at("arguments"));
    }
  }
  const std::vector<std::pair<std::string, Json>> expected{
      {"tabs.group required",
       JsonArray{JsonObject{{"createProperties", JsonObject{{"windowId", 1}}}, {"tabIds", JsonArray{11}}}}},
      {"tabs.group required", JsonArray{JsonObject{{"groupId", 7}, {"tabIds", 12}}}},
      {"tabGroups.update required", JsonArray{7, JsonObject{{"title", "Research"}}}},
      {"tabs.ungroup void", JsonArray{12}},
  };
  EXPECT_EQ(changes, expected);
}

TEST(SessionGroupOperationsCall, TargetsAreTheServicesAndAnUnconfirmedChangeNamesItsDigest) {
  GroupedWindow window;
  window.updatesTitles = false;
  window.groupOfTab.at(11) = 7;
  window.titleOfGroup[7] = "";
  testing::ScriptedExtension extension(window.scripts());
  SessionGroupOperationsCall groups;
  const auto targetInvalid = Failure::workerProtocolViolation("browser connection target arguments invalid");
  const Json refused[] = {
      JsonObject{{"operation", "readGroup"},
                 {"groupId", 7},
                 {"browserInstanceId", "instance-1"},
                 {"connectionId", std::string("connection\0one", 14)}},
      JsonObject{{"operation", "readGroup"},
                 {"groupId", 7},
                 {"browserInstanceId", std::string(1025, 'i')},
                 {"connectionId", "connection-1"}},
      operation("readGroup", {{"groupId", 7}, {"title", "Research"}}),
  };
  for (const Json& arguments : refused) {
    EXPECT_EQ(extension.run(groups, "browser.sessionGroups", arguments), std::unexpected(targetInvalid));
  }
  EXPECT_TRUE(extension.calls().empty());

  // The title never shows after the update reached the browser: the outcome is unknown, under the digest
  // of {"browserInstanceId":"instance-1","connectionId":"connection-1","groupId":7,"operation":"setTitle",
  // "title":"Research\/2026"}.
  extension.broker().reportDispatch(true);
  const Json retitle = operation("setTitle", {{"groupId", 7}, {"title", "Research/2026"}});
  EXPECT_EQ(extension.run(groups, "browser.sessionGroups", retitle),
            std::unexpected(Failure::outcomeUnknownAfterDispatch(
                "browser.sessionGroups.setTitle", "7bdc9e5aa2485cf38b4a064de67b5d6578698aed43ab24313addaad9934f9f35",
                "browserProgram.zurireviResponseInvalid", retitle)));
}

}  // namespace session_group_operations_call_tests
}  // namespace
}  // namespace browser_provider
