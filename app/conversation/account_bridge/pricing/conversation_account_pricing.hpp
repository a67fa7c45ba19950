#pragma once
// ConversationAccountPricing: the page's "accountPricingOpen" message. A credit or plan prompt the
// person followed names its kind, reason and commerce action; that picks the pricing entry point,
// whose trigger tag goes into the pricing page's address and into analytics. The page is opened only
// in the production environment; the page gets no answer, a failure reaches the item's last failure.
// Main context only, synchronous.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/account/account_client/corvane_pricing_entry_point.hpp"
#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/attachment_values/conversation_external_url_opening.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

// The entry point of the three prompt attributes ("prompt_kind", "commerce_reason", "commerce_action"),
// compared exactly; none for any other combination. The settings window's entry points never match.
std::optional<CorvanePricingEntryPoint> pricingEntryPoint(const std::map<std::string, std::string>& attributes);

class ConversationAccountPricing {
 public:
  struct Dependencies {
    // The account's web configuration: its environment and pricing address; none: no pricing page.
    std::optional<CorvaneAccountWebConfiguration> web;
    std::shared_ptr<ConversationExternalURLOpening> opener;  // required
  };
  // What the message acts on: the item's current document, and where its failures go.
  struct Item {
    std::optional<ConversationDocumentGeneration> generation;
    std::function<void(ConversationWebItemFailure)> setLastFailure;
  };

  explicit ConversationAccountPricing(Dependencies dependencies);

  void handleAccountPricingOpen(const VadedJSONValue& message, const Item& item) const;

 private:
  Dependencies dependencies_;
};

}  // namespace wayfern
