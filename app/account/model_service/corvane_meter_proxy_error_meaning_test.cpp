#include "app/account/model_service/corvane_meter_proxy_error_meaning.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>

namespace wayfern {
namespace {

using Meaning = CorvaneMeterProxyErrorMeaning;
using Plain = Meaning::Plain;
using Category = CorvaneBusinessErrorCategory;

std::vector<Meaning> allPlainMeanings() {
  std::vector<Meaning> meanings;
  for (std::size_t index = 0; index <= static_cast<std::size_t>(Plain::unknown); ++index) {
    meanings.emplace_back(static_cast<Plain>(index));
  }
  return meanings;
}

TEST(CorvaneMeterProxyErrorMeaning, Codes) {
  const std::pair<Meaning, const char*> cases[] = {
      {Plain::apiKeyOrServicePolicyRejected, "apiKeyOrServicePolicyRejected"},
      {Plain::quotaExhausted, "quotaExhausted"},
      {Plain::modelAPITypeMismatch, "modelAPITypeMismatch"},
      {Plain::searchUpstreamFailed, "searchUpstreamFailed"},
      {Plain::accessDeniedOriginUnknown, "accessDeniedOriginUnknown"},
      {Plain::unknown, "unknown"},
      // Names that are both plain meanings and business categories give two different codes.
      {Plain::modelUnavailable, "modelUnavailable"},
      {Meaning::corvaneBusiness(Category::modelUnavailable), "corvaneBusiness.modelUnavailable"},
      {Plain::invalidRequest, "invalidRequest"},
      {Meaning::corvaneBusiness(Category::invalidRequest), "corvaneBusiness.invalidRequest"},
      {Plain::serviceFailure, "serviceFailure"},
      {Meaning::corvaneBusiness(Category::serviceFailure), "corvaneBusiness.serviceFailure"},
      {Meaning::corvaneBusiness(Category::credentialInvalid), "corvaneBusiness.credentialInvalid"},
  };
  for (const auto& [meaning, code] : cases) EXPECT_EQ(meaning.code(), code);
}

TEST(CorvaneMeterProxyErrorMeaning, NoTwoMeaningsShareACode) {
  std::vector<Meaning> meanings = allPlainMeanings();
  ASSERT_EQ(meanings.size(), 36u);
  for (Category category : kAllCorvaneBusinessErrorCategories) meanings.push_back(Meaning::corvaneBusiness(category));

  std::set<std::string> codes;
  for (const Meaning& meaning : meanings) {
    const std::string code = meaning.code();
    EXPECT_TRUE(codes.insert(code).second) << code;
    // Letters only, apart from the point after the business prefix.
    const bool business = meaning.businessCategory().has_value();
    EXPECT_EQ(code.starts_with("corvaneBusiness."), business) << code;
    const std::string_view name = business ? std::string_view(code).substr(16) : std::string_view(code);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        << code;
  }
  EXPECT_EQ(codes.size(), 36u + 19u);
}

TEST(CorvaneMeterProxyErrorMeaning, EqualityComparesCaseAndCategory) {
  EXPECT_EQ(Meaning::corvaneBusiness(Category::busy), Meaning::corvaneBusiness(Category::busy));
  EXPECT_NE(Meaning::corvaneBusiness(Category::busy), Meaning::corvaneBusiness(Category::payment));
  EXPECT_NE(Meaning::corvaneBusiness(Category::modelUnavailable), Meaning(Plain::modelUnavailable));
  EXPECT_EQ(Meaning(Plain::rateLimited), Plain::rateLimited);
  EXPECT_EQ(Meaning::corvaneBusiness(Category::busy).businessCategory(), Category::busy);
  EXPECT_EQ(Meaning(Plain::rateLimited).businessCategory(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
