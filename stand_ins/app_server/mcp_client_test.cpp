// The MCP client's exchange with one server, the server's side played here line by line.
#include "stand_ins/app_server/mcp_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using namespace std::chrono_literals;

class RecordedLink final : public McpServerLink {
 public:
  bool send(std::string_view line) override {
    lines.emplace_back(line);
    return true;
  }
  std::vector<std::string> lines;
};

class McpClientTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_{};
  RecordedLink link_;
  std::vector<std::string> notes_;
  McpClient client_{"probe", &link_, [this](std::string_view note) { notes_.emplace_back(note); }, McpTimeouts{2s, 5s},
                    [this] { return now_; }};

  // The lines sent since the last look, without their line feeds.
  std::vector<std::string> sent() {
    std::vector<std::string> lines;
    for (std::string& line : link_.lines) lines.push_back(line.substr(0, line.size() - 1));
    link_.lines.clear();
    return lines;
  }

  void initialize() {
    client_.begin();
    (void)client_.receive(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{}}})");
    (void)sent();
  }

  static const McpClient::ToolAnswer& answerIn(const std::vector<McpClient::Event>& events) {
    EXPECT_EQ(events.size(), 1u);
    return std::get<McpClient::ToolAnswer>(events.at(0));
  }
};

TEST_F(McpClientTest, CallsMadeBeforeTheServerIsInitializedGoOutOnceItIsInOrder) {
  client_.begin();
  EXPECT_TRUE(client_.callTool("turn-1", "run", Json(foundation::JsonObject{}), Json(1)).empty());
  EXPECT_TRUE(client_.callTool("turn-2", "run", Json(foundation::JsonObject{}), Json(2)).empty());
  EXPECT_EQ(
      sent(),
      std::vector<std::string>{
          R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"elicitation":{"form":{}}},"clientInfo":{"name":"vaded-app-server","version":"0.156.0"},"protocolVersion":"2025-06-18"}})"});
  EXPECT_TRUE(client_.receive(R"({"id":1,"jsonrpc":"2.0","result":{}})").empty());
  EXPECT_EQ(sent(),
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                R"({"id":2,"jsonrpc":"2.0","method":"ping","params":{}})",
                R"({"id":3,"jsonrpc":"2.0","method":"tools/call","params":{"_meta":1,"arguments":{},"name":"run"}})",
                R"({"id":4,"jsonrpc":"2.0","method":"tools/call","params":{"_meta":2,"arguments":{},"name":"run"}})"}));
  const auto answered = client_.receive(R"({"id":4,"jsonrpc":"2.0","result":{"content":[]}})");
  EXPECT_EQ(answerIn(answered).callKey, "turn-2");
  EXPECT_EQ(foundation::writeJson(*answerIn(answered).result), R"({"content":[]})");
}

TEST_F(McpClientTest, TheServersRequestsArePingedFormedOrRefused) {
  initialize();
  EXPECT_TRUE(client_.receive(R"({"id":"p","jsonrpc":"2.0","method":"ping"})").empty());
  EXPECT_TRUE(client_.receive(R"({"id":7,"jsonrpc":"2.0","method":"roots/list"})").empty());
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"({"id":"p","jsonrpc":"2.0","result":{}})",
                        R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"}));
  // A form belongs to the call running when it comes; without one it has none.
  const std::string form = R"({"id":"e","jsonrpc":"2.0","method":"elicitation/create","params":{"message":"m"}})";
  const auto outside = client_.receive(form);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(std::get<McpClient::Elicitation>(outside[0]).callKey, std::nullopt);
  (void)client_.callTool("turn-1", "run", Json(foundation::JsonObject{}), Json());
  const auto inside = client_.receive(form);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(std::get<McpClient::Elicitation>(inside[0]).callKey, "turn-1");
  EXPECT_EQ(foundation::writeJson(std::get<McpClient::Elicitation>(inside[0]).params), R"({"message":"m"})");
  (void)sent();
  client_.answerElicitation(Json("e"), foundation::Json(foundation::JsonObject{{"action", Json("decline")}}),
                            std::nullopt);
  client_.answerElicitation(Json("f"), std::nullopt, jsonRpcError(-1, "refused"));
  EXPECT_EQ(sent(),
            (std::vector<std::string>{R"({"id":"e","jsonrpc":"2.0","result":{"action":"decline"}})",
                                      R"({"error":{"code":-1,"message":"refused"},"id":"f","jsonrpc":"2.0"})"}));
}

TEST_F(McpClientTest, ACallNotAnsweredInTimeIsCancelledAndFails) {
  initialize();
  (void)client_.callTool("turn-1", "run", Json(foundation::JsonObject{}), Json());
  (void)sent();
  EXPECT_EQ(client_.nextDue(), now_ + 5s);
  now_ += 4s;
  EXPECT_TRUE(client_.timeReached().empty());
  now_ += 1s;
  const auto events = client_.timeReached();
  EXPECT_EQ(answerIn(events).callKey, "turn-1");
  EXPECT_EQ(foundation::writeJson(*answerIn(events).error),
            R"({"code":-32603,"message":"The tool call of MCP server probe timed out after 5 s."})");
  EXPECT_EQ(
      sent(),
      std::vector<std::string>{
          R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"reason":"The tool call timed out.","requestId":3}})"});
  EXPECT_EQ(client_.nextDue(), std::nullopt);
  // Its answer, come too late, is answered to nothing.
  EXPECT_TRUE(client_.receive(R"({"id":3,"jsonrpc":"2.0","result":{}})").empty());
}

TEST_F(McpClientTest, AServerThatNeverInitializesFailsTheCallsWaitingAndThoseAfter) {
  client_.begin();
  (void)client_.callTool("turn-1", "run", Json(foundation::JsonObject{}), Json());
  now_ += 2s;
  const auto events = client_.timeReached();
  EXPECT_EQ(answerIn(events).callKey, "turn-1");
  const std::string failure = foundation::writeJson(*answerIn(events).error).value();
  EXPECT_NE(failure.find("is not running: it did not answer initialize within 2 s"), std::string::npos) << failure;
  EXPECT_EQ(answerIn(client_.callTool("turn-2", "run", Json(foundation::JsonObject{}), Json())).callKey, "turn-2");
  // Nothing more goes to it, and its late answer changes nothing.
  (void)sent();
  EXPECT_TRUE(client_.receive(R"({"id":1,"jsonrpc":"2.0","result":{}})").empty());
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace stand_in
