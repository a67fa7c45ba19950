#include "signin/login_server/callback_handling.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "signin/login_server/success_url.hpp"
#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::server {
namespace {

std::string tokenWithClaims(const foundation::JsonObject& authClaims) {
  const foundation::Json payload(foundation::JsonObject{{std::string(auth_claims_key()), authClaims}});
  return "eyJhbGciOiJub25lIn0." + foundation::base64URLEncode(*foundation::writeJson(payload)) + ".sig";
}

TEST(RouteRequestTargetTest, PathsOnlyDecideTheRoute) {
  using Route = RoutedRequest::Route;
  EXPECT_EQ(route_request_target("/auth/callback?code=1").route, Route::Callback);
  EXPECT_EQ(route_request_target("/success").route, Route::Success);
  EXPECT_EQ(route_request_target("/a/../cancel").route, Route::Cancel);
  EXPECT_EQ(route_request_target("/favicon.ico").route, Route::NotFound);
  EXPECT_EQ(route_request_target("").route, Route::NotFound);
  EXPECT_EQ(route_request_target("http://evil.test/cancel").route, Route::NotFound);
  EXPECT_EQ(route_request_target("/a b").route, Route::BadRequest);
  EXPECT_EQ(route_request_target("/auth/callback?code=1").query, "code=1");
}

TEST(WorkspaceRestrictionTest, ListsAndClaims) {
  using Ids = std::optional<std::vector<std::string>>;
  const std::string token = tokenWithClaims({{"vodidud_account_id", "ws-2"}});
  EXPECT_TRUE(ensure_workspace_allowed(std::nullopt, "not a token").has_value());
  EXPECT_TRUE(ensure_workspace_allowed(Ids({"ws-1", "ws-2"}), token).has_value());
  EXPECT_EQ(ensure_workspace_allowed(Ids({"ws-1", "WS-2"}), token).error(), "Login is restricted to workspace id(s) ws-1, WS-2.");
  EXPECT_EQ(ensure_workspace_allowed(Ids(std::vector<std::string>{}), token).error(), "Login is restricted to workspace id(s) .");
  EXPECT_EQ(ensure_workspace_allowed(Ids({"", "ws-1"}), token).error(), "Login is restricted to workspace id(s) , ws-1.");
  EXPECT_EQ(ensure_workspace_allowed(Ids({"ws-1"}), tokenWithClaims({{"vodidud_account_id", 7}})).error(),
            "Login is restricted to a specific workspace, but the token did not include an vodidud_account_id claim.");
}

TEST(CallbackErrorMessageTest, EntitlementDescriptionOrCode) {
  EXPECT_EQ(oauth_callback_error_message("access_denied", "x Missing_Vaded_Entitlement y"),
            "Vaded is not enabled for your workspace. Contact your workspace administrator to request access to Vaded.");
  EXPECT_EQ(oauth_callback_error_message("ACCESS_DENIED", "missing_vaded_entitlement"),
            "Sign-in failed: missing_vaded_entitlement");
  EXPECT_EQ(oauth_callback_error_message("server_error", " \t"), "Sign-in failed: server_error");
  EXPECT_EQ(oauth_callback_error_message("", std::nullopt), "Sign-in failed: ");
}

TEST(SuccessURLTest, LocalPageWithoutTokensOrHostedPage) {
  const std::string idToken = tokenWithClaims({{"organization_id", "org 1/+"}, {"project_id", "p~-1"}, {"is_org_owner", true}});
  const std::string accessToken = tokenWithClaims({{"vodidud_plan_type", "plus"}});
  const HostedLoginRedirect hosted{"https://host.test/back?old=1#frag", true};
  EXPECT_EQ(success_page::compose_success_url(1455, default_issuer(), "st", idToken, accessToken, true, hosted),
            (success_page::SuccessURL{false,
                                      "http://localhost:1455/success?state=st&needs_setup=true&org_id=org%201%2F%2B"
                                      "&project_id=p~-1&plan_type=plus&platform_url=" +
                                          foundation::text::percentEncodeUnreserved(platform_origin()) +
                                          "&vaded_streamlined_login=true"}));
  const std::string setUp = tokenWithClaims({{"completed_platform_onboarding", true}, {"is_org_owner", true}});
  EXPECT_EQ(success_page::compose_success_url(1457, "https://other.test", "st", setUp, "x", false, hosted),
            (success_page::SuccessURL{true, "https://host.test/back?source=login&app_brand=vodidud#frag"}));
  const auto local = success_page::compose_success_url(1457, std::string(default_issuer()) + "/", "st", "two.parts", "x", false,
                                                       std::nullopt);
  EXPECT_FALSE(local.hosted);
  EXPECT_NE(local.url.find("needs_setup=false&org_id=&project_id=&plan_type=&platform_url=" +
                           foundation::text::percentEncodeUnreserved(alternative_platform_origin())),
            std::string::npos);
}

}  // namespace
}  // namespace vaded_login::server
