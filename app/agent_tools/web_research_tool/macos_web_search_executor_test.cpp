#include "app/agent_tools/web_research_tool/macos_web_search_executor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>

#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using SearchCase = WebSearchFailure::Case;

CorvaneAccessToken signedToken(std::string token) { return {std::move(token), CorvaneCredentialEpoch{7}}; }

class MacOSWebSearchExecutorTest : public ::testing::Test {
 protected:
  std::shared_ptr<MacOSWebSearchExecutor> executor(
      std::shared_ptr<testing::FixedAccessTokenProvider> tokens,
      CorvaneModelServiceAuthentication authentication = CorvaneModelServiceAuthentication::jwt("corvane-talvo")) {
    auto session = MacOSWebSearchExecutor::sessionConfiguration();
    session.certificateAuthorityFile = stand_ins::testCaCertificate();
    return std::make_shared<MacOSWebSearchExecutor>(io_.get_executor(), "https://127.0.0.1:" + std::to_string(service_.port()),
                                                    std::move(authentication), std::move(tokens), std::move(session));
  }

  std::vector<WebSearchOutcome> search(MacOSWebSearchExecutor& executor, std::vector<WebSearchRequest> requests) {
    return foundation::testing::runToEnd(io_, executor.search(std::move(requests)));
  }

  // The requests the stand-in received for `query`.
  std::vector<stand_ins::StandInRequest> requestsFor(const std::string& query) const {
    std::vector<stand_ins::StandInRequest> found;
    for (auto& request : service_.requests()) {
      const auto body = foundation::readJson(request.body);
      if (body && body->findString("query") && *body->findString("query") == query) found.push_back(request);
    }
    return found;
  }

  boost::asio::io_context io_;
  stand_ins::MakerModelServiceStandIn service_;
};

TEST_F(MacOSWebSearchExecutorTest, ABatchIsAnsweredInRequestOrder) {
  auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(signedToken("Bearer signed-token"));
  // The first search is answered last: the batch's order still holds.
  service_.searchAnswers().scriptFor("alpha", [] {
    auto slow = stand_ins::searchAnswer("alpha", 3);
    slow.delay = std::chrono::milliseconds(200);
    return slow;
  }());
  const std::vector<WebSearchRequest> requests = {{"alpha", 3}, {"beta", 1}, {"gamma", 10}, {"delta", 2}, {"epsilon", 5}};
  const auto outcomes = search(*executor(tokens), requests);
  ASSERT_EQ(outcomes.size(), requests.size());
  for (std::size_t index = 0; index < requests.size(); ++index) {
    const auto* response = std::get_if<WebSearchResponse>(&outcomes[index]);
    ASSERT_NE(response, nullptr) << index;
    EXPECT_EQ(response->query, requests[index].query);
    ASSERT_EQ(static_cast<std::int64_t>(response->results.size()), requests[index].numResults);
    EXPECT_EQ(response->results[0],
              (WebSearchResult{"Result 1 for " + requests[index].query, "https://results.test/1",
                               "About " + requests[index].query, std::nullopt, 1}));
  }
  EXPECT_EQ(tokens->handedOut(), 1);
  ASSERT_EQ(service_.requests().size(), 5u);
  const auto sent = requestsFor("gamma");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/api/v1/search");
  EXPECT_EQ(sent[0].body, R"({"query":"gamma","num_results":10})");
  // One "Bearer " prefix, however the token came.
  EXPECT_EQ(sent[0].header("X-JWT-TOKEN"), "Bearer signed-token");
  EXPECT_EQ(sent[0].header("X-Service-Name"), "corvane-talvo");
  EXPECT_EQ(sent[0].header("x-api-key"), std::nullopt);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
}

TEST_F(MacOSWebSearchExecutorTest, LegacyAuthenticationSendsTheTokenUnchangedAsTheAPIKey) {
  auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(signedToken("Bearer legacy-token"));
  const auto outcomes = search(*executor(tokens, CorvaneModelServiceAuthentication::legacyHeaders()), {{"q", 1}});
  ASSERT_TRUE(std::holds_alternative<WebSearchResponse>(outcomes.at(0)));
  const auto sent = service_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("x-api-key"), "Bearer legacy-token");
  EXPECT_EQ(sent[0].header("X-JWT-TOKEN"), std::nullopt);
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
}

TEST_F(MacOSWebSearchExecutorTest, WithoutACredentialNothingIsSent) {
  auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(std::nullopt);
  const auto searcher = executor(tokens);
  EXPECT_TRUE(search(*searcher, {}).empty());
  EXPECT_EQ(tokens->handedOut(), 0);
  const auto outcomes = search(*searcher, {{"a", 1}, {"b", 2}, {"c", 3}});
  const std::vector<WebSearchOutcome> unavailable(3, WebSearchFailure::plain(SearchCase::credentialUnavailable));
  EXPECT_EQ(outcomes, unavailable);
  EXPECT_EQ(tokens->handedOut(), 1);
  EXPECT_TRUE(service_.requests().empty());
}

// Every way a search can fail, all in one batch: the other searches go on.
TEST_F(MacOSWebSearchExecutorTest, EachSearchFailsOnItsOwn) {
  auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(signedToken("signed-token"));
  auto& answers = service_.searchAnswers();
  const auto bodyOfSize = [](std::size_t size) {
    std::string body = R"({"query":"q","results":null,"pad":")";
    body += std::string(size - body.size() - 2, 'x');
    return body + "\"}";
  };
  answers.scriptFor("dropped", stand_ins::StandInResponse{.dropConnection = true});
  answers.scriptFor("exactly 2 MiB", stand_ins::jsonAnswer(200, bodyOfSize(2'097'152)));
  answers.scriptFor("one byte more", stand_ins::jsonAnswer(200, bodyOfSize(2'097'153)));
  answers.scriptFor("credential refused", stand_ins::jsonAnswer(401, R"({"code":1001,"message":"token invalid"})"));
  answers.scriptFor("business error in a 200",
                    stand_ins::jsonAnswer(200, R"({"code":1101,"message":"usage limited","query":"q","results":null})"));
  answers.scriptFor("redirected", stand_ins::redirectAnswer(302, "https://127.0.0.1:" + std::to_string(service_.port()) + "/moved"));
  answers.scriptFor("trailing value", stand_ins::jsonAnswer(200, R"({"query":"q","results":null} 1)"));
  answers.scriptFor("blank query", stand_ins::jsonAnswer(200, R"({"query":"   ","results":null})"));
  answers.scriptFor("too many asked", stand_ins::searchAnswer("too many asked", 3));
  answers.scriptFor("bad source", stand_ins::jsonAnswer(200, stand_ins::searchAnswerBody(
                                                                 "bad source", {stand_ins::searchResultItem("F", "ftp://a.test/"),
                                                                                stand_ins::searchResultItem("H", "https://a.test/")})));
  const std::vector<WebSearchRequest> requests = {
      {"dropped", 3},          {"exactly 2 MiB", 3}, {"one byte more", 3}, {"credential refused", 3},
      {"business error in a 200", 3}, {"redirected", 3}, {"trailing value", 3}, {"blank query", 3},
      {"too many asked", 11},  {"bad source", 3},    {std::string("not UTF-8 \xFF"), 3},
  };
  const auto outcomes = search(*executor(tokens), requests);
  ASSERT_EQ(outcomes.size(), requests.size());

  EXPECT_EQ(outcomes[0], WebSearchOutcome(WebSearchFailure::transport(-1005)));
  ASSERT_TRUE(std::holds_alternative<WebSearchResponse>(outcomes[1]));
  EXPECT_EQ(std::get<WebSearchResponse>(outcomes[1]).query, "q");
  EXPECT_EQ(outcomes[2], WebSearchOutcome(WebSearchFailure::responseTooLarge(2'097'152)));

  EXPECT_EQ(outcomes[3], WebSearchOutcome(rejectedSearch(
                             CorvaneMeterProxyErrorEvidence::init(401, R"({"code":1001,"message":"token invalid"})"))));
  EXPECT_EQ(outcomes[4], WebSearchOutcome(rejectedSearch(CorvaneMeterProxyErrorEvidence::init(
                             200, R"({"code":1101,"message":"usage limited","query":"q","results":null})"))));
  EXPECT_EQ(outcomes[5], WebSearchOutcome(rejectedSearch(CorvaneMeterProxyErrorEvidence::init(302, ""))));
  EXPECT_EQ(outcomes[6], WebSearchOutcome(WebSearchFailure::responseDecodingFailed("response", "invalidOrExcessiveJSON")));
  EXPECT_EQ(outcomes[7], WebSearchOutcome(WebSearchFailure::responseSchemaMismatch("query")));
  EXPECT_EQ(outcomes[8], WebSearchOutcome(WebSearchFailure::responseSchemaMismatch("responseLimits")));
  const auto* withIssue = std::get_if<WebSearchResponse>(&outcomes[9]);
  ASSERT_NE(withIssue, nullptr);
  EXPECT_EQ(withIssue->resultIssues, (std::vector<WebSearchResultIssue>{{0, "url", "invalidSourceURL"}}));
  ASSERT_EQ(withIssue->results.size(), 1u);
  EXPECT_EQ(withIssue->results[0].position, 2);
  EXPECT_EQ(outcomes[10], WebSearchOutcome(WebSearchFailure::plain(SearchCase::requestEncodingFailed)));

  // The refused credential is reported once, with the epoch of the token the search used.
  const auto rejections = tokens->rejections();
  ASSERT_EQ(rejections.size(), 1u);
  EXPECT_EQ(rejections[0].first, CorvaneCredentialEpoch{7});
  EXPECT_EQ(rejections[0].second,
            (CorvaneCredentialInvalidation{CorvaneCredentialInvalidationReason::invalidToken, {1001, "token invalid"}}));
  // The request asking for eleven results was sent as it was; the one that could not be written was not.
  const auto tooMany = requestsFor("too many asked");
  ASSERT_EQ(tooMany.size(), 1u);
  EXPECT_EQ(foundation::readJson(tooMany[0].body), foundation::readJson(R"({"query":"too many asked","num_results":11})"));
  const auto received = service_.requests();
  EXPECT_EQ(received.size(), requests.size() - 1);
  // The redirect was not followed (a followed one would have reached the stand-in's "/moved").
  EXPECT_TRUE(std::all_of(received.begin(), received.end(),
                          [](const auto& request) { return request.target == "/api/v1/search"; }));
}

TEST_F(MacOSWebSearchExecutorTest, CancellingTheBatchEndsEverySearch) {
  auto tokens = std::make_shared<testing::FixedAccessTokenProvider>(signedToken("signed-token"));
  service_.searchAnswers().scriptFor("stalled", stand_ins::StandInResponse{.stall = true});
  service_.searchAnswers().scriptFor("stalled too", stand_ins::StandInResponse{.stall = true});
  const auto searcher = executor(tokens);
  boost::asio::cancellation_signal cancel;
  auto outcome = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                        searcher->search({{"stalled", 1}, {"stalled too", 1}}), cancel.slot());
  // Cancelled once both requests reached the stand-in.
  (void)foundation::testing::runIoContextUntil(io_, [&] { return service_.requests().size() >= 2; }, kWaitLimit);
  ASSERT_EQ(service_.requests().size(), 2u);
  cancel.emit(boost::asio::cancellation_type::terminal);
  io_.run();
  const std::vector<WebSearchOutcome> cancelled(2, WebSearchFailure::transport(-999));
  EXPECT_EQ(outcome.get(), cancelled);
}

// Only what the model may be shown of the refusal: no messages, a provider code only when bounded.
TEST(RejectedSearch, RendersTheModelFacingEvidence) {
  using Meaning = CorvaneMeterProxyErrorMeaning::Plain;
  const auto evidence = [](CorvaneMeterProxyErrorMeaning meaning, std::optional<std::string> code,
                           std::optional<std::int64_t> businessCode = std::nullopt) {
    return CorvaneMeterProxyErrorEvidence{429, std::move(code), "message", "raw", "type", meaning, businessCode};
  };
  const std::pair<CorvaneMeterProxyErrorEvidence, const char*> rows[] = {
      {evidence(Meaning::quotaExhausted, "valid_code"),
       R"({"corvaneMeaning":"quotaExhausted","error":"requestRejected","providerCode":"NO_QUOTA_REMAINING","statusCode":429})"},
      {evidence(Meaning::rateLimited, std::string(129, 'a')),
       R"({"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
      {evidence(Meaning::rateLimited, "a b"), R"({"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
      {evidence(Meaning::rateLimited, "", 0),
       R"({"corvaneBusinessCode":0,"corvaneMeaning":"rateLimited","error":"requestRejected","statusCode":429})"},
  };
  for (const auto& [given, expected] : rows) {
    EXPECT_EQ(*foundation::writeJson(renderModelServiceErrorEvidence(rejectedSearch(given))), expected);
  }
}

}  // namespace
}  // namespace wayfern
