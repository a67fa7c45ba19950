#include "app/account/account_client/api/sign_in_result_reporting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

class RecordingSystemLog final : public platform::SystemLog {
 public:
  std::vector<std::string> lines;

 protected:
  void writeEscapedLine(const std::string& line) override { lines.push_back(line); }
};

using SignInFailure = CorvaneAuthenticationFailure;

TEST(SignInResultReporting, StageAndCodeLookThroughDiagnosedFailures) {
  const SignInFailure nested = SignInFailure::diagnosed(SignInFailure::diagnosed(SignInFailure::callbackNonceMismatch(), {}), {});
  EXPECT_EQ(signInResultStageAndCode(nested), (std::pair<std::string_view, std::string_view>{"callback", "nonceMismatch"}));
  const std::pair<SignInFailure, std::pair<std::string_view, std::string_view>> rows[] = {
      {SignInFailure::browserURLInvalid(), {"browser", "urlInvalid"}},
      {SignInFailure::randomnessFailed(-1), {"setup", "randomness"}},
      {SignInFailure::callbackRequestRejectionLimitExceeded(32), {"callback", "rejectionLimit"}},
      {SignInFailure::client(CorvaneClientFailure::transport(CorvaneResource::user, -1004)), {"user", "client"}},
      {SignInFailure::accountInvalid(CorvaneAccountValidationFailure::userIDEmpty()), {"user", "invalid"}},
      {SignInFailure::signInAlreadyInProgress(), {"attempt", "alreadyInProgress"}},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(signInResultStageAndCode(failure), expected) << failure.code();
}

TEST(SignInResultReporting, EachResultWritesOneLogLineAndOneEvent) {
  const testing::ScopedRecordingClient analytics;
  RecordingSystemLog log;
  reportAuthenticationSignInFailure(SignInFailure::diagnosed(SignInFailure::callbackTimedOut(), {}), log);
  reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode::detailsUnavailable, log);
  reportSignInSuccess(log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "[ai.corvane.talvo:CorvaneAccountLogin] sign-in-result outcome=failed phase=authentication "
                           "stage=callback code=timedOut",
                           "[ai.corvane.talvo:CorvaneAccountLogin] sign-in-result outcome=failed phase=accountRefresh "
                           "stage=account code=detailsUnavailable",
                           "[ai.corvane.talvo:CorvaneAccountLogin] sign-in-result outcome=succeeded",
                       }));
  const auto events = analytics->callsOf<testing::LoggedEvent>();
  ASSERT_EQ(events.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"failed", "authentication", "callback", "timedOut"},
      {"failed", "accountRefresh", "account", "detailsUnavailable"},
      {"succeeded", "complete", "complete", "none"},
  };
  for (std::size_t index = 0; index < events.size(); ++index) {
    EXPECT_EQ(events[index].name, "account_sign_in_result");
    const auto& parameters = events[index].parameters;
    const std::vector<std::string> keys = {"outcome", "phase", "stage", "code"};
    for (std::size_t key = 0; key < keys.size(); ++key) {
      ASSERT_TRUE(parameters.contains(keys[key])) << keys[key];
      EXPECT_EQ(parameters.at(keys[key]), expected[index][key]) << keys[key];
    }
  }
}

}  // namespace
}  // namespace wayfern
