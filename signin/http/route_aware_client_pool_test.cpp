#include "signin/http/route_aware_client_pool.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/pac_evaluation.hpp"
#include "signin/http/route_aware_redirect.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace vaded_http_client {
namespace {

using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

// Settings that send every URL direct, except hosts named "via-N", which get proxy N.
class RoutePerHostSettings final : public SystemProxySettingsSource {
 public:
  std::optional<std::vector<SystemProxyEntry>> proxies_for_url(const std::string& url) override {
    const auto at = url.find("via-");
    if (at == std::string::npos) return std::vector<SystemProxyEntry>{};
    return std::vector<SystemProxyEntry>{{SystemProxyEntry::Type::Http, "proxy-" + url.substr(at + 4, 2), 3128}};
  }
};

class RouteAwareClientPoolTest : public ::testing::Test {
 protected:
  RouteAwareClientPool pool(bool follow_redirects = true) const {
    const HttpClientFactory factory{
        true, std::make_shared<SystemProxyResolver>(std::make_shared<RoutePerHostSettings>(),
                                                    std::make_shared<RelayPacEvaluator>(), clock),
        platform::Environment::of({{"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()}})};
    return RouteAwareClientPool::with_builder(
        factory, RouteClass::Api,
        {.follow_redirects = follow_redirects, .vodidud_cookies = true, .disable_request_logging = true});
  }
  std::string first(const std::string& path) const { return "https://localhost:" + std::to_string(first_.port()) + path; }
  std::string second(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(second_.port()) + path; }

  static StandInResponse answer(const StandInRequest& request, const std::string& other_origin) {
    const std::string& target = request.target;
    if (target.starts_with("/hop/")) {
      const int remaining = std::stoi(target.substr(5));
      if (remaining > 0) return {.status = 302, .headers = {{"Location", "/hop/" + std::to_string(remaining - 1)}}};
      return {.status = 200, .body = "arrived"};
    }
    if (target.starts_with("/to-other")) return {.status = 302, .headers = {{"Location", other_origin + "/landing"}}};
    if (target.starts_with("/same")) return {.status = 307, .headers = {{"Location", "/landing"}}};
    if (target == "/to-ftp") return {.status = 302, .headers = {{"Location", "ftp://files.example/x"}}};
    if (target == "/see-other") return {.status = 303, .headers = {{"Location", "/landing"}}};
    if (target == "/temporary") return {.status = 307, .headers = {{"Location", "/landing"}}};
    if (target == "/multiple") return {.status = 300, .headers = {{"Location", "/landing"}}};
    return {.status = 200, .body = request.method + " " + request.body};
  }

  foundation::VirtualClock clock;
  LoopbackHttpsServer second_{stand_ins::testServerIdentity(), [](const StandInRequest& r) { return answer(r, ""); }};
  LoopbackHttpsServer first_{stand_ins::testServerIdentity(), [this](const StandInRequest& r) {
                               return answer(r, "https://127.0.0.1:" + std::to_string(second_.port()));
                             }};
};

TEST_F(RouteAwareClientPoolTest, FollowsTenRedirectsAndRefusesTheEleventhOrAnotherScheme) {
  const auto ten = await_result(pool().request("GET", first("/hop/10")).send());
  ASSERT_TRUE(ten.has_value()) << ten.error().text();
  EXPECT_EQ(ten->body, "arrived");
  const auto eleven = await_result(pool().request("GET", first("/hop/11")).send());
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().text(), "too many redirects");
  const auto ftp = await_result(pool().request("GET", first("/to-ftp")).send());
  ASSERT_FALSE(ftp.has_value());
  EXPECT_EQ(ftp.error().text(), "redirect target uses unsupported URL scheme: ftp");
  const auto multiple = await_result(pool().request("GET", first("/multiple")).send());
  ASSERT_TRUE(multiple.has_value());
  EXPECT_EQ(multiple->status, 300);
}

TEST_F(RouteAwareClientPoolTest, APoolThatFollowsNoRedirectsAnswersWithTheRedirect) {
  // As token requests go: a redirect elsewhere is an answer, never a second request.
  const auto answered = await_result(pool(false).request("POST", first("/to-other")).body("code=secret").send());
  ASSERT_TRUE(answered.has_value()) << answered.error().text();
  EXPECT_EQ(answered->status, 302);
  EXPECT_EQ(second_.requests().size(), 0u);
}

TEST_F(RouteAwareClientPoolTest, CredentialsAndProviderHeadersNeverCrossAnOrigin) {
  HeaderMap provided;
  provided.set("Authorization", "Bearer secret");
  provided.set("X-Api-Key", "key-from-a-header-credential");
  const auto crossed = await_result(pool()
                                        .request("GET", first("/to-other?q=1#f"))
                                        .authentication_headers(provided)
                                        .header("Cookie", "a=b")
                                        .header("X-Trace", "kept")
                                        .send());
  ASSERT_TRUE(crossed.has_value()) << crossed.error().text();
  const StandInRequest landed = second_.requests().back();
  EXPECT_EQ(landed.header("authorization"), std::nullopt);
  EXPECT_EQ(landed.header("x-api-key"), std::nullopt);
  EXPECT_EQ(landed.header("cookie"), std::nullopt);
  EXPECT_EQ(landed.header("x-trace"), "kept");
  EXPECT_EQ(landed.header("referer"), first("/"));

  const auto same = await_result(pool().request("POST", first("/same?q=1")).authentication_headers(provided).body("b").send());
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->body, "POST b");
  const StandInRequest followed = first_.requests().back();
  EXPECT_EQ(followed.header("x-api-key"), "key-from-a-header-credential");
  EXPECT_EQ(followed.header("referer"), first("/same?q=1"));
}

TEST_F(RouteAwareClientPoolTest, RedirectMethodsFollowTheirStatus) {
  const auto see_other = await_result(
      pool().request("POST", first("/see-other")).header("Content-Type", "text/plain").body("data").send());
  ASSERT_TRUE(see_other.has_value());
  EXPECT_EQ(see_other->body, "GET ");
  EXPECT_EQ(first_.requests().back().header("content-type"), std::nullopt);
  const auto temporary = await_result(pool().request("PUT", first("/temporary")).body("data").send());
  ASSERT_TRUE(temporary.has_value());
  EXPECT_EQ(temporary->body, "PUT data");
}

TEST_F(RouteAwareClientPoolTest, BuilderFailuresSurfaceAtSend) {
  const auto bad_name = await_result(pool().request("GET", first("/x")).header("bad name", "v").send());
  ASSERT_FALSE(bad_name.has_value());
  EXPECT_TRUE(bad_name.error().text().starts_with("failed to build route-aware request: "));
  EXPECT_EQ(bad_name.error().debug_text(), R"(Build("invalid HTTP header name \"bad name\""))");
  const auto bad_url = await_result(pool().request("GET", "/relative").send());
  ASSERT_FALSE(bad_url.has_value());
  EXPECT_EQ(bad_url.error().kind, RouteAwareRequestError::Case::Request);
  EXPECT_TRUE(first_.requests().empty());
}

TEST_F(RouteAwareClientPoolTest, KeepsEveryRoutesClientForThePoolsLife) {
  const RouteAwareClientPool shared = pool();
  for (int index = 10; index < 30; ++index) {
    const auto choice = await_result(shared.client_for_url_with_resolver("https://via-" + std::to_string(index) + ".example/"));
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->route.proxy_url, "http://proxy-" + std::to_string(index) + ":3128");
  }
  EXPECT_EQ(shared.cached_client_count(), 20u);
  const auto again = await_result(shared.client_for_url_with_resolver("https://via-10.example/other"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(shared.cached_client_count(), 20u);
}

TEST_F(RouteAwareClientPoolTest, WithThePolicyOffTheTransportFindsItsOwnWay) {
  const HttpClientFactory off{false, {}, platform::Environment::of({})};
  const auto pool = RouteAwareClientPool::with_builder(off, RouteClass::Api, {.follow_redirects = true});
  const auto choice = await_result(pool.client_for_url_with_resolver("https://via-10.example/"));
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->route, OutboundProxyRoute::transport_default());
}

TEST(RouteAwareRedirect, OriginsAndReferers) {
  EXPECT_TRUE(same_origin("https://a.example/x", "https://a.example:443/y"));
  EXPECT_FALSE(same_origin("http://a.example/", "https://a.example/"));
  EXPECT_FALSE(same_origin("https://a.example/", "https://b.example/"));
  struct Case {
    const char* previous;
    const char* next;
    std::optional<std::string> referer;
  };
  const Case cases[] = {
      {"https://user:pw@a.example/x?y#z", "https://a.example/other", "https://a.example/x?y"},
      {"https://user:pw@a.example/x?y#z", "https://b.example/", "https://a.example/"},
      {"https://a.example/x", "http://a.example/x", std::nullopt},
      {"http://a.example:8080/x", "https://a.example/x", "http://a.example:8080/"},
  };
  for (const Case& c : cases) {
    HeaderMap headers;
    headers.set("Referer", "earlier");
    insert_referer(headers, c.previous, c.next);
    EXPECT_EQ(headers.first("referer"), c.referer) << c.previous << " -> " << c.next;
  }
}

}  // namespace
}  // namespace vaded_http_client
