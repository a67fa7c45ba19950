#include "browser_provider/locator/click/click_stage_failure.hpp"

#include <algorithm>

namespace browser_provider {

BrowserProgramFailure replacingClickStageFailure(
    const BrowserProgramFailure& failure, const std::function<BrowserProgramFailure(const std::string& code)>& stage,
    std::initializer_list<BrowserProgramFailure::Case> alsoPassing) {
  using Case = BrowserProgramFailure::Case;
  const auto innermost = failure.innermostFailure().kind();
  if (innermost == Case::programCancelled || innermost == Case::outcomeUnknownAfterDispatch ||
      std::ranges::find(alsoPassing, innermost) != alsoPassing.end()) {
    return failure;
  }
  return failure.replacingInnermostFailure(stage(failure.code()));
}

}  // namespace browser_provider
