#include "app/windows/observation_model/window_identity.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace wayfern {
namespace {

TEST(WindowIdentity, EqualOnlyWhenBothNumbersAreEqual) {
  const WindowIdentity window{.windowID = 42, .processID = 1001};
  EXPECT_EQ(window, (WindowIdentity{42, 1001}));
  EXPECT_NE(window, (WindowIdentity{43, 1001}));
  EXPECT_NE(window, (WindowIdentity{42, 1002}));
}

TEST(WindowIdentity, HashingKeepsDistinctIdentitiesApart) {
  // Swapped numbers and a negative process ID must not collapse onto another identity's key.
  const WindowIdentity identities[] = {{1, 2}, {2, 1}, {1, -1}, {0xFFFFFFFF, 1}, {0, 0}, {0xFFFFFFFF, -1}};
  std::unordered_set<WindowIdentity> set(std::begin(identities), std::end(identities));
  EXPECT_EQ(set.size(), std::size(identities));
  std::unordered_set<std::size_t> hashes;
  for (const auto& identity : identities) hashes.insert(std::hash<WindowIdentity>{}(identity));
  EXPECT_EQ(hashes.size(), std::size(identities));
  EXPECT_TRUE(set.contains(WindowIdentity{1, -1}));
}

}  // namespace
}  // namespace wayfern
