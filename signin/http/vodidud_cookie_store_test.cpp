#include "signin/http/vodidud_cookie_store.hpp"

#include <gtest/gtest.h>

#include "signin/http/await_result.hpp"
#include "signin/http/http_client_builder.hpp"
#include "signin/http/vodidud_hosts.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace vaded_http_client {
namespace {

const std::string web(vodidud_primary_host());
const std::string chat(vodidud_second_host());
const std::string staging(vodidud_staging_host());

TEST(VodiDudCookieStore, NamesAndHosts) {
  for (const char* name : {"__cf_bm", "_cfuvid", "cf_clearance", "cf_chl_", "cf_chl_rc_m", "__cfwaitingroom"}) {
    EXPECT_TRUE(is_allowed_cloudflare_cookie_name(name)) << name;
  }
  for (const char* name : {"session", "__CF_BM", "cf_chl", ""}) EXPECT_FALSE(is_allowed_cloudflare_cookie_name(name)) << name;
  for (const std::string& host : {web, "auth." + web, chat, staging, "x." + staging}) {
    EXPECT_TRUE(is_allowed_vodidud_host(host)) << host;
  }
  for (const std::string& host : {"a." + chat, "evil" + web, web + ".evil.example", std::string("example.com")}) {
    EXPECT_FALSE(is_allowed_vodidud_host(host)) << host;
  }
}

TEST(VodiDudCookieStore, StoresOnlyAllowedCookiesFromAllowedHosts) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> set_cookies;
    std::optional<std::string> header;  // for the primary host's "/api" afterwards
  };
  const Case cases[] = {
      {"allowed cookie", "https://" + web + "/", {"__cf_bm=abc; Path=/; Secure"}, "__cf_bm=abc"},
      {"two in jar order", "https://" + web + "/", {"__cf_bm=1; Path=/", "_cfuvid=2; Path=/"}, "__cf_bm=1; _cfuvid=2"},
      {"plain http", "http://" + web + "/", {"__cf_bm=abc; Path=/"}, std::nullopt},
      {"second host's subdomain", "https://a." + chat + "/", {"__cf_bm=abc; Path=/"}, std::nullopt},
      {"other names dropped", "https://" + web + "/", {"session=1", "__CF_BM=2", "cf_chl=3", "novalue"}, std::nullopt},
      {"spaces around the name", "https://" + web + "/", {"  __cflb =x; Path=/"}, "__cflb=x"},
      {"control byte", "https://" + web + "/", {"__cf_bm=a\x01" "b; Path=/"}, std::nullopt},
      {"expired removes", "https://" + web + "/", {"__cf_bm=1; Path=/", "__cf_bm=1; Path=/; Max-Age=0"}, std::nullopt},
      {"foreign domain refused", "https://" + web + "/", {"__cf_bm=1; Domain=example.com"}, std::nullopt},
  };
  for (const Case& c : cases) {
    VodiDudCloudflareCookieStore store;
    store.store_response_cookies(c.set_cookies, c.url);
    EXPECT_EQ(store.cookie_header_for("https://" + web + "/api"), c.header) << c.name;
  }
  VodiDudCloudflareCookieStore store;
  store.store_response_cookies({"__cf_bm=abc; Domain=" + web + "; Path=/"}, "https://" + web + "/");
  EXPECT_EQ(store.cookie_header_for("https://auth." + web + "/x"), "__cf_bm=abc");
  EXPECT_EQ(store.cookie_header_for("http://" + web + "/x"), std::nullopt);
  EXPECT_EQ(store.cookie_header_for("https://example.com/x"), std::nullopt);
}

TEST(VodiDudCookieStore, ClientsCarryTheSharedStoresCookies) {
  stand_ins::LoopbackHttpsServer server(stand_ins::testServerIdentity(), [](const stand_ins::StandInRequest& request) {
    if (request.target == "/set") return stand_ins::StandInResponse{.status = 200, .headers = {{"Set-Cookie", "__cfruid=r1; Path=/; Secure"}, {"Set-Cookie", "tracking=t"}}};
    return stand_ins::StandInResponse{.status = 200, .body = request.header("cookie").value_or("none")};
  });
  ::setenv("CORVANE_TALVO_TEST_CONNECT_TO", (web + ":443:127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  const auto environment = platform::Environment::of({{"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()}});
  const HttpClient first = build_with_custom_ca_fallback({.vodidud_cookies = true}, true, environment);
  const HttpClient second = build_with_custom_ca_fallback({.vodidud_cookies = true}, true, environment);
  const HttpClient without = build_with_custom_ca_fallback({}, true, environment);
  ::unsetenv("CORVANE_TALVO_TEST_CONNECT_TO");
  ASSERT_TRUE(await_result(first.request("GET", "https://" + web + "/set").send()).has_value());
  EXPECT_EQ(await_result(second.request("GET", "https://" + web + "/echo").send())->body, "__cfruid=r1");
  EXPECT_EQ(await_result(without.request("GET", "https://" + web + "/echo").send())->body, "none");
}

}  // namespace
}  // namespace vaded_http_client
