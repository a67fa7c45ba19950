#include "browser_provider/entry/provider_failure_report.hpp"

namespace browser_provider {

std::string providerFailureLine(const BrowserProgramFailure& failure, bool brokerMode) {
  if (brokerMode) {
    const BrowserProgramJSONValue line = foundation::JsonObject{
        {"code", "browser.startupPreparationFailed"}, {"details", failure.detailsJSON()}, {"reason", failure.code()}};
    if (auto text = encodedData(line)) return *text + "\n";
  }
  return failure.code() + "\n";
}

BrowserProgramJSONValue workerFailedFrame(const BrowserProgramFailure& failure) {
  foundation::JsonObject frame{{"failure", failure.code()}, {"kind", "worker:failed"}};
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() == BrowserProgramFailure::Case::workerEvaluationFailed) {
    frame.emplace("detail", boundedFailureText(std::get<std::string>(innermost.payload())));
  }
  return frame;
}

}  // namespace browser_provider
