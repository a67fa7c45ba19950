// The API client against the account service stand-in, over HTTPS on the loopback interface.
#include "app/account/account_client/api/macos_corvane_api_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <string>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using stand_ins::AccountServiceStandIn;
using stand_ins::StandInResponse;
using ClientCase = CorvaneClientFailure::Case;

constexpr std::string_view kAccessToken = "client-test-access-token";

// What a failed operation ended with, for the message of a failed expectation.
template <typename T>
std::string failureText(const CorvaneClient::Result<T>& result) {
  if (result) return "success";
  std::string text(result.error().code());
  if (const auto* transport = std::get_if<CorvaneClientFailure::Transport>(&result.error().payload())) {
    text += " " + std::to_string(transport->code);
  }
  return text;
}

class MacOSCorvaneAPIClientTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::waitForIdleReportingQueue(); }

  std::shared_ptr<CorvaneURLSession> sessionWith(std::chrono::milliseconds resourceTimeout) {
    CorvaneURLSessionConfiguration configuration;
    configuration.resourceTimeout = resourceTimeout;
    return testing::sessionReaching(service_, std::move(configuration));
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::runToEnd(io_, std::move(operation));
  }

  // The non-fatal reports recorded so far.
  std::vector<platform::NonFatalExceptionModel> reports() {
    EXPECT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
    return reporter_->callsOf<platform::NonFatalExceptionModel>();
  }
  std::vector<std::string> reportNames() {
    std::vector<std::string> names;
    for (const auto& report : reports()) names.push_back(report.name);
    return names;
  }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient reporter_;
  boost::asio::io_context io_;
  MacOSCorvaneAPIClient client_{io_.get_executor(), testing::standInIdentity(), "1.2.3", sessionWith(std::chrono::seconds(60))};
};

TEST_F(MacOSCorvaneAPIClientTest, FetchUserSendsThePlanAndReturnsProfileAndCredential) {
  const auto result = run(client_.fetchUser(std::string(kAccessToken), "device-1"));
  ASSERT_TRUE(result.has_value()) << failureText(result);
  EXPECT_EQ(result->user, (CorvaneUserProfile{"user-1", "person@example.test", "", "https://localhost/avatar.png",
                                              "email", "Person"}));
  ASSERT_TRUE(result->credential.has_value());
  EXPECT_EQ(result->credential->accessToken, AccountServiceStandIn::kIssuedAccessToken);
  EXPECT_EQ(result->credential->refreshToken, std::string(AccountServiceStandIn::kIssuedRefreshToken));

  const auto requests = service_.requestsFor(AccountServiceStandIn::kUserInfoPath);
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/api/v1/user/info?app_name=corvane_talvo_mac&app_version=1.2.3&device_id=device-1");
  EXPECT_EQ(request.header("Authorization"), std::string(kAccessToken));
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("X-App-Name"), "corvane_talvo_mac");
  EXPECT_EQ(request.header("X-App-Version"), "1.2.3");
  EXPECT_TRUE(request.header("X-Time-Zone").has_value());
  EXPECT_FALSE(request.header("Content-Type").has_value());
  EXPECT_FALSE(request.header("Cookie").has_value());
  EXPECT_TRUE(reports().empty());
}

TEST_F(MacOSCorvaneAPIClientTest, TraceIdentifierIsANewUpperCaseUUIDForEveryRequest) {
  ASSERT_TRUE(run(client_.fetchMembership(std::string(kAccessToken))).has_value());
  ASSERT_TRUE(run(client_.fetchMembership(std::string(kAccessToken))).has_value());
  const auto requests = service_.requestsFor(AccountServiceStandIn::kPaymentInfoPath);
  ASSERT_EQ(requests.size(), 2u);
  const auto first = requests[0].header("X-Trace-ID").value_or("");
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first.find_first_of("abcdef"), std::string::npos);
  EXPECT_NE(first, requests[1].header("X-Trace-ID").value_or(""));
  EXPECT_EQ(requests[0].target, "/api/v1/payment/info?app_name=corvane_talvo_mac&app_version=1.2.3");
}

TEST_F(MacOSCorvaneAPIClientTest, EachOperationConvertsItsRecord) {
  const auto membership = run(client_.fetchMembership(std::string(kAccessToken)));
  ASSERT_TRUE(membership.has_value());
  EXPECT_EQ(membership->planName, "Pro");
  EXPECT_EQ(membership->nextBillingTimeUnixSeconds, 1'767'225'600.5);

  const auto usage = run(client_.fetchUsage(std::string(kAccessToken)));
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->newAdvancedCredit->remaining, 380);
  EXPECT_TRUE(usage->newAdvancedDailyFallbackCredit->enabled);
  EXPECT_EQ(service_.requestsFor(AccountServiceStandIn::kUsagePath)[0].target,
            "/api/v1/completion/limit/user?app_name=corvane_talvo_mac&app_version=1.2.3");

  EXPECT_TRUE(run(client_.signOut(std::string(kAccessToken))).has_value());
  const auto logout = service_.requestsFor(AccountServiceStandIn::kLogoutPath);
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(logout[0].target, "/api/v1/user/logout");
  EXPECT_EQ(logout[0].header("Authorization"), std::string(kAccessToken));
}

TEST_F(MacOSCorvaneAPIClientTest, RefreshPostsTheRefreshTokenWithoutAuthorization) {
  const auto result = run(client_.refresh("refresh-token-value"));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->credential.has_value());
  const auto requests = service_.requestsFor(AccountServiceStandIn::kTokenRefreshPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/user/token/refresh");
  EXPECT_FALSE(requests[0].header("Authorization").has_value());
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"refresh_token":"refresh-token-value"})");
}

TEST_F(MacOSCorvaneAPIClientTest, AnswersBecomeTheFailureOfTheirPipelineStep) {
  const std::string longMessage(600, 'm');
  struct Row {
    const char* name;
    StandInResponse answer;
    CorvaneClientFailure expected;
    std::vector<std::string> reports;
  };
  const std::vector<Row> rows = {
      {"redirect", StandInResponse{.status = 302, .headers = {{"Location", "https://localhost/elsewhere"}}},
       CorvaneClientFailure::redirected(CorvaneResource::membership, 302), {"ai.corvane.talvo.corvane_api.4"}},
      {"401 with an error envelope", AccountServiceStandIn::envelope(1001, "Invalid Token", std::nullopt, 401),
       CorvaneClientFailure::rejected(CorvaneResource::membership, 401, CorvaneAPIErrorEvidence{1001, "Invalid Token"}),
       {"ai.corvane.talvo.corvane_api.401"}},
      {"500 with a page", AccountServiceStandIn::rawBody("<html>oops</html>", 500),
       CorvaneClientFailure::rejected(CorvaneResource::membership, 500, std::nullopt),
       {"ai.corvane.talvo.corvane_api.500"}},
      {"business code with null data", AccountServiceStandIn::envelope(1001, longMessage, Json(nullptr)),
       CorvaneClientFailure::apiRejected(CorvaneResource::membership, CorvaneAPIErrorEvidence{1001, std::string(512, 'm')}),
       {"ai.corvane.talvo.corvane_api.1"}},
      {"success without data", AccountServiceStandIn::envelope(0, "ok"),
       CorvaneClientFailure::responseDataMissing(CorvaneResource::membership),
       {"ai.corvane.talvo.corvane_api.8"}},
      {"empty body", AccountServiceStandIn::rawBody(""),
       CorvaneClientFailure::decodingFailed(CorvaneResource::membership,
                                            CorvaneResponseDecodingFailure{CorvaneResponseDecodingFailure::Kind::dataCorrupted, ""}),
       {"ai.corvane.talvo.corvane_api_decode.3"}},
      {"missing plan name", AccountServiceStandIn::envelope(0, "ok", JsonObject{{"create_time", 1}}),
       CorvaneClientFailure::decodingFailed(CorvaneResource::membership,
                                            CorvaneResponseDecodingFailure{CorvaneResponseDecodingFailure::Kind::missingKey, "data.interval"}),
       {"ai.corvane.talvo.corvane_api_decode.0"}},
      {"blank plan name", AccountServiceStandIn::envelope(0, "ok", [] {
         Json record = AccountServiceStandIn::defaultMembershipRecord();
         (*record.ifObject())["plan_name"] = " ";
         return record;
       }()),
       CorvaneClientFailure::invalidMembership(CorvaneAccountValidationFailure::membershipPlanNameEmpty()),
       {"ai.corvane.talvo.corvane_api.10"}},
      {"exactly one byte too many", AccountServiceStandIn::rawBody(std::string(1'048'577, ' ')),
       CorvaneClientFailure::responseTooLarge(CorvaneResource::membership, 1'048'576),
       {"ai.corvane.talvo.corvane_api.3"}},
      {"too large whatever its status", AccountServiceStandIn::rawBody(std::string(3'000'000, 'x'), 500),
       CorvaneClientFailure::responseTooLarge(CorvaneResource::membership, 1'048'576),
       {"ai.corvane.talvo.corvane_api.3"}},
  };
  for (const auto& row : rows) {
    reporter_->clear();
    service_.script(AccountServiceStandIn::kPaymentInfoPath, row.answer);
    const auto result = run(client_.fetchMembership(std::string(kAccessToken)));
    ASSERT_FALSE(result.has_value()) << row.name;
    EXPECT_EQ(result.error(), row.expected) << row.name;
    EXPECT_EQ(reportNames(), row.reports) << row.name;
  }
  EXPECT_EQ(service_.requestsFor("/elsewhere").size(), 0u);
}

TEST_F(MacOSCorvaneAPIClientTest, ABodyOfExactlyTheLimitIsDecoded) {
  std::string body = *foundation::writeJson(Json(JsonObject{{"code", 0}, {"msg", "ok"},
                                                            {"data", AccountServiceStandIn::defaultMembershipRecord()}}));
  body.append(1'048'576 - body.size(), ' ');
  service_.script(AccountServiceStandIn::kPaymentInfoPath, AccountServiceStandIn::rawBody(body));
  EXPECT_TRUE(run(client_.fetchMembership(std::string(kAccessToken))).has_value());
}

TEST_F(MacOSCorvaneAPIClientTest, UserRecordsAreValidatedProfileFirst) {
  service_.script(AccountServiceStandIn::kUserInfoPath, AccountServiceStandIn::envelope(0, "ok", JsonObject{{"id", "u"}}));
  const auto withoutToken = run(client_.fetchUser(std::string(kAccessToken), "device-1"));
  ASSERT_TRUE(withoutToken.has_value());
  EXPECT_FALSE(withoutToken->credential.has_value());

  const Json shortToken = JsonObject{{"token", "short"}, {"expire_at", 1}, {"refresh_token", "refresh-token-1"},
                                     {"refresh_expire_at", 2}};
  service_.script(AccountServiceStandIn::kUserInfoPath,
                  AccountServiceStandIn::envelope(0, "ok", JsonObject{{"id", "u"}, {"token", shortToken}}));
  EXPECT_EQ(run(client_.fetchUser(std::string(kAccessToken), "device-1")).error(),
            CorvaneClientFailure::invalidCredential(
                CorvaneCredentialValidationFailure::tokenLengthInvalid(CorvaneCredentialTokenField::accessToken)));

  service_.script(AccountServiceStandIn::kUserInfoPath,
                  AccountServiceStandIn::envelope(0, "ok", JsonObject{{"id", " "}, {"token", shortToken}}));
  EXPECT_EQ(run(client_.fetchUser(std::string(kAccessToken), "device-1")).error(),
            CorvaneClientFailure::invalidUser(CorvaneAccountValidationFailure::userIDEmpty()));
}

TEST_F(MacOSCorvaneAPIClientTest, SignOutTakesAnyTextAsDataButNoObject) {
  service_.script(AccountServiceStandIn::kLogoutPath, AccountServiceStandIn::envelope(0, "ok"));
  EXPECT_TRUE(run(client_.signOut(std::string(kAccessToken))).has_value());
  service_.script(AccountServiceStandIn::kLogoutPath, AccountServiceStandIn::envelope(0, "ok", Json("bye")));
  EXPECT_TRUE(run(client_.signOut(std::string(kAccessToken))).has_value());
  service_.script(AccountServiceStandIn::kLogoutPath, AccountServiceStandIn::envelope(0, "ok", JsonObject{}));
  EXPECT_EQ(run(client_.signOut(std::string(kAccessToken))).error().kind(), ClientCase::decodingFailed);
  // Only fetchUser and fetchMembership add an "operation" record.
  service_.script(AccountServiceStandIn::kUsagePath, AccountServiceStandIn::envelope(0, "ok"));
  EXPECT_EQ(reportNames(), std::vector<std::string>{"ai.corvane.talvo.corvane_api_decode.1"});
  reporter_->clear();
  EXPECT_EQ(run(client_.fetchUsage(std::string(kAccessToken))).error().kind(), ClientCase::responseDataMissing);
  EXPECT_TRUE(reports().empty());
}

TEST_F(MacOSCorvaneAPIClientTest, DroppedAndSlowConnectionsFailAsTransport) {
  service_.script(AccountServiceStandIn::kUserInfoPath, StandInResponse{.dropConnection = true});
  const auto dropped = run(client_.fetchUser(std::string(kAccessToken), "device-1"));
  ASSERT_FALSE(dropped.has_value());
  EXPECT_EQ(dropped.error(), CorvaneClientFailure::transport(CorvaneResource::user, URLLoadingError::networkConnectionLost));
  // The transport record alone, not the operation's.
  EXPECT_EQ(reportNames(), std::vector<std::string>{"ai.corvane.talvo.corvane_api_transport.-1005"});

  MacOSCorvaneAPIClient impatient(io_.get_executor(), testing::standInIdentity(), "1.2.3",
                                  sessionWith(std::chrono::milliseconds(300)));
  service_.script(AccountServiceStandIn::kUsagePath, StandInResponse{.stall = true});
  EXPECT_EQ(run(impatient.fetchUsage(std::string(kAccessToken))).error(),
            CorvaneClientFailure::transport(CorvaneResource::usage, URLLoadingError::timedOut));
}

TEST_F(MacOSCorvaneAPIClientTest, ACancelledExchangeFailsAsCancelledAndIsNotRecorded) {
  using namespace boost::asio::experimental::awaitable_operators;
  service_.script(AccountServiceStandIn::kUsagePath, StandInResponse{.stall = true});
  auto raced = [this]() -> boost::asio::awaitable<CorvaneClient::Result<CorvaneUsage>> {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(200));
    auto outcome = co_await (client_.fetchUsage(std::string(kAccessToken)) || timer.async_wait(boost::asio::use_awaitable));
    EXPECT_EQ(outcome.index(), 1u);
    co_return std::unexpected(CorvaneClientFailure::requestEncodingFailed(CorvaneResource::usage));
  };
  const auto started = std::chrono::steady_clock::now();
  (void)run(raced());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(reports().empty());
}

TEST_F(MacOSCorvaneAPIClientTest, ReportsCarryNoTokenTheServiceEchoes) {
  const std::string echoed = R"({"code":1001,"msg":"rejected Authorization: Bearer )" + std::string(kAccessToken) +
                             R"(","headers":{"authorization":")" + std::string(kAccessToken) + R"("}})";
  service_.script(AccountServiceStandIn::kPaymentInfoPath, AccountServiceStandIn::rawBody(echoed, 401));
  service_.script(AccountServiceStandIn::kPaymentInfoPath,
                  AccountServiceStandIn::envelope(1001, "token=" + std::string(kAccessToken) + " refused"));
  (void)run(client_.fetchMembership(std::string(kAccessToken)));
  (void)run(client_.fetchMembership(std::string(kAccessToken)));
  ASSERT_EQ(reports().size(), 2u);
  for (const auto& call : reporter_->calls()) {
    const std::string text = std::visit(
        [](const auto& recorded) -> std::string {
          if constexpr (requires { recorded.reason; }) return recorded.reason;
          if constexpr (requires { recorded.line; }) return recorded.line;
          return "";
        },
        call);
    EXPECT_EQ(text.find(kAccessToken), std::string::npos) << text;
  }
}

TEST_F(MacOSCorvaneAPIClientTest, AHeaderValueWithALineBreakIsNeverSent) {
  const auto result = run(client_.signOut("token\r\nX-Injected: 1"));
  EXPECT_EQ(result.error(), CorvaneClientFailure::requestEncodingFailed(CorvaneResource::signOut));
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace wayfern
