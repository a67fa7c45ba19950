#include <gtest/gtest.h>

#include "app/feedback_telemetry/updates/update_version_comparison.hpp"

namespace wayfern {
namespace {

TEST(UpdateVersionComparison, OrdersNumbersAsNumbersAndIgnoresTrailingZeros) {
  struct Row {
    const char* a;
    const char* b;
    VersionOrder order;
  } rows[] = {
      {"2.10", "2.9", VersionOrder::descending},
      {"2.0", "2", VersionOrder::same},
      {"2.0.1", "2.0", VersionOrder::descending},
      {"007", "7", VersionOrder::same},
      {"1.2.3", "1.2.4", VersionOrder::ascending},
      {"100", "99", VersionOrder::descending},
      {"1.0a", "1.0b", VersionOrder::ascending},
      {"15.3.0", "15.3", VersionOrder::same},
      {"12345678901234567890", "9", VersionOrder::descending},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(compareVersions(row.a, row.b), row.order) << row.a << " vs " << row.b;
    const VersionOrder reversed = row.order == VersionOrder::same        ? VersionOrder::same
                                  : row.order == VersionOrder::ascending ? VersionOrder::descending
                                                                         : VersionOrder::ascending;
    EXPECT_EQ(compareVersions(row.b, row.a), reversed) << row.b << " vs " << row.a;
  }
}

}  // namespace
}  // namespace wayfern
