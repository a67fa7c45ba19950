// A turn's screen-capture prompt, raised as computer use raises it, on our page in a real web view over the
// real bus with the stand-in runtime: the page of the turn's thread lists it, the person's answer there
// reaches the waiting turn, and a turn that ends takes its prompt off the page.
#include <gtest/gtest.h>

#include "app/conversation/account_bridge/model_service/conversation_account_page_observations.hpp"
#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/shell/composition/conversation_account_bridge_composition.hpp"
#include "app/shell/composition/conversation_account_commands.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Outcome = ScreenCapturePermissionPromptOutcome;

class ConversationScreenCapturePageTest : public testing::NewConversationPageFixture {
 protected:
  // The page's account bridge and commands, as the application composes them, around the coordinator.
  void assembled() override {
    const CorvaneAccountAccess accounts{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};
    const auto settings = WayfernSettingsAccess::unavailable({});
    coordinator_ = std::make_shared<ScreenCapturePermissionPromptCoordinator>(bridge_->mainExecutor());
    commands_ = installConversationAccountCommands(
        *assembly_, item_,
        {.accounts = accounts, .accountWeb = std::nullopt, .effectiveLanguage = [] { return WayfernLanguage::english; },
         .externalURLOpener = std::make_shared<testing::NoExternalBrowser>(), .vodidudModelService = nullptr,
         .requestNewConversation = nullptr, .screenCapturePrompts = coordinator_, .clock = &systemClock_});
    accountBridge_ = composeAccountBridge(
        bridge_, *assembly_,
        {CorvaneModelCatalogAccess{CorvaneModelCatalogCompositionFailure::resourceRootUnavailable}, accounts, settings, nullptr, {}},
        {settings, accounts, std::make_shared<platform::InMemoryUserDefaults>(), &blocking_},
        [this](std::shared_ptr<ConversationPageObservations> observations) -> std::shared_ptr<ConversationPageObservations> {
          return std::make_shared<ConversationAccountPageObservations>(std::move(observations), commands_.modelService,
                                                                       commands_.screenCapturePrompts, assembly_->commandItem());
        });
  }

  // The turn of `turn` in thread-1 waits for the person's answer; it lands here once given.
  std::shared_ptr<std::optional<Outcome>> raise(const ScreenCapturePermissionPromptScope& scope) {
    auto outcome = std::make_shared<std::optional<Outcome>>();
    boost::asio::co_spawn(io_, coordinator_->awaitPromptOutcome(scope), [outcome](std::exception_ptr failure, Outcome answer) {
      if (!failure) *outcome = answer;
    });
    return outcome;
  }
  static ScreenCapturePermissionPromptScope scope(std::string turn) {
    return {AgentRuntimeGeneration{foundation::Uuid::random()}, ThreadID::initValidatingAppServerValue("thread-1").value(),
            AgentTurnID::initValidatingAppServerValue(turn).value()};
  }
  std::string listedPrompts(const std::string& count) {
    return waitFor("document.querySelectorAll('.capture-prompt').length", [&](const std::string& found) { return found == count; });
  }

  // Where computer use raises its prompts; its state lives on the page's main context.
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_;
  ConversationAccountCommands commands_;
  std::shared_ptr<ConversationAccountBridgeItem> accountBridge_;
};

TEST_F(ConversationScreenCapturePageTest, ThePageOfTheTurnsThreadAsksAndItsAnswerReachesTheTurn) {
  compose(R"({"rules": [
    {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result": {"thread": {"id": "thread-1", "turns": []}}}]},
    {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"data": []}}]}]})");
  start();
  std::filesystem::create_directories(directory_.path() / "workspace");
  showConversation("thread-1", directory_.path() / "workspace");
  ASSERT_EQ(waitFor("document.querySelector('.account-notice')?.dataset.state", [](const std::string& state) { return state == "unavailable"; }),
            "unavailable")
      << "the product state arrived, so the prompt observation runs";

  const auto answered = raise(scope("turn-7"));
  ASSERT_EQ(listedPrompts("1"), "1");
  EXPECT_FALSE(answered->has_value()) << "the turn waits for the person";
  call("document.querySelector('.capture-prompt .button.primary').click(); return true;");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return answered->has_value(); }, 30s));
  // Nothing asks X11 for capture access: allowing it cannot start a system request.
  EXPECT_EQ(*answered, Outcome::authorizationRequestUnavailable);
  EXPECT_EQ(listedPrompts("0"), "0");

  const auto ended = scope("turn-8");
  const auto withdrawn = raise(ended);
  ASSERT_EQ(listedPrompts("1"), "1");
  std::optional<bool> done;
  boost::asio::co_spawn(io_, coordinator_->withdrawPrompt(ended), [&done](std::exception_ptr failure) { done = !failure; });
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return done.has_value() && withdrawn->has_value(); }, 30s));
  EXPECT_EQ(*withdrawn, Outcome::cancelled);
  EXPECT_EQ(listedPrompts("0"), "0");
}

}  // namespace
}  // namespace wayfern
