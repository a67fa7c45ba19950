#include "browser_provider/targeting/turn_source/chrome_process_start.hpp"

#include <cerrno>
#include <string>

#include "platform/process_instance_identity.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kEpochUnavailable = "browserProgram.sourceChromeProcessEpochUnavailable";

BrowserProgramFailure epochUnavailable(std::int32_t processID, int systemCode) {
  const foundation::JsonObject details{{"processId", processID},
                                       {"systemCode", static_cast<std::int64_t>(systemCode)},
                                       {"observedBytes", 0}};
  const foundation::JsonObject evidence{{"status", "failed"},
                                        {"reason", kEpochUnavailable},
                                        {"details", details},
                                        {"uncertainty", foundation::JsonArray{}},
                                        {"availableNextSteps", foundation::JsonArray{}},
                                        {"decisionRequired", true}};
  return BrowserProgramFailure::forwardedBrowserFailure(std::string(kEpochUnavailable),
                                                        BrowserProgramJSONValue(evidence));
}

}  // namespace

std::expected<ChromeProcessStart, BrowserProgramFailure> readChromeProcessStartEpoch(std::int32_t processID) {
  const auto identity = platform::readProcessInstanceIdentity(processID);
  if (!identity) return std::unexpected(epochUnavailable(processID, identity.error().errorNumber));
  // A start of 0 seconds cannot be told from no start at all in a prepared window.
  if (identity->startSeconds == 0) return std::unexpected(epochUnavailable(processID, EINVAL));
  return ChromeProcessStart{identity->startSeconds, identity->startMicroseconds};
}

}  // namespace browser_provider
