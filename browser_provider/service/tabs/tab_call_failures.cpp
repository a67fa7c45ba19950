#include "browser_provider/service/tabs/tab_call_failures.hpp"

namespace browser_provider {

bool keepsInnermostFailure(const BrowserProgramFailure& failure) {
  const auto kind = failure.innermostFailure().kind();
  return kind == BrowserProgramFailure::Case::programCancelled ||
         kind == BrowserProgramFailure::Case::outcomeUnknownAfterDispatch;
}

const ZurireviErrorPayload* zurireviErrorIn(const BrowserProgramFailure& failure) {
  const BrowserProgramFailure& innermost = failure.innermostFailure();
  if (innermost.kind() != BrowserProgramFailure::Case::zurireviAPIError) return nullptr;
  return &innermost.payloadAs<ZurireviErrorPayload>();
}

}  // namespace browser_provider
