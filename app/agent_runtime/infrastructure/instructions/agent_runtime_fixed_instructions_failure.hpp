#pragma once
// Why a skill document could not be loaded. Every case carries the resource root joined with the
// file name, as given (not standardized); the case name is the stable code.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeFixedInstructionsFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, resourceMissing, resourceUnreadable, identityMismatch);

  // The process may not read the file: it is missing or not readable.
  static AgentRuntimeFixedInstructionsFailure resourceMissing(std::string path);
  // Reading the bytes failed, or the standardized path has no JSON text form.
  static AgentRuntimeFixedInstructionsFailure resourceUnreadable(std::string path);
  // The content does not declare the skill `expected` (a kind's raw value) in the required format.
  static AgentRuntimeFixedInstructionsFailure identityMismatch(std::string expected, std::string path);

  Case kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // The raw value of the kind being loaded; empty except for identityMismatch.
  const std::string& expected() const { return expected_; }

  // resourceMissing(path: "/r/SKILL.md"), identityMismatch(expected: "corvane-talvo-watch-v1", path: "...").
  std::string plainText() const;
  // "Wayfern.AgentRuntimeFixedInstructionsFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeFixedInstructionsFailure&,
                         const AgentRuntimeFixedInstructionsFailure&) = default;

 private:
  AgentRuntimeFixedInstructionsFailure(Case kind, std::string expected, std::string path)
      : kind_(kind), expected_(std::move(expected)), path_(std::move(path)) {}
  Case kind_;
  std::string expected_;
  std::string path_;
};

}  // namespace wayfern
