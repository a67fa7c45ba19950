#include "app/account/account_services/corvane_account_service_failure_reporting.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/task_error.hpp"

namespace wayfern {
namespace {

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
