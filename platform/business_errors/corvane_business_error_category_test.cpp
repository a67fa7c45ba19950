#include "platform/business_errors/corvane_business_error_category.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace wayfern {
namespace {

TEST(CorvaneBusinessErrorCategory, RawValuesAreDistinctCaseNamesThatReadBack) {
  std::set<std::string_view> seen;
  for (CorvaneBusinessErrorCategory category : kAllCorvaneBusinessErrorCategories) {
    EXPECT_TRUE(seen.insert(rawValue(category)).second) << rawValue(category);
    EXPECT_EQ(corvaneBusinessErrorCategoryFromRawValue(rawValue(category)), category);
  }
  EXPECT_EQ(rawValue(CorvaneBusinessErrorCategory::authenticationRequired), "authenticationRequired");
  EXPECT_EQ(rawValue(CorvaneBusinessErrorCategory::credentialInvalid), "credentialInvalid");
  EXPECT_EQ(rawValue(CorvaneBusinessErrorCategory::serviceFailure), "serviceFailure");
}

TEST(CorvaneBusinessErrorCategory, OtherTextsGiveNothing) {
  for (const char* text : {"", "CredentialInvalid", "credentialinvalid", "credentialInvalid ", "unknown", "1001"}) {
    EXPECT_FALSE(corvaneBusinessErrorCategoryFromRawValue(text).has_value()) << text;
  }
}

TEST(CorvaneBusinessErrorCategory, KnownCodesHaveTheirTableCategory) {
  using Category = CorvaneBusinessErrorCategory;
  // The ends of ranges and their neighbours catch a range typed one code too wide or too narrow.
  const std::pair<std::int64_t, std::optional<Category>> cases[] = {
      {-3, std::nullopt},
      {-2, Category::serviceFailure},
      {-1, Category::serviceFailure},
      {0, std::nullopt},
      {401, std::nullopt},
      {403, Category::permission},
      {404, Category::notFound},
      {429, Category::usageLimited},
      {500, Category::serviceFailure},
      {599, std::nullopt},
      {600, Category::invalidRequest},
      {602, std::nullopt},
      {608, Category::authenticationRequired},
      {610, Category::usageLimited},
      {699, std::nullopt},
      {700, Category::upgradeRequired},
      {704, Category::upgradeRequired},
      {705, Category::newPlanRequired},
      {707, Category::newPlanRequired},
      {708, std::nullopt},
      {750, Category::busy},
      {999, std::nullopt},
      {1000, Category::invalidRequest},
      {1001, Category::credentialInvalid},
      {1003, Category::credentialInvalid},
      {1004, Category::invalidRequest},
      {1010, Category::invalidRequest},
      {1011, Category::credentialInvalid},
      {1013, Category::credentialInvalid},
      {1014, Category::conflict},
      {1017, Category::conflict},
      {1018, Category::credentialInvalid},
      {1020, Category::updateRequired},
      {1021, std::nullopt},
      {1103, Category::providerAccess},
      {1115, Category::contentPolicy},
      {1127, Category::upgradeRequired},
      {1130, Category::upgradeRequired},
      {1143, std::nullopt},
      {1201, Category::payment},
      {1215, Category::authenticationRequired},
      {1216, Category::invalidRequest},
      {1220, Category::invalidRequest},
      {1224, Category::inputLimit},
      {1513, Category::cancelled},
      {1610, Category::regionUnavailable},
      {2009, Category::invalidRequest},
      {2010, Category::serviceFailure},
      {2019, Category::serviceFailure},
      {2020, Category::invalidRequest},
      {3500, Category::modelUnavailable},
      {3601, Category::usageLimited},
      {4000, Category::upgradeRequired},
      {5001, Category::authenticationRequired},
      {5005, Category::invalidRequest},
      {5008, Category::permission},
      {5107, Category::serviceFailure},
      {5108, std::nullopt},
      {5501, Category::inputLimit},
      {5812, Category::upgradeRequired},
      {5813, std::nullopt},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(corvaneBusinessErrorCategoryFromBusinessCode(code), expected) << code;
  }
}

TEST(CorvaneBusinessErrorCategory, TheKnownCodeTableHolds221CodesCoveringEveryCategory) {
  const auto& categories = corvaneKnownBusinessCodeCategories();
  EXPECT_EQ(categories.size(), 221u);
  std::map<CorvaneBusinessErrorCategory, int> codesPerCategory;
  for (const auto& [code, category] : categories) ++codesPerCategory[category];
  for (CorvaneBusinessErrorCategory category : kAllCorvaneBusinessErrorCategories) {
    EXPECT_GT(codesPerCategory[category], 0) << rawValue(category);
  }
  EXPECT_EQ(codesPerCategory[CorvaneBusinessErrorCategory::credentialInvalid], 7);
}

}  // namespace
}  // namespace wayfern
