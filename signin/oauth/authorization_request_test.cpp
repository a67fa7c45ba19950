#include "signin/oauth/authorization_request.hpp"

#include <gtest/gtest.h>

#include "signin/oauth/callback_parameters.hpp"
#include "foundation/text/form_urlencoded.hpp"
#include "signin/oauth/pkce_codes.hpp"

namespace vaded_login::oauth {
namespace {

constexpr std::string_view kScope = "openid profile email offline_access api.connectors.read api.connectors.invoke";

bool isBase64URLText(const std::string& text) {
  return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
}

TEST(PkceCodesTest, LengthsAlphabetAndS256Challenge) {
  const PkceCodes codes = generate_pkce();
  const std::string state = generate_state();
  EXPECT_EQ(codes.code_verifier.size(), 86u);
  EXPECT_EQ(codes.code_challenge.size(), 43u);
  EXPECT_EQ(state.size(), 43u);
  EXPECT_TRUE(isBase64URLText(codes.code_verifier) && isBase64URLText(codes.code_challenge) && isBase64URLText(state));
  EXPECT_EQ(codes.code_challenge, pkce_challenge_for(codes.code_verifier));
  EXPECT_NE(generate_state(), state);
  // RFC 7636 Appendix B.
  EXPECT_EQ(pkce_challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(AuthorizationURLTest, StandardThenExtraParametersInOrder) {
  const PkceCodes pkce{"verifier", "challenge"};
  const auto url = build_authorization_url({.authorization_endpoint = "https://auth.example.test/oauth/authorize",
                                            .client_id = "client 1",
                                            .redirect_uri = "http://localhost:1455/auth/callback",
                                            .pkce = pkce,
                                            .state = "st",
                                            .extra_params = {{"id_token_add_organizations", "true"},
                                                             {"allowed_workspace_id", "a,b"}},
                                            .scope = kScope});
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(*url,
            "https://auth.example.test/oauth/authorize?response_type=code&client_id=client+1"
            "&redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback&code_challenge=challenge"
            "&code_challenge_method=S256&state=st"
            "&scope=openid+profile+email+offline_access+api.connectors.read+api.connectors.invoke"
            "&id_token_add_organizations=true&allowed_workspace_id=a%2Cb");
}

TEST(AuthorizationURLTest, ExistingQueryAndFragmentStayAndBadEndpointFails) {
  const PkceCodes pkce{"v", "c"};
  const auto url = build_authorization_url({.authorization_endpoint = "https://a.test//oauth/authorize?x=1#frag",
                                            .client_id = "c",
                                            .redirect_uri = "r",
                                            .pkce = pkce,
                                            .state = "s",
                                            .extra_params = {{"allowed_workspace_id", ""}}});
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(*url,
            "https://a.test//oauth/authorize?x=1&response_type=code&client_id=c&redirect_uri=r&code_challenge=c"
            "&code_challenge_method=S256&state=s&allowed_workspace_id=#frag");
  EXPECT_FALSE(build_authorization_url({.authorization_endpoint = "not a url", .client_id = "c", .redirect_uri = "r",
                                        .pkce = pkce, .state = "s"})
                   .has_value());
}

TEST(CallbackParametersTest, VerdictsInTheirOrder) {
  using V = CallbackValidation;
  struct Case {
    std::string_view query;
    V expected;
  };
  const std::vector<Case> cases = {
      {"code=abc&state=good", {V::Code{"abc"}}},
      {"code=abc&state=bad", {V::StateMismatch{}}},
      {"code=abc", {V::StateMismatch{}}},
      {"error=access_denied", {V::StateMismatch{}}},
      {"error=access_denied&state=good&code=abc", {V::ProviderError{"access_denied", std::nullopt}}},
      {"error=&state=good&error_description=why+not", {V::ProviderError{"", "why not"}}},
      {"state=good&code=", {V::MissingCode{}}},
      {"state=bad&state=good&code=x", {V::Code{"x"}}},
      {"state=go+od&code=x", {V::StateMismatch{}}},
      {"state=%67ood&code=%zz", {V::Code{"%zz"}}},
  };
  for (const Case& test : cases) {
    const CallbackParameters parameters = CallbackParameters::from_query(test.query);
    EXPECT_EQ(parameters.validate("good"), test.expected) << test.query;
  }
}

TEST(FormURLEncodedTest, EncodingsAndDecoding) {
  EXPECT_EQ(foundation::text::formUrlencode("a b*-._~/:\xC3\xA9"), "a+b*-._%7E%2F%3A%C3%A9");
  EXPECT_EQ(foundation::text::percentEncodeUnreserved("a b+/~-"), "a%20b%2B%2F~-");
  const auto pairs = foundation::text::formUrldecode("&&a=1&b&c=x=y&%C3%A9=%FF");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1], (foundation::text::FormPair{"b", ""}));
  EXPECT_EQ(pairs[2], (foundation::text::FormPair{"c", "x=y"}));
  EXPECT_EQ(pairs[3], (foundation::text::FormPair{"\xC3\xA9", "\xEF\xBF\xBD"}));
}

}  // namespace
}  // namespace vaded_login::oauth
