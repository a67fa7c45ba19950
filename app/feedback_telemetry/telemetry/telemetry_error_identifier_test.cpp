#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/feedback_telemetry/telemetry/corvane_account_service_failure_reporting.hpp"
#include "app/feedback_telemetry/telemetry/vaded_app_server_failure_reporting.hpp"
#include "foundation/concurrency/task_error.hpp"

namespace wayfern {
namespace {

ReportableError describedAs(std::string description) {
  ReportableError error;
  error.description = std::move(description);
  return error;
}

TEST(TelemetryErrorIdentifier, KeepsTheCaseNameOfTheDescriptionInSafeCharacters) {
  struct Case {
    std::string description;
    std::string expected;
  };
  const Case cases[] = {
      {"packageFileMissing(relativePath: \"bin/vaded-app-server\")", "packageFileMissing"},
      {"handshakeTimedOut", "handshakeTimedOut"},
      {"snake_case_name.more", "snake_case_name"},
      {" leadingBlank", ""},
      {"(bracket)", ""},
      {std::string(100, 'a') + "(x)", std::string(80, 'a')},
      {"caf\xC3\xA9"
       "Failed(x)",
       "caf_Failed"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "__"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(telemetryErrorIdentifier(describedAs(c.description)), c.expected) << c.description;
}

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

TEST(ReportableError, RoutineOutcomesAreExpectedAndEverythingElseIsReported) {
  const auto refreshFailed =
      CorvaneCredentialFailure::refreshFailed(CorvaneClientFailure::transport(CorvaneResource::user, -1009));
  struct Case {
    const char* name;
    ReportableError error;
    bool expected;
  };
  const Case cases[] = {
      {"task cancelled", reportableError(foundation::TaskError{foundation::TaskErrorKind::cancelled, ""}), true},
      {"task failed", reportableError(foundation::TaskError{foundation::TaskErrorKind::failed, "boom"}), false},
      {"operation in progress",
       reportableError(CorvaneAccountServiceFailure::operationInProgress(CorvaneAccountOperation::refreshing)), true},
      {"client",
       reportableError(
           CorvaneAccountServiceFailure::client(CorvaneClientFailure::transport(CorvaneResource::user, -1001))),
       true},
      {"credential refresh", reportableError(CorvaneAccountServiceFailure::credential(refreshFailed)), true},
      {"other credential",
       reportableError(CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable())), false},
      {"access token with refresh",
       reportableError(CorvaneAccountServiceFailure::accessToken(CorvaneAccessTokenFailure::credential(refreshFailed))),
       true},
      {"access token, other credential",
       reportableError(CorvaneAccountServiceFailure::accessToken(
           CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::keychainReadFailed(-25300)))),
       false},
      {"callback cancelled",
       reportableError(CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure::callbackCancelled())),
       true},
      {"callback timed out",
       reportableError(CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure::callbackTimedOut())),
       false},
      {"details unavailable", reportableError(CorvaneAccountServiceFailure::accountDetailsUnavailable()), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.isExpectedOutcome, c.expected) << c.name;

  const auto failed = reportableError(CorvaneAccountServiceFailure::accountDetailsUnavailable());
  EXPECT_EQ(failed.description, "accountDetailsUnavailable");
  EXPECT_EQ(failed.domain, "Wayfern.CorvaneAccountServiceFailure");
  EXPECT_EQ(failed.code, 7);
}

}  // namespace
}  // namespace wayfern
