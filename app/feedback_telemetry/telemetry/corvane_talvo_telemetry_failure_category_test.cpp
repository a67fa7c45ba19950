#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

using Category = CorvaneTalvoTelemetryFailureCategory;

TEST(CorvaneTalvoTelemetryFailureCategory, RawValuesReadBackExactlyAndNothingElseDoes) {
  for (int index = 0; index <= static_cast<int>(Category::unknown); ++index) {
    const auto category = static_cast<Category>(index);
    EXPECT_EQ(telemetryFailureCategoryFromRawValue(telemetryFailureCategoryValue(category)), category);
  }
  EXPECT_EQ(telemetryFailureCategoryValue(Category::browserConnection), "browser_connection");
  EXPECT_EQ(telemetryFailureCategoryValue(Category::targetChanged), "target_changed");
  EXPECT_EQ(telemetryFailureCategoryFromRawValue("Timeout"), std::nullopt);
  EXPECT_EQ(telemetryFailureCategoryFromRawValue("timeout "), std::nullopt);
}

TEST(ClassifyTelemetryFailure, TakesAnExactRawValueFirstThenTheFirstKeywordRow) {
  struct Case {
    std::string text;
    Category expected;
  };
  const Case cases[] = {
      // Timed and out as separate words do not make "timeout"; "auth" of row 4 is found.
      {"The request timed out while authenticating", Category::authentication},
      {"The request timeout while authenticating", Category::timeout},
      {"unknown", Category::unknown},
      {"unknown failure", Category::resultUnknown},
      {"RESULT_UNKNOWN", Category::resultUnknown},
      {"Browser_Connection", Category::browserConnection},
      {"The user cancelled the operation after a network timeout", Category::cancelled},
      {"thread settings conflict", Category::runtime},
      {"", Category::unknown},
      {"rate limit reached", Category::unknown},
      {"RateLimitExceeded", Category::quota},
      {"file not found", Category::unknown},
      {"fileNotFound", Category::unavailable},
      {"Wayfern.VadedProtocolFailure.invalidJSON", Category::protocol},
      {"operation INTERRUPTED", Category::cancelled},
      {"Ü-Bahn NETWORK down", Category::network},
      {"modelAccessDenied", Category::permission},
      {"surfaceChanged", Category::targetChanged},
      {"relaySynchronizationFailed", Category::relay},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyTelemetryFailure(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace wayfern
