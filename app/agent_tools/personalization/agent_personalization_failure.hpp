#pragma once
// Why the personal instructions could not be read or saved. The cases are what the settings page
// tells apart; `AgentPersonalizationError` adds, for error reports, what exactly went wrong.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentPersonalizationFailure,
  unavailable,  // no agent home is known
  io,           // reading or writing failed otherwise
  invalidText,  // "AGENTS.md" is not UTF-8
  tooLarge,     // more than 32,768 UTF-8 bytes
  conflict,     // "AGENTS.md" is not the text the editor started from, or changed while saving
  overridden    // "AGENTS.override.md" exists
);

struct AgentPersonalizationError {
  AgentPersonalizationFailure failure = AgentPersonalizationFailure::io;
  std::string description;  // names the file and the cause; never the instructions' text
  friend bool operator==(const AgentPersonalizationError&, const AgentPersonalizationError&) = default;
};

std::string_view agentPersonalizationFailureName(AgentPersonalizationFailure failure);

}  // namespace wayfern
