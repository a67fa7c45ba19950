#pragma once
// How a stage turns what went wrong beneath it into its own failure. A cancellation and an outcome already
// unknown are the innermost truth of what happened, so they pass unchanged through every stage above them.
#include <optional>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// Whether the innermost failure is programCancelled or outcomeUnknownAfterDispatch.
bool passesStepFailureUnchanged(const BrowserProgramFailure& failure);

// `failure` with its innermost failure replaced by `replacement`, every context kept; a cancellation or an
// outcome-unknown failure is kept as it is, and so is one whose innermost case is `keptCase`.
BrowserProgramFailure replaceStepFailure(const BrowserProgramFailure& failure, BrowserProgramFailure replacement,
                                         std::optional<BrowserProgramFailure::Case> keptCase = std::nullopt);

}  // namespace browser_provider
