#include "app/account/account_client/corvane_business_error_category.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wayfern
