// The pricing prompt's message: the entry point it selects, what analytics hears and what the address
// opener is asked to open. The opener is the item's port, recorded here; the real opener reaching a
// browser is tested on a desktop of its own (conversation_account_pricing_desktop_test.cpp).
#include "app/conversation/account_bridge/pricing/conversation_account_pricing.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

class RecordingOpener final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) override {
    opened.push_back(request.url);
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  std::vector<std::string> opened;
  std::optional<ConversationExternalURLOpenFailure> refusal;
};

class ConversationAccountPricingTest : public ::testing::Test {
 protected:
  ConversationAccountPricing pricing(CorvaneServiceEnvironment environment) const {
    return ConversationAccountPricing({CorvaneAccountWebConfiguration{environment, "https://web.example.com/pricing"}, opener_});
  }
  ConversationAccountPricing::Item item() {
    return {generation_, [this](ConversationWebItemFailure failure) { lastFailure_ = std::move(failure); }};
  }
  VadedJSONValue message(VadedJSONObject attributes, std::optional<std::string> generation = std::nullopt) const {
    return VadedJSONObject{{"kind", "accountPricingOpen"},
                           {"generation", generation.value_or(generation_.rawValue.text())},
                           {"attributes", std::move(attributes)}};
  }
  static VadedJSONObject prompt(std::string kind, std::string reason, std::string action) {
    return {{"prompt_kind", std::move(kind)}, {"commerce_reason", std::move(reason)}, {"commerce_action", std::move(action)}};
  }
  std::vector<testing::LoggedEvent> events() const { return client_->callsOf<testing::LoggedEvent>(); }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : events()) names.push_back(event.name);
    return names;
  }
  std::string parameter(const testing::LoggedEvent& event, const std::string& name) const {
    const auto found = event.parameters.find(name);
    if (found == event.parameters.end()) return "<absent>";
    const auto* text = found->second.ifString();
    return text ? *text : "<not text>";
  }

  testing::ScopedRecordingClient client_;
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  ConversationDocumentGeneration generation_ = ConversationDocumentGeneration::random();
  std::optional<ConversationWebItemFailure> lastFailure_;
};

TEST_F(ConversationAccountPricingTest, EachPromptOpensThePricingPageWithItsTrigger) {
  const struct {
    VadedJSONObject attributes;
    std::string url;
  } cases[] = {
      {prompt("creditUpgrade", "insufficient_credits", "buy_credits"),
       "https://web.example.com/pricing?trigger=talvo_mac_composer_credits_buy_credits&package=1"},
      {prompt("creditUpgrade", "insufficient_credits", "upgrade_plan"),
       "https://web.example.com/pricing?trigger=talvo_mac_composer_credits_upgrade_plan"},
      {prompt("creditUpgrade", "insufficient_credits", "view_plans"),
       "https://web.example.com/pricing?trigger=talvo_mac_composer_credits_view_plans"},
      {prompt("planUpgrade", "feature", "view_plans"),
       "https://web.example.com/pricing?trigger=talvo_mac_composer_feature_view_plans"},
      {prompt("planUpgrade", "model", "view_plans"),
       "https://web.example.com/pricing?trigger=talvo_mac_composer_model_view_plans"},
  };
  for (const auto& entry : cases) {
    opener_->opened.clear();
    pricing(CorvaneServiceEnvironment::production).handleAccountPricingOpen(message(entry.attributes), item());
    EXPECT_EQ(opener_->opened, std::vector<std::string>{entry.url});
  }
  EXPECT_EQ(lastFailure_, std::nullopt);
}

TEST_F(ConversationAccountPricingTest, AnOpenedPageIsLoggedAsClickTriggerAndSuccess) {
  auto attributes = prompt("creditUpgrade", "insufficient_credits", "buy_credits");
  attributes.emplace("trigger", "from-the-page");
  pricing(CorvaneServiceEnvironment::production).handleAccountPricingOpen(message(attributes), item());
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"account_pricing_clicked", "talvo_mac_composer_credits_buy_credits",
                                                    "account_pricing_open_succeeded"}));
  for (const auto& event : events()) {
    EXPECT_EQ(parameter(event, "trigger"), "talvo_mac_composer_credits_buy_credits") << event.name;
    EXPECT_EQ(parameter(event, "source"), "composer") << event.name;
    EXPECT_EQ(parameter(event, "surface"), "conversation") << event.name;
  }
  EXPECT_EQ(parameter(events()[0], "commerce_action"), "buy_credits");
}

TEST_F(ConversationAccountPricingTest, OutsideProductionNothingOpensAndTheFailureIsLogged) {
  pricing(CorvaneServiceEnvironment::development)
      .handleAccountPricingOpen(message(prompt("planUpgrade", "model", "view_plans")), item());
  EXPECT_TRUE(opener_->opened.empty());
  EXPECT_EQ(lastFailure_, std::nullopt);
  ASSERT_EQ(eventNames(), (std::vector<std::string>{"account_pricing_clicked", "talvo_mac_composer_model_view_plans",
                                                    "account_pricing_open_failed"}));
  EXPECT_EQ(parameter(events()[2], "failure_code"), "unavailable");
  EXPECT_EQ(parameter(events()[2], "failure_category"), "unavailable");
}

TEST_F(ConversationAccountPricingTest, ARefusedOpenBecomesTheItemsFailure) {
  opener_->refusal = ConversationExternalURLOpenFailure::systemOpenRejected;
  pricing(CorvaneServiceEnvironment::production)
      .handleAccountPricingOpen(message(prompt("planUpgrade", "feature", "view_plans")), item());
  EXPECT_EQ(lastFailure_, ConversationWebItemFailure::markdownExternalURL(ConversationExternalURLOpenFailure::systemOpenRejected));
  EXPECT_EQ(eventNames().back(), "account_pricing_open_failed");
}

TEST_F(ConversationAccountPricingTest, AMessageThatSelectsNothingIsInvalidAndSilent) {
  const std::vector<VadedJSONValue> messages{
      message(prompt("planUpgrade", "insufficient_credits", "view_plans")),
      message(prompt("creditUpgrade", "insufficient_credits", "Buy_credits")),
      message(VadedJSONObject{{"prompt_kind", "creditUpgrade"}, {"commerce_reason", "insufficient_credits"}}),
      message(VadedJSONObject{{"prompt_kind", "creditUpgrade"}, {"commerce_reason", "insufficient_credits"},
                              {"commerce_action", "buy_credits"}, {"count", 3}}),
      message(prompt("creditUpgrade", "insufficient_credits", "buy_credits"), ConversationDocumentGeneration::random().rawValue.text()),
      message(prompt("creditUpgrade", "insufficient_credits", "buy_credits"), "not-a-generation"),
      VadedJSONObject{{"kind", "accountPricingOpen"}, {"generation", generation_.rawValue.text()}, {"attributes", "x"}},
  };
  for (const auto& sent : messages) {
    lastFailure_.reset();
    pricing(CorvaneServiceEnvironment::production).handleAccountPricingOpen(sent, item());
    EXPECT_EQ(lastFailure_, ConversationWebItemFailure(ConversationWebItemFailure::Case::invalidBridgeMessage));
  }
  EXPECT_TRUE(opener_->opened.empty());
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace wayfern
