// The elicitation address command against the real bus, whose stand-in runtime sends the URL-mode
// elicitation over the real pipes: only the pending request's own address is opened.
#include "app/conversation/attachments/elicitation/conversation_mcp_elicitation_url_open_command.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

const ThreadID kElicitationThread = ThreadID::initValidatingAppServerValue("thr_1").value();

class RecordingBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) override {
    const auto checked = validateConversationExternalURL(request);
    if (!checked) return std::unexpected(checked.error());
    opened.push_back(*checked);
    if (refuses) return std::unexpected(ConversationExternalURLOpenFailure::systemOpenRejected);
    return {};
  }
  std::vector<std::string> opened;
  bool refuses = false;
};

std::string answerText(const std::optional<ConversationCommandAnswer>& answer) {
  if (!answer) return "no answer";
  if (!*answer) return answer->error().code();
  return foundation::writeJson(**answer).value();
}

TEST(ConversationMcpElicitationURLOpenRequestTest, TakesAnIntegerOrTextIdAndALowerCaseDigest) {
  const std::string digest(64, 'a');
  struct Case {
    VadedJSONValue params;
    std::optional<ConversationMcpElicitationURLOpenRequest> expected;
  };
  const Case cases[] = {
      {VadedJSONObject{{"requestID", 0}, {"operationDigest", digest}, {"other", 1}},
       ConversationMcpElicitationURLOpenRequest{VadedRequestID::integer(0), digest}},
      {VadedJSONObject{{"requestID", "r-1"}, {"operationDigest", digest}},
       ConversationMcpElicitationURLOpenRequest{VadedRequestID::string("r-1"), digest}},
      {VadedJSONObject{{"requestID", ""}, {"operationDigest", digest}}, std::nullopt},
      {VadedJSONObject{{"requestID", 1.5}, {"operationDigest", digest}}, std::nullopt},
      {VadedJSONObject{{"requestID", 1}, {"operationDigest", std::string(64, 'A')}}, std::nullopt},
      {VadedJSONObject{{"requestID", 1}, {"operationDigest", std::string(63, 'a')}}, std::nullopt},
      {VadedJSONObject{{"requestID", 1}, {"operationDigest", std::string(65, 'a')}}, std::nullopt},
      {VadedJSONObject{{"requestID", 1}}, std::nullopt},
      {VadedJSONObject{}, std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ConversationMcpElicitationURLOpenRequest::decode(test.params), test.expected)
        << foundation::writeJson(test.params).value();
  }
}

class ConversationMcpElicitationURLOpenCommandTest : public testing::RunningBusFixture {
 protected:
  // The stand-in sends URL-mode elicitation 71. (Addresses that fail the checks never become pending:
  // the bus declines them on arrival, so the page cannot name one.)
  AgentRuntimeServerRequestIdentity startWithElicitations() {
    const auto request = [](std::string_view id, std::string_view server, std::string_view url) {
      return R"({"op": "request", "id": )" + std::string(id) +
             R"(, "method": "mcpServer/elicitation/request", "params": {"threadId": "thr_1", "mode": "url", "serverName": ")" +
             std::string(server) + R"(", "url": ")" + std::string(url) + R"("}})";
    };
    compose(testing::cueScenario({{"thread/read",
                                   {request("71", "docs", "https://docs.example.com/consent"),
                                    R"({"op": "notify", "method": "test/marker", "params": {"threadId": "thr_1"}})"}}}));
    start();
    const auto runtimeChannel = openChannel(AgentRuntimeDeliveryScope::runtime());
    const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kElicitationThread));
    EXPECT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, testing::json("{}"), runtimeChannel->id(),
                                           std::nullopt, deadlineIn(30s), std::nullopt)));
    std::vector<AgentRuntimeServerRequestIdentity> identities;
    for (;;) {
      auto next = nextDelivery(threadChannel);
      if (!next || !*next) throw std::runtime_error("the channel ended before the marker");
      if (const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload())) {
        if (notification->method == "test/marker") break;
      }
      if (const auto* serverRequest = std::get_if<AgentRuntimeDelivery::ServerRequest>(&(*next)->payload())) {
        identities.push_back(serverRequest->identity);
      }
    }
    if (identities.size() != 1) throw std::runtime_error("the stand-in's elicitation did not arrive");
    return identities[0];
  }

  std::string open(VadedJSONValue params, std::uint64_t deadlineMilliseconds = 10'000,
                   std::optional<ThreadID> thread = kElicitationThread) {
    ConversationBridgeCommand command{ConversationDocumentGeneration{foundation::Uuid::random()}, "r1",
                                      ConversationBridgeCommandKind::mcpElicitationURLOpen, std::move(params),
                                      deadlineMilliseconds};
    return answerText(await(runMcpElicitationURLOpenCommand(
        std::move(command), {thread, bus_, &browser_, &clock_, [this] { return current_; }})));
  }
  static VadedJSONValue paramsOf(const AgentRuntimeServerRequestIdentity& identity) {
    return VadedJSONObject{{"requestID", *identity.requestID.ifInteger()}, {"operationDigest", identity.operationDigest.rawValue()}};
  }

  RecordingBrowser browser_;
  bool current_ = true;
};

TEST_F(ConversationMcpElicitationURLOpenCommandTest, OpensOnlyThePendingRequestsOwnAddress) {
  const auto docs = startWithElicitations();
  EXPECT_EQ(open(paramsOf(docs), 10'000, std::nullopt), "threadRequired");
  EXPECT_EQ(open(VadedJSONObject{{"requestID", 71}, {"operationDigest", std::string(64, 'f')}}), "invalidMcpElicitationURLRequest");
  EXPECT_EQ(open(VadedJSONObject{{"requestID", 70}, {"operationDigest", docs.operationDigest.rawValue()}}),
            "invalidMcpElicitationURLRequest");
  EXPECT_EQ(open(paramsOf(docs), 0), "mcpElicitationURLOpenDeadlineExceeded");
  current_ = false;
  EXPECT_EQ(open(paramsOf(docs)), "no answer");
  EXPECT_TRUE(browser_.opened.empty());

  current_ = true;
  EXPECT_EQ(open(paramsOf(docs)), R"({"opened":true})");
  EXPECT_EQ(browser_.opened, std::vector<std::string>{"https://docs.example.com/consent"});
  browser_.refuses = true;
  EXPECT_EQ(open(paramsOf(docs)), "mcpElicitationURLOpenRejected");
}

}  // namespace
}  // namespace wayfern
