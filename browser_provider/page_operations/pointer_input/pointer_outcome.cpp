#include "browser_provider/page_operations/pointer_input/pointer_outcome.hpp"

namespace browser_provider {

BrowserProgramFailure ApprovedPointerCall::outcomeUnknown(std::string reason) const {
  return BrowserProgramFailure::outcomeUnknownAfterDispatch(method, operationDigest, std::move(reason),
                                                            BrowserProgramJSONValue(target.jsonValue()));
}

BrowserProgramFailure markingOutcomeUnknown(const BrowserProgramFailure& failure, const ApprovedPointerCall& call,
                                            std::string reason) {
  return failure.mapInnermostFailure([&](const BrowserProgramFailure&) { return call.outcomeUnknown(reason); });
}

BrowserProgramFailure mouseEventOutcomeUnknown(const BrowserProgramFailure& failure, std::string_view eventType,
                                               const ApprovedPointerCall& call) {
  return markingOutcomeUnknown(failure, call, std::string(eventType) + ": " + failure.code());
}

}  // namespace browser_provider
