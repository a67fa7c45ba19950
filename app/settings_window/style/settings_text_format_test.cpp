#include "app/settings_window/style/settings_text_format.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(SettingsTextFormatTest, ArgumentsGoInLiterallyAndOtherBracesStay) {
  EXPECT_EQ(settingsFormatArguments("{0} tools", {"3"}), "3 tools");
  EXPECT_EQ(settingsFormatArguments("“{0}” and {1}", {"a {1} %s", "b"}), "“a {1} %s” and b")
      << "an argument is never read as a format";
  EXPECT_EQ(settingsFormatArguments("{2} {x} {", {"a"}), "{2} {x} {");
  EXPECT_EQ(settingsFormatArguments("{} of {}, {}", {"1", "2"}), "1 of 2, {}") << "in order, as far as they go";
  EXPECT_EQ(settingsFormattedText(kSettingsExtensionsMcpVersion, WayfernLanguage::english, {"2.0"}), "Version 2.0");
}

// A count reads as one thing or as many, in each language with its own words, never "1 tools".
TEST(SettingsTextFormatTest, ACountOfOneTakesTheWordsForOne) {
  const struct {
    WayfernLanguage language;
    std::size_t count;
    std::string tools;
    std::string plugins;
  } cases[] = {
      {WayfernLanguage::english, 0, "0 tools", "0 plugins"},
      {WayfernLanguage::english, 1, "1 tool", "1 plugin"},
      {WayfernLanguage::english, 12, "12 tools", "12 plugins"},
      {WayfernLanguage::arabic, 1, "أداة واحدة", "إضافة واحدة"},
      {WayfernLanguage::arabic, 3, "3 أدوات", "3 إضافات"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsCountText(kSettingsExtensionsMcpOneTool, kSettingsExtensionsMcpTools, c.count, c.language), c.tools)
        << c.count;
    EXPECT_EQ(settingsCountText(kSettingsExtensionsMarketplaceOnePlugin, kSettingsExtensionsMarketplacePlugins, c.count,
                                c.language),
              c.plugins)
        << c.count;
  }
}

}  // namespace
}  // namespace wayfern
