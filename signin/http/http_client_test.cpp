#include "signin/http/http_client.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/http_client_builder.hpp"
#include "signin/http/log_event.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace vaded_http_client {
namespace {

using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

// Answers /hop/N with a redirect to /hop/N-1 and /hop/0 with 200: a chain of N redirects.
StandInResponse redirect_chain(const StandInRequest& request) {
  if (request.target.starts_with("/hop/")) {
    const int remaining = std::stoi(request.target.substr(5));
    if (remaining > 0) return {.status = 302, .headers = {{"Location", "/hop/" + std::to_string(remaining - 1)}}};
    return {.status = 200, .body = "arrived"};
  }
  if (request.target == "/echo") return {.status = 200, .body = request.method + " " + request.body};
  return {.status = 404};
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClient client(HttpClientBuilder builder) {
    const bool disable_request_logging = builder.disable_request_logging;
    auto built = build_transport_client_with_env(
        base_transport_builder(std::move(builder)),
        platform::Environment::of({{"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()}}));
    EXPECT_TRUE(built.has_value());
    return HttpClient(*built, disable_request_logging);
  }
  std::string url(const std::string& path) const { return "https://localhost:" + std::to_string(server.port()) + path; }

  LoopbackHttpsServer server{stand_ins::testServerIdentity(), &redirect_chain};
};

TEST_F(HttpClientTest, FollowsTenRedirectsAndFailsOnTheEleventh) {
  const HttpClient following = client({});
  const auto ten = await_result(following.request("GET", url("/hop/10")).send());
  ASSERT_TRUE(ten.has_value()) << ten.error().text();
  EXPECT_EQ(ten->body, "arrived");
  const auto eleven = await_result(following.request("GET", url("/hop/11")).send());
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().kind, TransportError::Kind::redirect);
  EXPECT_EQ(eleven.error().detail, "too many redirects");
}

TEST_F(HttpClientTest, ObserverSeesRedirectsAndNoFollowingHandsThemBack) {
  auto observed = std::make_shared<std::atomic<bool>>(false);
  const HttpClient observing = client({.redirect_observed = observed});
  ASSERT_TRUE(await_result(observing.request("GET", url("/hop/0")).send()).has_value());
  EXPECT_FALSE(observed->load());
  ASSERT_TRUE(await_result(observing.request("GET", url("/hop/1")).send()).has_value());
  EXPECT_TRUE(observed->load());

  const auto unfollowed = await_result(client({.follow_redirects = false}).request("GET", url("/hop/3")).send());
  ASSERT_TRUE(unfollowed.has_value());
  EXPECT_EQ(unfollowed->status, 302);
  EXPECT_EQ(unfollowed->headers.first("location"), "/hop/2");
}

TEST_F(HttpClientTest, SendsMethodBodyAndHeaders) {
  const auto posted = await_result(
      client({}).request("POST", url("/echo")).header("Content-Type", "application/json").body("{}").send());
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(posted->body, "POST {}");
  const auto received = server.requests().back();
  EXPECT_EQ(received.header("content-type"), "application/json");
}

TEST_F(HttpClientTest, RequestLoggingFollowsTheClientsSetting) {
  std::vector<LogEvent> events;
  std::mutex mutex;
  const LogSink previous = set_log_sink([&](const LogEvent& event) {
    const std::lock_guard lock(mutex);
    if (event.target == "vaded_http_client::client") events.push_back(event);
  });
  const HttpClient logging = client({});
  const auto bad = await_result(logging.request("GET", "not a url").send());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, TransportError::Kind::builder);
  EXPECT_EQ(server.requests().size(), 0u);
  ASSERT_TRUE(await_result(logging.request("GET", url("/hop/0")).send()).has_value());
  (void)await_result(client({.disable_request_logging = true}).request("GET", url("/hop/0")).send());
  set_log_sink(previous);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, "Request failed");
  EXPECT_EQ(*events[0].field("url"), "not a url");
  EXPECT_EQ(events[1].message, "Request completed");
  EXPECT_EQ(*events[1].field("status"), "200");
}

TEST_F(HttpClientTest, HeaderWithAnInvalidNameFailsAtSend) {
  const auto sent = await_result(client({}).request("GET", url("/hop/0")).header("bad name", "x").send());
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().kind, TransportError::Kind::builder);
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(HttpClientTest, StalledPeerEndsAtTheRequestTimeout) {
  LoopbackHttpsServer stalled(stand_ins::testServerIdentity(), [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  const auto sent = await_result(client({})
                                    .request("GET", "https://localhost:" + std::to_string(stalled.port()) + "/")
                                    .timeout(std::chrono::milliseconds(300))
                                    .send());
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().kind, TransportError::Kind::timeout);
}

TEST_F(HttpClientTest, ADeadlineEndsAStalledExchange) {
  LoopbackHttpsServer stalled(stand_ins::testServerIdentity(), [](const StandInRequest&) { return StandInResponse{.stall = true}; });
  foundation::SystemClock clock;
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = await_result(foundation::withDeadline(
      clock, clock.now() + std::chrono::milliseconds(200),
      client({}).request("GET", "https://localhost:" + std::to_string(stalled.port()) + "/").send()));
  EXPECT_FALSE(outcome.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace vaded_http_client
