#include "browser_provider/prepared_sessions/pointer_scroll/pointer_outcome.hpp"

#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

BrowserProgramFailure ApprovedPointerCall::outcomeUnknown(std::string reason) const {
  return BrowserProgramFailure::outcomeUnknownAfterDispatch(method, operationDigest, std::move(reason),
                                                            BrowserProgramJSONValue(target.jsonValue()));
}

BrowserProgramFailure ApprovedPointerCall::stale(std::string reason) const {
  return BrowserProgramFailure::actionApprovalStale(method, operationDigest, std::move(reason),
                                                    BrowserProgramJSONValue(target.jsonValue()));
}

BrowserProgramFailure markingOutcomeUnknown(const BrowserProgramFailure& failure, const ApprovedPointerCall& call,
                                            std::string reason) {
  return replaceStepFailure(failure, call.outcomeUnknown(std::move(reason)));
}

BrowserProgramFailure mouseEventOutcomeUnknown(const BrowserProgramFailure& failure, std::string_view eventType,
                                               const ApprovedPointerCall& call) {
  return markingOutcomeUnknown(failure, call, std::string(eventType) + ": " + failure.code());
}

}  // namespace browser_provider
