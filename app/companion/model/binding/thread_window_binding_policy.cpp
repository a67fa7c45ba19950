#include "app/companion/model/binding/thread_window_binding_policy.hpp"

#include <algorithm>

namespace wayfern {
namespace {

using RuleFailure = ThreadWindowBindingValidationFailure;
using EvidenceItem = ThreadWindowBindingEvidence;

bool hasToolCreatedItemOf(const std::vector<EvidenceItem>& evidence, const ToolCallID& call) {
  return std::ranges::any_of(evidence, [&call](const EvidenceItem& item) {
    const auto* created = item.ifToolCreated();
    return created && created->toolCallID == call;
  });
}

}  // namespace

ThreadWindowBindingValidation validateRelationRule(const ThreadWindowBindingRelation& relation,
                                                   const ThreadWindowBindingID& bindingID,
                                                   const std::vector<EvidenceItem>& evidence) {
  if (relation.relatedBindingID() == bindingID) return std::unexpected(RuleFailure::SelfReferentialRelation{bindingID});
  if (const auto* toolCreated = relation.ifToolCreated(); toolCreated && !hasToolCreatedItemOf(evidence, toolCreated->toolCallID)) {
    return std::unexpected(RuleFailure::ToolCreatedEvidenceMissing{toolCreated->toolCallID});
  }
  return {};
}

bool carriesCurrentWindowInstance(const std::vector<EvidenceItem>& evidence, const ThreadWindowInstanceEvidence& instance) {
  return std::ranges::any_of(evidence, [&instance](const EvidenceItem& item) {
    const auto* current = item.ifCurrentWindowInstance();
    return current && *current == instance;
  });
}

ThreadWindowBindingValidation ThreadWindowBindingPolicy::validateRelationEvidence(
    const CreateThreadWindowBindingCommand& command) const {
  if (command.evidence.empty()) return std::unexpected(RuleFailure::EvidenceMissing{});
  if (auto relation = validateRelationRule(command.relation, command.id, command.evidence); !relation) return relation;
  return validateCreationSourceEvidence(command.creationSource, command.evidence);
}

ThreadWindowBindingValidation ThreadWindowBindingPolicy::validateCreationSourceEvidence(
    const ThreadWindowBindingCreationSource& source, const std::vector<EvidenceItem>& evidence) const {
  return std::visit(
      [&evidence](const auto& payload) -> ThreadWindowBindingValidation {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, ThreadWindowBindingCreationSource::UserConfirmed>) {
          if (std::ranges::find(evidence, ThreadWindowBindingEvidence::userConfirmed()) == evidence.end()) {
            return std::unexpected(RuleFailure::UserConfirmationEvidenceMissing{});
          }
        } else if constexpr (std::is_same_v<Payload, ThreadWindowBindingCreationSource::AgentTool>) {
          if (!hasToolCreatedItemOf(evidence, payload.toolCallID)) {
            return std::unexpected(RuleFailure::AgentToolEvidenceMissing{payload.toolCallID});
          }
        } else {
          const bool confirmed = std::ranges::any_of(evidence, [&payload](const EvidenceItem& item) {
            const auto* successor = item.ifAgentConfirmedSuccessor();
            return successor && successor->toolCallID == payload.toolCallID;
          });
          if (!confirmed) return std::unexpected(RuleFailure::AgentSuccessorEvidenceMissing{payload.toolCallID});
        }
        return {};
      },
      source.value());
}

}  // namespace wayfern
