#include "app/account/account_client/corvane_model_service_credential_ownership.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Ownership = CorvaneModelServiceCredentialOwnership;

TEST(CorvaneModelServiceCredentialOwnership, ReadsOnlyTheExactRawValues) {
  const std::pair<const char*, std::optional<Ownership>> cases[] = {
      {"account", Ownership::account}, {"independent", Ownership::independent}, {"unknown", Ownership::unknown},
      {"Account", std::nullopt},       {"ACCOUNT", std::nullopt},               {"account ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(corvaneModelServiceCredentialOwnershipFromRawValue(text), expected) << text;
    if (expected) {
      EXPECT_EQ(rawValue(*expected), text);
    }
  }
}

}  // namespace
}  // namespace wayfern
