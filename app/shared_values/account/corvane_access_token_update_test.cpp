#include "app/shared_values/account/corvane_access_token_update.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Update = CorvaneAccessTokenUpdate;

TEST(CorvaneAccessTokenUpdate, BelongsToTheEpochOfEitherCase) {
  const std::pair<Update, std::uint64_t> cases[] = {
      {Update::established(CorvaneAccessToken{"token-of-epoch-three", CorvaneCredentialEpoch{3}}), 3},
      {Update::cleared(CorvaneCredentialEpoch{4}, std::nullopt), 4},
      {Update::cleared(CorvaneCredentialEpoch{5}, CorvaneCredentialInvalidationReason::deviceLimitReached), 5},
  };
  for (const auto& [update, epoch] : cases) {
    EXPECT_EQ(update.epoch(), CorvaneCredentialEpoch{epoch}) << update.code();
  }
}

TEST(CorvaneAccessTokenUpdate, ASignOutDiffersFromAnInvalidationOfTheSameEpoch) {
  EXPECT_NE(Update::cleared(CorvaneCredentialEpoch{2}, std::nullopt),
            Update::cleared(CorvaneCredentialEpoch{2}, CorvaneCredentialInvalidationReason::loggedOut));
  EXPECT_NE(Update::established(CorvaneAccessToken{"same-token-text", CorvaneCredentialEpoch{1}}),
            Update::established(CorvaneAccessToken{"same-token-text", CorvaneCredentialEpoch{2}}));
}

}  // namespace
}  // namespace wayfern
