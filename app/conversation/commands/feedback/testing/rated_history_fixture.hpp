#pragma once
// A running bus whose stand-in runtime keeps one thread, "thread-1", with the turns and items a test
// gives (written to its conversations file before it starts), and the command item of that thread.
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/commands/testing/commands_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline foundation::Json agentMessage(std::string id, std::optional<foundation::Json> phase = std::nullopt) {
  foundation::JsonObject item{{"type", "agentMessage"}, {"id", std::move(id)}, {"text", "reply"}};
  if (phase) item["phase"] = *phase;
  return item;
}

inline foundation::Json turn(std::string id, std::string status, foundation::JsonArray items) {
  return foundation::JsonObject{{"id", std::move(id)}, {"status", std::move(status)}, {"items", std::move(items)}};
}

class RatedHistoryFixture : public ConversationCommandsFixture {
 protected:
  // The item of "thread-1", whose stand-in keeps `turns` (oldest first); `rules` are the scenario's.
  void startWithHistory(foundation::JsonArray turns, std::string_view rules = "[]") {
    compose(R"({"conversations": {"reply": ["Hi."]}, "rules": )" + std::string(rules) + "}");
    const foundation::JsonObject thread{
        {"archived", false},       {"createdAt", 1700000000},  {"cwd", directory_.path().string()},
        {"id", "thread-1"},        {"lastActivity", 1},        {"preview", "rated"},
        {"recencyAt", 1700000000}, {"turns", std::move(turns)}};
    const foundation::Json store = foundation::JsonObject{{"activity", 1},
                                                          {"format", 1},
                                                          {"threadCount", 1},
                                                          {"threads", foundation::JsonArray{thread}},
                                                          {"turnCount", 300}};
    foundation::testing::writeTestFile(standInFile("conversations.json"), *foundation::writeJson(store));
    start();
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(
            platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    item_ = std::make_shared<CommandTestItem>(AgentRuntimeService{bus_}, clock_, std::move(settings));
    item_->thread = thread_;
    item_->channel = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  }
};

}  // namespace wayfern::testing
