#include "app/companion/model/binding/thread_window_binding_evidence.hpp"

#include <type_traits>

#include "app/companion/model/binding/binding_case_payload.hpp"

namespace wayfern {

using Evidence = ThreadWindowBindingEvidence;

foundation::Json toJSON(const Evidence& evidence) {
  const std::string_view name = foundation::caseName(evidence.kind());
  return std::visit(
      [name](const auto& payload) {
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, Evidence::UserConfirmed>) {
          return foundation::taggedCase(name);
        } else {
          return foundation::taggedCase(name, foundation::unlabelledPayload(toJSON(payload)));
        }
      },
      evidence.value());
}

foundation::Decoded<Evidence> fromJSON(const foundation::Json& json, foundation::JsonTag<Evidence>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, foundation::caseNames<Evidence::Case>()));
  switch (*foundation::caseFromName<Evidence::Case>(tagged.name)) {
    case Evidence::Case::userConfirmed: {
      if (auto empty = checkEmptyCasePayload(tagged); !empty) return std::unexpected(std::move(empty).error());
      return Evidence::userConfirmed();
    }
    case Evidence::Case::currentWindowInstance: {
      FOUNDATION_TRY(instance, foundation::readUnlabelledPayload<ThreadWindowInstanceEvidence>(tagged));
      return Evidence::currentWindowInstance(std::move(instance));
    }
    case Evidence::Case::accessibilityParent: {
      FOUNDATION_TRY(relation, foundation::readUnlabelledPayload<ThreadWindowAccessibilityRelationshipEvidence>(tagged));
      return Evidence::accessibilityParent(std::move(relation));
    }
    case Evidence::Case::toolCreated: {
      FOUNDATION_TRY(causality, foundation::readUnlabelledPayload<ThreadWindowToolCausalityEvidence>(tagged));
      return Evidence::toolCreated(std::move(causality));
    }
    case Evidence::Case::agentConfirmedSuccessor: {
      FOUNDATION_TRY(confirmation, foundation::readUnlabelledPayload<ThreadWindowAgentSuccessorEvidence>(tagged));
      return Evidence::agentConfirmedSuccessor(std::move(confirmation));
    }
  }
  return std::unexpected(foundation::dataCorrupted("Unknown evidence case."));
}

}  // namespace wayfern
