#include "app/conversation/account_bridge/pricing/conversation_account_pricing.hpp"

#include <array>
#include <tuple>

#include "app/conversation/account_bridge/pricing/pricing_open_outcome.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

using Entry = CorvanePricingEntryPoint;

struct PromptAttributes {
  std::string_view promptKind;
  std::string_view commerceReason;
  std::string_view commerceAction;
  Entry entryPoint;
};

constexpr std::array kPromptEntryPoints{
    PromptAttributes{"creditUpgrade", "insufficient_credits", "upgrade_plan", Entry::composerCreditsUpgradePlan},
    PromptAttributes{"creditUpgrade", "insufficient_credits", "buy_credits", Entry::composerCreditsBuyCredits},
    PromptAttributes{"creditUpgrade", "insufficient_credits", "view_plans", Entry::composerCreditsViewPlans},
    PromptAttributes{"planUpgrade", "feature", "view_plans", Entry::composerFeatureViewPlans},
    PromptAttributes{"planUpgrade", "model", "view_plans", Entry::composerModelViewPlans},
};

std::optional<std::map<std::string, std::string>> stringAttributes(const VadedJSONValue* attributes) {
  const auto* object = attributes ? attributes->ifObject() : nullptr;
  if (!object) return std::nullopt;
  std::map<std::string, std::string> result;
  for (const auto& [name, value] : *object) {
    const auto* text = value.ifString();
    if (!text) return std::nullopt;
    result.emplace(name, *text);
  }
  return result;
}

}  // namespace

std::optional<CorvanePricingEntryPoint> pricingEntryPoint(const std::map<std::string, std::string>& attributes) {
  const auto value = [&](const char* name) -> std::optional<std::string_view> {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::nullopt : std::optional<std::string_view>(found->second);
  };
  const auto kind = value("prompt_kind");
  const auto reason = value("commerce_reason");
  const auto action = value("commerce_action");
  if (!kind || !reason || !action) return std::nullopt;
  for (const auto& prompt : kPromptEntryPoints) {
    if (std::tie(prompt.promptKind, prompt.commerceReason, prompt.commerceAction) == std::tie(*kind, *reason, *action)) {
      return prompt.entryPoint;
    }
  }
  return std::nullopt;
}

ConversationAccountPricing::ConversationAccountPricing(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.opener) foundation::contractViolation("the pricing page needs an address opener");
}

void ConversationAccountPricing::handleAccountPricingOpen(const VadedJSONValue& message, const Item& item) const {
  const auto* generationText = message.findString("generation");
  const auto generation = generationText ? foundation::Uuid::parse(*generationText) : std::nullopt;
  const auto attributes = stringAttributes(message.find("attributes"));
  const auto entryPoint = attributes ? pricingEntryPoint(*attributes) : std::nullopt;
  if (!generation || !item.generation || *generation != item.generation->rawValue || !entryPoint) {
    item.setLastFailure(ConversationWebItemFailure::invalidBridgeMessage());
    return;
  }
  auto parameters = validateTelemetryParameters(*attributes);
  parameters.insert_or_assign("source", "composer");
  parameters.insert_or_assign("trigger", std::string(triggerTag(*entryPoint)));
  logTelemetryPricingPageOpened(pricingTelemetryTrigger(*entryPoint), CorvaneTalvoTelemetrySurface::conversation, parameters);

  const auto& web = dependencies_.web;
  if (web && web->environment == CorvaneServiceEnvironment::production) {
    const auto opened = dependencies_.opener->open(
        {ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}},
         corvanePricingPageURL(web->pricingURL, *entryPoint)});
    if (opened) {
      logPricingOpenOutcome(parameters, CorvaneTalvoTelemetrySurface::conversation, true);
      return;
    }
    item.setLastFailure(ConversationWebItemFailure::markdownExternalURL(opened.error()));
  }
  logPricingOpenOutcome(parameters, CorvaneTalvoTelemetrySurface::conversation, false);
}

}  // namespace wayfern
