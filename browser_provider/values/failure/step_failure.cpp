#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

bool passesStepFailureUnchanged(const BrowserProgramFailure& failure) {
  const auto innermost = failure.innermostFailure().kind();
  return innermost == BrowserProgramFailure::Case::programCancelled ||
         innermost == BrowserProgramFailure::Case::outcomeUnknownAfterDispatch;
}

BrowserProgramFailure replaceStepFailure(const BrowserProgramFailure& failure, BrowserProgramFailure replacement,
                                         std::optional<BrowserProgramFailure::Case> keptCase) {
  if (passesStepFailureUnchanged(failure) || failure.innermostFailure().kind() == keptCase) return failure;
  return failure.replacingInnermostFailure(replacement);
}

}  // namespace browser_provider
