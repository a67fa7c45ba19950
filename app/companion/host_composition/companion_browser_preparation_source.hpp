#pragma once
// Which submission source a companion's browser connection preparation is registered under: the one the
// conversation's current page submits its turns as, when that is a companion source naming the claim's
// activation and window. Another activation's companion, the same activation on another window, no
// companion at all, or a conversation that is not the web conversation host give none.
#include <optional>

#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

std::optional<AgentCompanionSubmissionSource> companionBrowserPreparationSource(
    const CompanionConversationHosting& conversation, const CompanionActivationClaim& claim);

}  // namespace wayfern
