#include "app/account/account_client/api/macos_corvane_model_service_request_authorizer.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(MacOSCorvaneModelServiceRequestAuthorizer, HeadersFollowTheAuthentication) {
  const MacOSCorvaneModelServiceRequestAuthorizer jwt(CorvaneModelServiceAuthentication::jwt("corvane-talvo"));
  const MacOSCorvaneModelServiceRequestAuthorizer legacy(CorvaneModelServiceAuthentication::legacyHeaders());
  struct AuthorizerCase {
    const MacOSCorvaneModelServiceRequestAuthorizer* authorizer;
    bool withAPIKey;
    std::string token;
    ModelServiceRequestHeaders expected;
  };
  const AuthorizerCase cases[] = {
      {&jwt, false, "abc", {{"Accept", "*/*"}, {"X-JWT-TOKEN", "Bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&jwt, true, "Bearer abc", {{"Accept", "*/*"}, {"X-JWT-TOKEN", "Bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&jwt, false, "bearer abc",
       {{"Accept", "*/*"}, {"X-JWT-TOKEN", "Bearer bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&legacy, false, "Bearer abc", {{"Accept", "*/*"}, {"Authorization", "Bearer abc"}}},
      {&legacy, true, "Bearer abc", {{"Accept", "*/*"}, {"x-api-key", "Bearer abc"}}},
  };
  for (const auto& c : cases) {
    ModelServiceRequestHeaders headers{{"Accept", "*/*"}};
    if (c.withAPIKey) {
      c.authorizer->authorizeWithAPIKey(headers, c.token);
    } else {
      c.authorizer->authorize(headers, c.token);
    }
    EXPECT_EQ(headers, c.expected) << c.token;
  }
}

TEST(MacOSCorvaneModelServiceRequestAuthorizer, SettingAHeaderReplacesEarlierValuesOfThatField) {
  const MacOSCorvaneModelServiceRequestAuthorizer legacy(CorvaneModelServiceAuthentication::legacyHeaders());
  ModelServiceRequestHeaders headers{{"authorization", "old"}, {"Content-Type", "application/json"},
                                     {"AUTHORIZATION", "older"}};
  legacy.authorize(headers, "new-token");
  EXPECT_EQ(headers, (ModelServiceRequestHeaders{{"Content-Type", "application/json"}, {"Authorization", "Bearer new-token"}}));
}

}  // namespace
}  // namespace wayfern
