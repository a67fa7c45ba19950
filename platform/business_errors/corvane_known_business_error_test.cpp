#include "platform/business_errors/corvane_known_business_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

using ErrorCategory = CorvaneBusinessErrorCategory;

TEST(CorvaneKnownBusinessError, LooksUpCodesOfTheTableOnly) {
  const std::pair<std::int64_t, std::optional<CorvaneKnownBusinessError>> cases[] = {
      {1001, CorvaneKnownBusinessError{1001, "Invalid Token 无效令牌", ErrorCategory::credentialInvalid}},
      {-2, CorvaneKnownBusinessError{-2, "Internal Server Error", ErrorCategory::serviceFailure}},
      {1012, CorvaneKnownBusinessError{1012, "You have been kicked out, please login again 您已被踢出，请重新登录",
                                       ErrorCategory::credentialInvalid}},
      {999, std::nullopt},
      {0, std::nullopt},
      {200, std::nullopt},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(corvaneKnownBusinessError(code), expected) << code;
  }
  const auto minusOne = corvaneKnownBusinessError(-1);
  ASSERT_TRUE(minusOne.has_value());
  EXPECT_EQ(minusOne->category, ErrorCategory::serviceFailure);
}

TEST(CorvaneKnownBusinessError, KeepsTheServiceMessagesLetterForLetter) {
  const std::pair<std::int64_t, std::string_view> quoted[] = {
      {-2, "Internal Server Error"},
      {403, "Forbidden 禁止访问"},
      {404, "Not Found 未找到"},
      {429, "Too many request. Please try later 请求过多，请稍后再试"},
      {500, "Internal Server Error 内部服务器错误"},
      {608, "Please login to use this feature. 请登录后使用此功能"},
      {700, "Insufficient Basic Credit. 基础积分不足"},
      {750, "The server is busy. Please try again later, or switch to another model."},
      {1001, "Invalid Token 无效令牌"},
      {1002, "Token Expires 令牌已过期"},
      {1003, "Please login to use it 请登录后使用"},
      {1011, "Your login has expired, please login again 您的登录已过期，请重新登录"},
      {1012, "You have been kicked out, please login again 您已被踢出，请重新登录"},
      {1018, "You are logged out. Please log in again 您已登出，请重新登录"},
      {1020, "Please update to continue using. 请更新以继续使用"},
      {5001, "User authentication failed 用户认证失败"},
  };
  for (const auto& [code, message] : quoted) {
    const auto known = corvaneKnownBusinessError(code);
    ASSERT_TRUE(known.has_value()) << code;
    EXPECT_EQ(known->message, message) << code;
  }
}

TEST(CorvaneKnownBusinessError, EveryCodeOfTheTableHasAMessageAndItsCategory) {
  const auto& messages = corvaneKnownBusinessCodes();
  const auto& categories = corvaneKnownBusinessCodeCategories();
  EXPECT_EQ(messages.size(), 221u);
  EXPECT_EQ(messages.size(), categories.size());
  for (const auto& [code, message] : messages) {
    EXPECT_FALSE(message.empty()) << code;
    const auto known = corvaneKnownBusinessError(code);
    ASSERT_TRUE(known.has_value()) << code;
    EXPECT_EQ(known->message, message) << code;
    EXPECT_EQ(known->category, categories.at(code)) << code;
  }
}

TEST(CorvaneKnownBusinessError, LooksUpExactMessageTextsAndAnswersTheTableMessage) {
  const auto newPlan = corvaneKnownBusinessError(705);
  ASSERT_TRUE(newPlan.has_value());
  const std::pair<std::string_view, std::optional<CorvaneKnownBusinessError>> cases[] = {
      {"NeedUpgradeToNewPlan", newPlan},
      {"Please upgrade to the new plan to use this feature.", newPlan},
      {"BasicCreditInsufficient",
       CorvaneKnownBusinessError{700, "Insufficient Basic Credit. 基础积分不足", ErrorCategory::upgradeRequired}},
      {"Insufficient Basic Credit.",
       CorvaneKnownBusinessError{700, "Insufficient Basic Credit. 基础积分不足", ErrorCategory::upgradeRequired}},
      {"Please login to use this feature.",
       CorvaneKnownBusinessError{608, "Please login to use this feature. 请登录后使用此功能",
                                 ErrorCategory::authenticationRequired}},
      {"NeedUpgradeToNewPlan ", std::nullopt},
      {"needupgradetonewplan", std::nullopt},
      {"Please upgrade to the new plan to use this feature", std::nullopt},
      {" NeedUpgradeToNewPlan", std::nullopt},
      {"", std::nullopt},
      {"705", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(corvaneKnownBusinessError(text), expected) << text;
  }
  EXPECT_EQ(newPlan->category, ErrorCategory::newPlanRequired);
}

TEST(CorvaneKnownBusinessError, EveryMessageTextLeadsToAKnownCode) {
  for (const auto& [text, code] : corvaneBusinessMessageCodes()) {
    const auto known = corvaneKnownBusinessError(text);
    ASSERT_TRUE(known.has_value()) << text;
    EXPECT_EQ(known->code, code) << text;
    // The two texts whose exact wording we do not have are left out rather than guessed.
    EXPECT_NE(code, 610) << text;
    EXPECT_NE(code, 706) << text;
  }
}

}  // namespace
}  // namespace wayfern
