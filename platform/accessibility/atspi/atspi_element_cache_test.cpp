#include "platform/accessibility/atspi/atspi_element_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

AccessibilityElement cell(int row) { return {42, ":1.7", "/org/a11y/atspi/accessible/" + std::to_string(row)}; }

TEST(AtspiElementCache, AnEntryMetSinceTheLastTurnOutlivesTheNextAndTheOthersAreForgotten) {
  AtspiElementCache<int> cache(4);
  for (int row = 1; row <= 4; ++row) cache.put(cell(row), row);
  cache.put(cell(5), 5);  // the limit: 1-4 become the older half
  EXPECT_EQ(cache.find(cell(1)), 1) << "an older entry still answers";
  EXPECT_TRUE(cache.contains(cell(2)));
  cache.put(cell(6), 6);  // the new half is full: 5, 1, 2, 6
  cache.put(cell(7), 7);  // turns: 3 and 4, met in neither half since, are forgotten

  EXPECT_EQ(cache.find(cell(3)), std::nullopt);
  EXPECT_EQ(cache.find(cell(4)), std::nullopt);
  for (const int row : {1, 2, 5, 6, 7}) EXPECT_EQ(cache.find(cell(row)), row) << row;
  EXPECT_LE(cache.size(), 8U) << "never more than twice its limit";
}

TEST(AtspiElementCache, APutReplacesTheEntryInEitherHalf) {
  AtspiElementCache<int> cache(2);
  cache.put(cell(1), 1);
  cache.put(cell(2), 2);
  cache.put(cell(3), 3);  // 1 and 2 in the older half
  cache.put(cell(1), 10);
  cache.put(cell(3), 30);
  EXPECT_EQ(cache.find(cell(1)), 10);
  EXPECT_EQ(cache.find(cell(3)), 30);
  EXPECT_EQ(cache.size(), 3U) << "no element held twice";
}

}  // namespace
}  // namespace platform
