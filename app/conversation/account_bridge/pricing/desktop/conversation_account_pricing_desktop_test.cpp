// The pricing prompt with the application's own address opener: the page's address reaches the stand-in
// browser the test's desktop starts for https addresses.
#include <gtest/gtest.h>

#include "app/conversation/account_bridge/pricing/conversation_account_pricing.hpp"
#include "app/conversation/desktop_services/display_tests/stand_in_desktop.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"

namespace wayfern {
namespace {

using testing::StandInDesktop;

TEST(ConversationAccountPricingDesktopTest, ABuyCreditsPromptOpensThePricingPageInTheBrowser) {
  auto& desktop = StandInDesktop::shared();
  desktop.forgetReport(StandInDesktop::kBrowser);
  const auto generation = ConversationDocumentGeneration::random();
  std::optional<ConversationWebItemFailure> lastFailure;
  const ConversationAccountPricing pricing(
      {CorvaneAccountWebConfiguration{CorvaneServiceEnvironment::production, "https://web.example.com/pricing"},
       std::make_shared<MacOSConversationExternalURLOpener>()});
  pricing.handleAccountPricingOpen(
      VadedJSONObject{{"kind", "accountPricingOpen"},
                      {"generation", generation.rawValue.text()},
                      {"attributes", VadedJSONObject{{"prompt_kind", "creditUpgrade"},
                                                     {"commerce_reason", "insufficient_credits"},
                                                     {"commerce_action", "buy_credits"}}}},
      {generation, [&](ConversationWebItemFailure failure) { lastFailure = std::move(failure); }});
  EXPECT_EQ(lastFailure, std::nullopt);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kBrowser),
            "https://web.example.com/pricing?trigger=talvo_mac_composer_credits_buy_credits&package=1\nend\n");
}

}  // namespace
}  // namespace wayfern
