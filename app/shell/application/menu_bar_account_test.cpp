#include "app/shell/application/menu_bar_account.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(MenuBarAccount, TheSignInPageHasItsOwnLocaleForFourLanguagesAndEnglishForTheOthers) {
  const struct {
    WayfernLanguage language;
    CorvaneNativeLoginLocale locale;
  } rows[] = {
      {WayfernLanguage::english, CorvaneNativeLoginLocale::english},
      {WayfernLanguage::simplifiedChinese, CorvaneNativeLoginLocale::simplifiedChinese},
      {WayfernLanguage::traditionalChinese, CorvaneNativeLoginLocale::traditionalChinese},
      {WayfernLanguage::japanese, CorvaneNativeLoginLocale::japanese},
      {WayfernLanguage::korean, CorvaneNativeLoginLocale::english},
      {WayfernLanguage::arabic, CorvaneNativeLoginLocale::english},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(corvaneNativeLoginLocale(row.language), row.locale) << static_cast<int>(row.language);
  }
}

}  // namespace
}  // namespace wayfern
