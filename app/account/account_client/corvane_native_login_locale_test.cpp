#include "app/account/account_client/corvane_native_login_locale.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace wayfern {
namespace {

TEST(CorvaneNativeLoginLocale, ReadsOnlyTheExactRawValues) {
  const std::pair<const char*, std::optional<CorvaneNativeLoginLocale>> cases[] = {
      {"en", CorvaneNativeLoginLocale::english},
      {"zh-CN", CorvaneNativeLoginLocale::simplifiedChinese},
      {"zh-TW", CorvaneNativeLoginLocale::traditionalChinese},
      {"ja", CorvaneNativeLoginLocale::japanese},
      {"zh-cn", std::nullopt},
      {"ZH-CN", std::nullopt},
      {"zh_CN", std::nullopt},
      {"EN", std::nullopt},
      {"en-US", std::nullopt},
      {" ja", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(corvaneNativeLoginLocaleFromRawValue(text), expected) << text;
    if (expected) {
      EXPECT_EQ(rawValue(*expected), text);
    }
  }
}

}  // namespace
}  // namespace wayfern
