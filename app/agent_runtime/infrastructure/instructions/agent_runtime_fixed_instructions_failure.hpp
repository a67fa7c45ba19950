#pragma once
// Why a skill document could not be loaded. Every case carries the resource root joined with the
// file name, as given (not standardized); the case name is the stable code.
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_FIXED_INSTRUCTIONS_FAILURE_CASES                                                 \
  /* The process may not read the file: it is missing or not readable. */                              \
  ((resourceMissing, Resource, ((std::string, path))))                                                 \
  /* Reading the bytes failed, or the standardized path has no JSON text form. */                      \
  ((resourceUnreadable, Resource, ((std::string, path))))                                              \
  /* The content does not declare the skill `expected` (a kind's raw value) in the required format. */ \
  ((identityMismatch, IdentityMismatch, ((std::string, expected))((std::string, path))))

class AgentRuntimeFixedInstructionsFailure {
 public:
  struct Resource {
    std::string path;
    friend bool operator==(const Resource&, const Resource&) = default;
  };
  struct IdentityMismatch {
    std::string expected;
    std::string path;
    friend bool operator==(const IdentityMismatch&, const IdentityMismatch&) = default;
  };
  using Payload = std::variant<Resource, IdentityMismatch>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeFixedInstructionsFailure, AGENT_RUNTIME_FIXED_INSTRUCTIONS_FAILURE_CASES);

  const std::string& path() const;
  // The raw value of the kind being loaded; empty except for identityMismatch.
  const std::string& expected() const;

  // resourceMissing(path: "/r/SKILL.md"), identityMismatch(expected: "corvane-talvo-watch-v1", path: "...").
  std::string plainText() const;
  // "Wayfern.AgentRuntimeFixedInstructionsFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
