#pragma once
// A program's locator plan: a tree of JSON nodes saying how to find elements in a page. A valid plan is
// kept exactly as received, never normalised, so the plan approved is the plan performed. Validation is
// bounded (depth, node count, string sizes) because the plan comes from program code.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserLocatorPlan {
  static constexpr int kMaximumDepth = 16;
  static constexpr int kMaximumNodes = 128;
  static constexpr std::size_t kMaximumFrames = 16;
  static constexpr std::size_t kMaximumTextBytes = 32768;
  static constexpr std::size_t kMaximumRoleBytes = 128;
  static constexpr std::size_t kMaximumRegexFlags = 8;

  using Validation = std::expected<void, BrowserProgramFailure>;

  BrowserProgramJSONValue value;

  // A whole plan: its root node at depth 0 with a counter of its own.
  static std::expected<BrowserLocatorPlan, BrowserProgramFailure> validated(BrowserProgramJSONValue value);

  // One node at `depth`, counting it and every node below it in `nodeCount`.
  static Validation validatePlanNode(const foundation::Json& node, int depth, int& nodeCount);
  // Present, a string, not empty, at most `maximumBytes` of UTF-8 and without NUL; else
  // "locator <memberName> invalid".
  static Validation validateStringField(const foundation::Json* value, std::string_view memberName,
                                        std::size_t maximumBytes);
  static Validation validateMatcher(const foundation::Json* value);
  // Absent or a boolean; else "locator <memberName> invalid".
  static Validation validateOptionalBoolean(const foundation::Json* value, std::string_view memberName);

  // Structural, with canonically equivalent texts equal and the three number cases kept apart.
  friend bool operator==(const BrowserLocatorPlan&, const BrowserLocatorPlan&) = default;
};

}  // namespace browser_provider
