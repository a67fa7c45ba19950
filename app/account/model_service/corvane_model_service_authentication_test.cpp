#include "app/account/model_service/corvane_model_service_authentication.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(CorvaneModelServiceAuthentication, HeadersPerScheme) {
  const auto jwt = CorvaneModelServiceAuthentication::jwt("corvane-talvo");
  const auto legacy = CorvaneModelServiceAuthentication::legacyHeaders();
  struct Row {
    const CorvaneModelServiceAuthentication* authentication;
    const char* token;
    Headers expected;
  };
  const Row rows[] = {
      {&jwt, "abc", {{"X-JWT-TOKEN", "Bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&jwt, "Bearer abc", {{"X-JWT-TOKEN", "Bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&jwt, "Bearer Bearer abc", {{"X-JWT-TOKEN", "Bearer Bearer abc"}, {"X-Service-Name", "corvane-talvo"}}},
      {&legacy, "bearer abc", {{"Authorization", "Bearer bearer abc"}}},
      {&legacy, "", {{"Authorization", "Bearer "}}},
  };
  for (const auto& row : rows) EXPECT_EQ(row.authentication->headers(row.token), row.expected) << row.token;
}

TEST(CorvaneModelServiceAuthentication, EqualityCoversTheServiceName) {
  EXPECT_EQ(CorvaneModelServiceAuthentication::jwt("a"), CorvaneModelServiceAuthentication::jwt("a"));
  EXPECT_NE(CorvaneModelServiceAuthentication::jwt("a"), CorvaneModelServiceAuthentication::jwt("b"));
  EXPECT_NE(CorvaneModelServiceAuthentication::jwt("a"), CorvaneModelServiceAuthentication::legacyHeaders());
}

}  // namespace
}  // namespace wayfern
