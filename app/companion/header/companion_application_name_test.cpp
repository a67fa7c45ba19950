// The target application's name in each interface language, read from desktop entries of a temporary
// application directory as the desktop installs them.
#include "app/companion/header/companion_application_name.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

TEST(CompanionApplicationNameTest, TheEntrysNameInTheLanguageElseItsUntranslatedName) {
  foundation::testing::TemporaryDirectory applications;
  foundation::testing::writeTestFile(applications.path() / "org.example.Editor.desktop",
                                     "[Desktop Entry]\nType=Application\nExec=/bin/true\nName=Editor\n"
                                     "Name[ar]=المحرر\nName[pt]=Editor de texto\nName[zh_CN]=编辑器\nName[zh_TW]=編輯器\n");
  const platform::DesktopEntryDirectories entries({applications.path()});
  struct Case {
    WayfernLanguage language;
    std::optional<std::string> name;
  };
  const Case cases[]{
      {WayfernLanguage::english, "Editor"},
      {WayfernLanguage::arabic, "المحرر"},
      {WayfernLanguage::brazilianPortuguese, "Editor de texto"},  // pt_BR, then pt
      {WayfernLanguage::simplifiedChinese, "编辑器"},
      {WayfernLanguage::traditionalChinese, "編輯器"},
      {WayfernLanguage::french, "Editor"},  // no French name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(companionApplicationName("org.example.Editor", c.language, entries), c.name) << foundation::caseName(c.language);
  }
  EXPECT_EQ(companionApplicationName("org.example.Missing", WayfernLanguage::arabic, entries), std::nullopt)
      << "an application without an installed entry keeps the name it was captured with";
}

}  // namespace
}  // namespace wayfern
