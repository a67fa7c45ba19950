#include "app/agent_tools/web_research/records/web_research_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

WebResearchFailure WebResearchFailure::plain(Case kind) {
  if (kind <= Case::unsupportedContentType) foundation::contractViolation("a web research failure needs its payload");
  return {kind, 0, {}};
}

}  // namespace wayfern
