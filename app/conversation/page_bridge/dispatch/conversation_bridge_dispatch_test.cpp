#include "app/conversation/page_bridge/dispatch/conversation_bridge_dispatch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <map>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/delivery/testing/test_conversation_item.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// The item as the dispatch sees it. Its commands run until the test finishes them; the messages that
// other parts of the item handle are counted. It has no page: replies end unanswered.
class DispatchTestItem final : public testing::TestConversationItemOf<ConversationBridgeDispatchHost> {
 public:
  using TestConversationItemOf::TestConversationItemOf;

  ConversationBridgeRequestBook& bridgeRequests() override { return requests_; }
  bool conversationReplacementInProgress() const override { return replacementInProgress; }
  bool finishDocumentLoading() override {
    ++documentLoadsFinished;
    return std::exchange(isDocumentLoading, false);
  }
  void newTaskPresentationPrepared() override { ++presentationsPrepared; }
  void completeNewTaskReplacementReadiness() override { ++replacementsReady; }
  boost::asio::awaitable<void> executeBridgeCommand(ConversationBridgeCommand command) override {
    auto finish = std::make_shared<foundation::OneShot<bool>>();
    running[command.requestID] = finish;
    co_await finish->wait();
  }
  std::optional<ConversationAttachmentImage> readAttachmentImage(const std::string&) override { return std::nullopt; }
  void presentInformationBlockPreview(ConversationInformationBlockPreview preview) override {
    previews.push_back(std::move(preview));
  }
  ConversationProductTelemetryContext productTelemetryContext() override {
    ++otherMessages["productTelemetry"];
    ConversationProductTelemetryContext context;
    context.generation = generation();
    context.turnAttributes = [](std::string_view) { return TelemetryTextParameters{}; };
    return context;
  }
  void handleLinkContextMenu(const VadedJSONValue&) override { ++otherMessages["linkContextMenu"]; }
  void handleAccountPricingOpen(const VadedJSONValue&) override { ++otherMessages["accountPricingOpen"]; }

  bool replacementInProgress = false;
  bool isDocumentLoading = true;
  int documentLoadsFinished = 0;
  int presentationsPrepared = 0;
  int replacementsReady = 0;
  std::map<std::string, std::shared_ptr<foundation::OneShot<bool>>> running;
  std::map<std::string, int> otherMessages;
  std::vector<ConversationInformationBlockPreview> previews;

 private:
  ConversationBridgeRequestBook requests_;
};

class ConversationBridgeDispatchTest : public ::testing::Test {
 protected:
  ConversationBridgeDispatchTest() {
    // A channel marks the document ready for commands; nothing is delivered through it here.
    item_->setDeliveryChannel(AgentRuntimeDeliveryChannel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                                                                  AgentRuntimeDeliveryScope::runtime(), 8));
  }
  ~ConversationBridgeDispatchTest() override {
    item_->bridgeRequests().clear();
    item_->deliveryTask().reset();
    io_.poll();
  }

  VadedJSONValue command(const std::string& kind, const std::string& requestID,
                         std::optional<ConversationDocumentGeneration> generation = std::nullopt) {
    return VadedJSONObject{{"kind", kind},
                           {"generation", (generation ? *generation : *item_->generation()).text()},
                           {"requestID", requestID},
                           {"deadlineMilliseconds", 30'000},
                           {"params", VadedJSONObject{}}};
  }
  // Posts the message and lets the started tasks run.
  void post(const VadedJSONValue& body) {
    handleBridgeMessage(item_, body);
    io_.poll();
  }
  void finish(const std::string& requestID) {
    item_->running.at(requestID)->resume(true);
    io_.poll();
  }
  std::optional<ConversationWebItemFailure::Case> lastFailure() const {
    if (!item_->lastFailure()) return std::nullopt;
    return item_->lastFailure()->kind();
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_ = boost::asio::make_work_guard(io_);
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor encoding_{1};
  std::shared_ptr<DispatchTestItem> item_ = std::make_shared<DispatchTestItem>(
      io_.get_executor(), clock_, encoding_,
      AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()}, nullptr);
};

using FailureCase = ConversationWebItemFailure::Case;

TEST_F(ConversationBridgeDispatchTest, AdmitsACommandOnlyForTheReadyCurrentDocumentAndANewRequestID) {
  post(command("threadTurnsList", "r-1"));
  ASSERT_TRUE(item_->running.contains("r-1"));
  EXPECT_FALSE(lastFailure());

  post(command("threadItemsList", "r-1"));
  EXPECT_EQ(lastFailure(), FailureCase::duplicateBridgeRequestID) << "a running request id was accepted again";
  finish("r-1");
  EXPECT_FALSE(item_->bridgeRequests().isRunning("r-1"));
  item_->running.clear();
  post(command("threadItemsList", "r-1"));
  EXPECT_EQ(lastFailure(), FailureCase::duplicateBridgeRequestID) << "an answered request id was accepted again";
  EXPECT_FALSE(item_->running.contains("r-1"));

  post(command("threadTurnsList", "r-2", ConversationDocumentGeneration::random()));
  EXPECT_EQ(lastFailure(), FailureCase::documentNotCurrent);

  item_->setDeliveryChannel(nullptr);
  post(command("threadTurnStart", "r-3"));
  EXPECT_EQ(lastFailure(), FailureCase::documentNotReady);
  post(command("responseFeedback", "r-4"));
  EXPECT_TRUE(item_->running.contains("r-4")) << "response feedback waits for the channel";

  // A new document may use the request ids of the old one.
  item_->replaceDocument();
  post(command("responseFeedback", "r-1"));
  EXPECT_TRUE(item_->running.contains("r-1"));
}

TEST_F(ConversationBridgeDispatchTest, OneConversationChangeRunsAtATime) {
  post(command("turnInterrupt", "interrupt"));
  post(command("threadTurnStart", "start"));
  EXPECT_EQ(lastFailure(), FailureCase::conversationMutationInFlight);
  post(command("threadTurnsList", "list"));
  EXPECT_TRUE(item_->running.contains("list")) << "a reading command waited for the change";
  finish("interrupt");
  EXPECT_FALSE(item_->bridgeRequests().activeConversationMutationRequestID());
  post(command("threadTurnStart", "start-again"));
  EXPECT_TRUE(item_->running.contains("start-again"));
  finish("start-again");

  item_->replacementInProgress = true;
  post(command("turnSteer", "steer"));
  EXPECT_EQ(lastFailure(), FailureCase::conversationMutationInFlight);
}

TEST_F(ConversationBridgeDispatchTest, KeepsTheNewest4096AnsweredRequests) {
  for (int index = 0; index <= 4'096; ++index) {
    const auto requestID = "r-" + std::to_string(index);
    post(command("threadTurnsList", requestID));
    finish(requestID);
  }
  const auto generation = *item_->generation();
  EXPECT_EQ(item_->bridgeRequests().completedCount(), 4'096U);
  EXPECT_FALSE(item_->bridgeRequests().hasCompleted({generation, "r-0"}));
  EXPECT_TRUE(item_->bridgeRequests().hasCompleted({generation, "r-1"}));
  EXPECT_TRUE(item_->bridgeRequests().hasCompleted({generation, "r-4096"}));
}

TEST_F(ConversationBridgeDispatchTest, MalformedMessagesAndCommandsAreRecordedAsTheirFailures) {
  struct Message {
    const char* name;
    VadedJSONValue body;
    FailureCase failure;
  };
  auto withMember = [this](const char* name, VadedJSONValue value) {
    auto body = command("threadTurnsList", "r-9");
    (*body.ifObject())[name] = std::move(value);
    return body;
  };
  const std::vector<Message> messages{
      {"not an object", VadedJSONArray{}, FailureCase::invalidBridgeMessage},
      {"an empty object", VadedJSONObject{}, FailureCase::invalidBridgeMessage},
      {"a kind that is no text", VadedJSONObject{{"kind", 5}}, FailureCase::invalidBridgeMessage},
      {"an unknown kind", withMember("kind", "ThreadTurnStart"), FailureCase::invalidBridgeMessage},
      {"a request id of 129 characters", withMember("requestID", std::string(129, 'r')), FailureCase::invalidBridgeRequestID},
      {"a fractional deadline", withMember("deadlineMilliseconds", 2.5), FailureCase::invalidBridgeDeadline},
  };
  for (const auto& message : messages) {
    item_->setLastFailure(ConversationWebItemFailure(FailureCase::threadRequired));
    post(message.body);
    EXPECT_EQ(lastFailure(), message.failure) << message.name;
  }
  EXPECT_TRUE(item_->running.empty());
}

TEST_F(ConversationBridgeDispatchTest, TheFirstDocumentReadyStartsTheDeliveryOnceForTheCurrentDocument) {
  item_->setDeliveryChannel(nullptr);
  post(VadedJSONObject{{"kind", "documentReady"}, {"generation", ConversationDocumentGeneration::random().text()}});
  EXPECT_EQ(lastFailure(), FailureCase::documentNotCurrent);
  EXPECT_EQ(item_->documentLoadsFinished, 0);

  const VadedJSONValue ready = VadedJSONObject{{"kind", "documentReady"}, {"generation", item_->generation()->text()}};
  handleBridgeMessage(item_, ready);
  EXPECT_EQ(item_->documentLoadsFinished, 1);
  EXPECT_TRUE(item_->deliveryTask());
  handleBridgeMessage(item_, ready);
  EXPECT_EQ(item_->documentLoadsFinished, 1) << "a second ready signal started another delivery";

  // Once a refused reply has closed the channel and ended the loop, the page's request to recover starts
  // the delivery again.
  const VadedJSONValue recover =
      VadedJSONObject{{"kind", "documentReady"}, {"generation", item_->generation()->text()}, {"recoverDelivery", true}};
  item_->deliveryTask().reset();
  handleBridgeMessage(item_, recover);
  EXPECT_TRUE(item_->deliveryTask()) << "a page asking to recover while nothing delivers was left without deliveries";
  EXPECT_EQ(item_->documentLoadsFinished, 1);
}

TEST_F(ConversationBridgeDispatchTest, RoutesTheItemsOwnMessagesAndCancelsOnlyPastes) {
  for (const char* kind : {"linkContextMenu", "accountPricingOpen", "productTelemetry"}) {
    post(VadedJSONObject{{"kind", kind}, {"generation", item_->generation()->text()}});
    EXPECT_EQ(item_->otherMessages[kind], 1) << kind;
  }
  EXPECT_EQ(lastFailure(), FailureCase::invalidBridgeMessage) << "a report without event was accepted";
  const auto generation = item_->generation()->text();
  post(VadedJSONObject{{"kind", "informationBlockPreview"}, {"generation", generation}, {"title", "Plan"},
                       {"markdown", "Read"}, {"images", VadedJSONArray{}}});
  ASSERT_EQ(item_->previews.size(), 1U);
  EXPECT_EQ(item_->previews[0].markdown, "Read");
  post(VadedJSONObject{{"kind", "newTaskPresentationPrepared"}, {"generation", generation}});
  EXPECT_EQ(item_->presentationsPrepared, 1);
  post(VadedJSONObject{{"kind", "newTaskReplacementReady"}, {"generation", generation}});
  EXPECT_EQ(item_->replacementsReady, 1);
  item_->setThreadID(ThreadID::initValidatingAppServerValue("thread-1").value());
  post(VadedJSONObject{{"kind", "newTaskReplacementReady"}, {"generation", generation}});
  EXPECT_EQ(lastFailure(), FailureCase::documentNotReady);

  post(command("attachmentPaste", "paste"));
  post(command("attachmentPick", "pick"));
  post(VadedJSONObject{{"kind", "attachmentPasteCancel"}, {"generation", generation}, {"requestID", "pick"}});
  EXPECT_TRUE(item_->bridgeRequests().isRunning("pick"));
  post(VadedJSONObject{{"kind", "attachmentPasteCancel"}, {"generation", generation}, {"requestID", "paste"}});
  EXPECT_FALSE(item_->bridgeRequests().isRunning("paste")) << "the cancelled paste did not complete";
  EXPECT_TRUE(item_->bridgeRequests().hasCompleted({*item_->generation(), "paste"}));
  post(VadedJSONObject{{"kind", "attachmentPasteCancel"}, {"generation", generation}, {"requestID", ""}});
  EXPECT_EQ(lastFailure(), FailureCase::invalidBridgeMessage);
}

}  // namespace
}  // namespace wayfern
