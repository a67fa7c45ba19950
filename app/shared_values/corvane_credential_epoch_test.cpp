#include "app/shared_values/corvane_credential_epoch.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace wayfern {
namespace {

constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();

TEST(CorvaneCredentialEpoch, AdvancesByOneAndNeverWraps) {
  const std::pair<std::uint64_t, std::optional<CorvaneCredentialEpoch>> cases[] = {
      {0, CorvaneCredentialEpoch{1}},
      {41, CorvaneCredentialEpoch{42}},
      {kMaximum - 1, CorvaneCredentialEpoch{kMaximum}},
      {kMaximum, std::nullopt},
  };
  for (const auto& [raw, next] : cases) {
    EXPECT_EQ(CorvaneCredentialEpoch{raw}.advanced(), next) << raw;
  }
}

TEST(CorvaneCredentialEpoch, OrdersAndHashesByItsRawValue) {
  EXPECT_LT(CorvaneCredentialEpoch{1}, CorvaneCredentialEpoch{2});
  EXPECT_LT(CorvaneCredentialEpoch{0}, CorvaneCredentialEpoch{kMaximum});
  const std::unordered_set<CorvaneCredentialEpoch> epochs{{0}, {1}, {1}, {kMaximum}};
  EXPECT_EQ(epochs.size(), 3u);
  EXPECT_TRUE(epochs.contains(CorvaneCredentialEpoch{kMaximum}));
}

}  // namespace
}  // namespace wayfern
