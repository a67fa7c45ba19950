#include "app/home_settings/settings_presentation/system_locale.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(EnvironmentSystemLocale, ListsTheLanguagesGettextWouldUseForMessages) {
  using Strings = std::vector<std::string>;
  struct Case {
    std::map<std::string, std::string, std::less<>> environment;
    Strings identifiers;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"LANG", "zh_TW.UTF-8"}}, {"zh-TW"}},
      {{{"LANG", "de_DE.UTF-8@euro"}, {"LANGUAGE", "fr_CA::pt_BR"}}, {"fr-CA", "pt-BR", "de-DE"}},
      // The first of LC_ALL, LC_MESSAGES and LANG that is set decides the messages locale.
      {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "en_US"}}, {"ja-JP"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "en_US"}}, {"ko-KR"}},
      // In the portable locale gettext ignores LANGUAGE.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnvironmentSystemLocale(platform::Environment::of(c.environment)).preferredLanguageIdentifiers(),
              c.identifiers);
  }
}

}  // namespace
}  // namespace wayfern
