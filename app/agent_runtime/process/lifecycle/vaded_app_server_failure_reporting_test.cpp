#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure_reporting.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"

namespace wayfern {
namespace {

TEST(TelemetryErrorIdentifier, NormalisesOwnedBrowserRuntimeCodes) {
  struct Case {
    std::string code;
    std::string expected;
  };
  const Case cases[] = {
      {"startupInvalidated", "startupInvalidated"},
      {"runtimeStillRunningAtDirectoryCleanup", "runtimeStillRunningAtDirectoryCleanup"},
      {"artifact.digestMismatch", "artifact.digestMismatch"},
      {"artifact.providerInvalid", "artifact.providerInvalid"},
      {"artifact.somethingElse", "artifact"},
      {"artifact.", "artifact"},
      {"brokerStartup.socket closed", "brokerStartup"},
      {"brokerExited.3", "brokerExited"},
      {"brokerStartup", "ownedBrowserRuntimeUnknown"},
      {"brokerStartupX.y", "ownedBrowserRuntimeUnknown"},
      {"StartupInvalidated", "ownedBrowserRuntimeUnknown"},
      {"", "ownedBrowserRuntimeUnknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ownedBrowserRuntimeFailureIdentifier(c.code), c.expected) << c.code;
    EXPECT_EQ(telemetryErrorIdentifier(reportableError(VadedAppServerFailure::ownedBrowserRuntimeFailed(c.code))),
              c.expected)
        << c.code;
  }
}

TEST(ReportableError, FailuresOfTheApplicationReadAsTheirTextFormsAndCaseNumbers) {
  const auto failure = VadedAppServerFailure::packageFileMissing("bin/tool");
  const ReportableError error = reportableError(failure);
  EXPECT_EQ(error.description, failure.plainText());
  EXPECT_EQ(error.debugDescription, "Wayfern.VadedAppServerFailure." + failure.plainText());
  EXPECT_EQ(error.domain, "Wayfern.VadedAppServerFailure");
  EXPECT_EQ(error.code, static_cast<std::int64_t>(VadedAppServerFailure::Case::packageFileMissing));
  EXPECT_EQ(error.localizedDescription, "The operation couldn't be completed. (Wayfern.VadedAppServerFailure error " +
                                            std::to_string(error.code) + ".)");
  EXPECT_FALSE(error.isExpectedOutcome);
  EXPECT_EQ(error.ownedBrowserRuntimeFailureCode, std::nullopt);
  EXPECT_EQ(telemetryErrorIdentifier(error), "packageFileMissing");
  EXPECT_EQ(telemetryFailureCategoryOfError(error), "unavailable");  // "missing"
  EXPECT_EQ(telemetryFailureCategoryOfError(reportableError(VadedAppServerFailure::handshakeTimedOut())), "timeout");
}

}  // namespace
}  // namespace wayfern
