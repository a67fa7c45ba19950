// The page's screen-capture prompts, for a web item of a thread on the real bus with the stand-in runtime
// behind it; the coordinator is the application's own, in process, where the turns raise their prompts.
#include "app/conversation/account_bridge/screen_capture/conversation_screen_capture_prompts.hpp"

#include <optional>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "app/conversation/commands/testing/commands_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using PromptOutcome = ScreenCapturePermissionPromptOutcome;

class ConversationScreenCapturePromptsTest : public testing::ConversationCommandsFixture {
 protected:
  ConversationScreenCapturePromptsTest() {
    startItem();
    prompts_ = std::make_unique<ConversationScreenCapturePrompts>(io_.get_executor(), coordinator_);
  }
  static ScreenCapturePermissionPromptScope scope(const std::string& thread, const std::string& turn) {
    return {kGeneration, ThreadID::initValidatingAppServerValue(thread).value(),
            AgentTurnID::initValidatingAppServerValue(turn).value()};
  }
  // The turn waits for the person's answer, which is recorded on the main context once given.
  ScreenCapturePermissionPrompt raise(std::string thread, std::string turn) {
    boost::asio::co_spawn(io_, coordinator_->awaitPromptOutcome(scope(thread, turn)),
                          [this, turn](std::exception_ptr, PromptOutcome outcome) { answers_.emplace_back(turn, outcome); });
    const auto pendingPrompt = [this, thread, turn] {
      return onMain([this, thread, turn]() -> std::optional<ScreenCapturePermissionPrompt> {
        for (const auto& prompt : coordinator_->promptsForThread(ThreadID::initValidatingAppServerValue(thread).value())) {
          if (prompt.turnID.rawValue() == turn) return prompt;
        }
        return std::nullopt;
      });
    };
    return *foundation::testing::readUntil(pendingPrompt, [](const auto& prompt) { return prompt.has_value(); },
                                           "the prompt of " + thread + "/" + turn + " was never pending");
  }
  std::vector<std::pair<std::string, PromptOutcome>> answers() {
    return onMain([this] { return answers_; });
  }
  void startObservation() {
    onMain([this] {
      prompts_->startObservation(item_, *item_->document);
      return 0;
    });
  }
  void resolve(std::string params, std::string requestID = "resolve-1") {
    await([](ConversationScreenCapturePrompts& prompts, testing::CommandTestItem& item,
             ConversationBridgeCommand command) -> boost::asio::awaitable<void> {
      co_await prompts.resolve(item, std::move(command));
    }(*prompts_, *item_, command(ConversationBridgeCommandKind::screenCapturePermissionPromptResolve, params, requestID)));
  }
  static std::string resolution(std::string_view promptID, std::string_view decision) {
    return R"({"promptID":")" + std::string(promptID) + R"(","decision":")" + std::string(decision) + R"("})";
  }
  // The prompt lists the page has been sent, each as its "id"/"turnId" pairs.
  std::vector<std::vector<std::string>> sentLists() {
    return onMain([this] {
      std::vector<std::vector<std::string>> lists;
      for (const auto& sent : item_->messages) {
        EXPECT_EQ(*sent.message.findString("type"), "screenCapturePermissionPromptState");
        std::vector<std::string> listed;
        for (const auto& prompt : *sent.message.find("prompts")->ifArray()) {
          EXPECT_EQ(prompt.ifObject()->size(), 2u);
          listed.push_back(*prompt.findString("id") + "/" + *prompt.findString("turnId"));
        }
        lists.push_back(std::move(listed));
      }
      return lists;
    });
  }
  void awaitSentLists(std::size_t count) {
    (void)foundation::testing::eventually([&] { return sentLists().size() >= count; });
    ASSERT_EQ(sentLists().size(), count);
  }
  static std::string listed(const ScreenCapturePermissionPrompt& prompt) {
    return prompt.id.text() + "/" + prompt.turnID.rawValue();
  }

  ~ConversationScreenCapturePromptsTest() override {
    // The turns still waiting end before the coordinator goes.
    await(coordinator_->cancelAllPrompts());
    onMain([this] {
      prompts_.reset();
      return 0;
    });
  }

  static inline const AgentRuntimeGeneration kGeneration{foundation::Uuid::random()};
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_ =
      std::make_shared<ScreenCapturePermissionPromptCoordinator>(io_.get_executor());
  std::unique_ptr<ConversationScreenCapturePrompts> prompts_;
  std::vector<std::pair<std::string, PromptOutcome>> answers_;  // main context only
};

TEST_F(ConversationScreenCapturePromptsTest, ThePageSeesItsThreadsPromptsAndEveryAnswerShortensTheList) {
  const auto first = raise("thread-1", "turn-a");
  (void)raise("thread-other", "turn-x");
  startObservation();
  awaitSentLists(1);
  const auto second = raise("thread-1", "turn-b");
  awaitSentLists(2);
  EXPECT_EQ(sentLists()[0], std::vector<std::string>{listed(first)});
  EXPECT_EQ(sentLists()[1], (std::vector<std::string>{listed(first), listed(second)}));
  EXPECT_EQ(first.id.text(), *foundation::Uuid::parse(first.id.lowercaseText()).transform(&foundation::Uuid::text));

  resolve(resolution(first.id.lowercaseText(), "decline"));
  ASSERT_EQ(onlyAnswer().result, VadedJSONValue(VadedJSONObject{{"resolved", true}}));
  awaitSentLists(3);
  EXPECT_EQ(sentLists()[2], std::vector<std::string>{listed(second)});
  item_->answers.clear();
  resolve(resolution(second.id.text(), "authorize"), "resolve-2");
  awaitSentLists(4);
  EXPECT_EQ(sentLists()[3], std::vector<std::string>{});
  EXPECT_EQ(answers(), (std::vector<std::pair<std::string, PromptOutcome>>{{"turn-a", PromptOutcome::declined},
                                                                     {"turn-b", PromptOutcome::authorizationRequestUnavailable}}));

  item_->answers.clear();
  resolve(resolution(second.id.text(), "authorize"), "resolve-again");
  EXPECT_EQ(onlyFailureCode(), "screenCapturePermissionPromptNotPending");
}

TEST_F(ConversationScreenCapturePromptsTest, APromptItsTurnWithdrewLeavesTheListAndCannotBeAnswered) {
  const auto prompt = raise("thread-1", "turn-a");
  startObservation();
  awaitSentLists(1);
  await(coordinator_->withdrawPrompt(scope("thread-1", "turn-a")));
  await(coordinator_->withdrawPrompt(scope("thread-1", "turn-never-raised")));
  awaitSentLists(2);
  EXPECT_EQ(sentLists()[1], std::vector<std::string>{});
  resolve(resolution(prompt.id.text(), "authorize"));
  EXPECT_EQ(onlyFailureCode(), "screenCapturePermissionPromptNotPending");
  EXPECT_EQ(answers(), (std::vector<std::pair<std::string, PromptOutcome>>{{"turn-a", PromptOutcome::cancelled}}))
      << "the page cannot answer a withdrawn prompt";
}

TEST_F(ConversationScreenCapturePromptsTest, AnswersOfAnyOtherShapeAreRefused) {
  const auto prompt = raise("thread-1", "turn-a");
  for (const std::string& params :
       {resolution("not-a-uuid", "decline"), resolution(prompt.id.text(), "later"), std::string(R"({"promptID":")") +
        prompt.id.text() + R"("})", R"({"promptID":")" + prompt.id.text() + R"(","decision":"decline","x":1})",
        std::string(R"("decline")")}) {
    item_->answers.clear();
    resolve(params);
    EXPECT_EQ(onlyFailureCode(), "invalidScreenCapturePermissionPromptRequest") << params;
  }
  EXPECT_TRUE(answers().empty());
}

TEST_F(ConversationScreenCapturePromptsTest, WithoutARuntimeNothingIsObservedAndNothingAnswered) {
  const auto prompt = raise("thread-1", "turn-a");
  item_ = std::make_shared<testing::CommandTestItem>(AgentRuntimeService{}, clock_, WayfernSettingsAccess::unavailable({}));
  item_->thread = thread_;
  startObservation();
  resolve(resolution(prompt.id.text(), "decline"));
  EXPECT_EQ(onlyFailureCode(), "invalidScreenCapturePermissionPromptRequest");
  EXPECT_TRUE(sentLists().empty());
  EXPECT_TRUE(answers().empty());
}

TEST_F(ConversationScreenCapturePromptsTest, AListThePageRefusesClosesTheChannelAndEndsTheObservation) {
  item_->pageTakesMessages = false;
  startObservation();
  awaitSentLists(1);
  (void)raise("thread-1", "turn-a");
  ASSERT_TRUE(foundation::testing::eventually([&] { return onMain([this] { return item_->closedChannels.size(); }) != 0; }));
  std::this_thread::sleep_for(50ms);  // time for a list that should not come
  EXPECT_EQ(sentLists().size(), 1u) << "the observation ended after the refused list";
  EXPECT_EQ(onMain([this] { return item_->closedChannels; }), std::vector<ConversationDocumentGeneration>{*item_->document});
}

}  // namespace
}  // namespace wayfern
