#pragma once
// Answers a request to read particular elements of a window by their ids: each element described with
// its capabilities and state under its ancestors, requested fields in pages with a content revision,
// the ids that stay unresolved with why, and a fresh reference descriptor for every resolved id.
// Blocking (one requested path read): run it on the blocking executor, never on a strand.
#include <variant>

#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"

namespace wayfern {

class MacOSComputerReadAccessibilityExecutor {
 public:
  static constexpr std::int64_t kTextBudget = 32768;
  static constexpr std::int64_t kSelectedTextLimit = 4096;

  MacOSComputerReadAccessibilityExecutor(const MacOSComputerRequestedPathReader& pathReader,
                                         platform::WindowListQueries& windows)
      : pathReader_(pathReader), windows_(windows) {}

  std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure> execute(
      const ComputerReadAccessibilityRequest& request, std::stop_token cancellation = {}) const;

  // The answer made of one path read whose window belongs to `processID`.
  static ComputerReadAccessibilityResult buildResult(const ComputerReadAccessibilityRequest& request,
                                                     const MacOSComputerRequestedPathRead& read, std::int32_t processID);

 private:
  const MacOSComputerRequestedPathReader& pathReader_;
  platform::WindowListQueries& windows_;
};

}  // namespace wayfern
