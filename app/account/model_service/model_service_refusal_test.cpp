#include "app/account/model_service/model_service_refusal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using Reason = CorvaneCredentialInvalidationReason;

CorvaneMeterProxyErrorEvidence credentialRefusal(std::optional<std::string> responseCode, std::optional<std::string> message,
                                                 std::optional<std::string> rawMessage = std::nullopt) {
  CorvaneMeterProxyErrorEvidence evidence;
  evidence.statusCode = 401;
  evidence.responseCode = std::move(responseCode);
  evidence.message = std::move(message);
  evidence.rawMessage = std::move(rawMessage);
  evidence.meaning = CorvaneMeterProxyErrorMeaning::corvaneBusiness(CorvaneBusinessErrorCategory::credentialInvalid);
  return evidence;
}

TEST(CredentialInvalidationReason, OnlyACredentialRefusalWithADecimalCodeAndAMessageInvalidates) {
  struct Case {
    CorvaneMeterProxyErrorEvidence evidence;
    std::optional<CorvaneCredentialInvalidation> expected;
  };
  auto quota = credentialRefusal("1001", "expired");
  quota.meaning = CorvaneMeterProxyErrorMeaning::Plain::quotaExhausted;
  const std::vector<Case> cases = {
      {credentialRefusal("1001", "Token expired"), CorvaneCredentialInvalidation{Reason::invalidToken, {1001, "Token expired"}}},
      {credentialRefusal("+1002", std::nullopt, "raw"), CorvaneCredentialInvalidation{Reason::tokenExpired, {1002, "raw"}}},
      {credentialRefusal("1001", "m", "raw"), CorvaneCredentialInvalidation{Reason::invalidToken, {1001, "m"}}},
      {credentialRefusal("-1001", "m"), std::nullopt},  // a code that names no invalidation
      {credentialRefusal("1001", std::nullopt), std::nullopt},
      {credentialRefusal(std::nullopt, "m"), std::nullopt},
      {credentialRefusal("", "m"), std::nullopt},
      {credentialRefusal("+-1001", "m"), std::nullopt},
      {credentialRefusal("1001 ", "m"), std::nullopt},
      {credentialRefusal("99999999999999999999", "m"), std::nullopt},
      {quota, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(credentialInvalidationReason(c.evidence), c.expected) << c.evidence.responseCode.value_or("none");
  }
}

}  // namespace
}  // namespace wayfern
