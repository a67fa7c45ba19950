#include "app/companion/host_composition/companion_browser_preparation_source.hpp"

#include "app/companion/hosts/companion_conversation_web_host.hpp"

namespace wayfern {

std::optional<AgentCompanionSubmissionSource> companionBrowserPreparationSource(
    const CompanionConversationHosting& conversation, const CompanionActivationClaim& claim) {
  const auto* web = dynamic_cast<const CompanionConversationWebHost*>(&conversation);
  if (web == nullptr) return std::nullopt;
  const AgentSubmissionSourceSnapshot snapshot = web->currentItem()->submissionSourceSnapshot();
  const AgentCompanionSubmissionSource* source = snapshot.companionSource();
  if (source == nullptr || source->activationID != claim.activationID || source->windowIdentity != claim.window) {
    return std::nullopt;
  }
  return *source;
}

}  // namespace wayfern
