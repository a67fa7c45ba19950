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

// A count takes its language's plural form, never "1 tools": English tells one from many, Arabic has
// words of their own for one, two, three to ten, and eleven on.
TEST(SettingsTextFormatTest, ACountTakesThePluralFormOfItsLanguage) {
  const SettingsText kOneByte{"settings.extensions.mcp.resource.oneByte"};
  const struct {
    WayfernLanguage language;
    std::size_t count;
    std::string tools;
    std::string plugins;
    std::string bytes;
  } cases[] = {
      {WayfernLanguage::english, 0, "0 tools", "0 plugins", "0 bytes"},
      {WayfernLanguage::english, 1, "1 tool", "1 plugin", "1 byte"},
      {WayfernLanguage::english, 2, "2 tools", "2 plugins", "2 bytes"},
      {WayfernLanguage::english, 11, "11 tools", "11 plugins", "11 bytes"},
      {WayfernLanguage::arabic, 0, "0 أداة", "0 إضافة", "0 بايت"},
      {WayfernLanguage::arabic, 1, "أداة واحدة", "إضافة واحدة", "بايت واحد"},
      {WayfernLanguage::arabic, 2, "أداتان", "إضافتان", "بايتان"},
      {WayfernLanguage::arabic, 3, "3 أدوات", "3 إضافات", "3 بايتات"},
      {WayfernLanguage::arabic, 110, "110 أدوات", "110 إضافات", "110 بايتات"},
      {WayfernLanguage::arabic, 11, "11 أداة", "11 إضافة", "11 بايت"},
      {WayfernLanguage::arabic, 100, "100 أداة", "100 إضافة", "100 بايت"},
      // Hebrew has no words for these: English, with English's forms.
      {WayfernLanguage::hebrew, 2, "2 tools", "2 plugins", "2 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " in " + std::string(foundation::caseName(c.language)));
    EXPECT_EQ(settingsCountText(kSettingsExtensionsMcpOneTool, kSettingsExtensionsMcpTools, c.count, c.language), c.tools);
    EXPECT_EQ(settingsCountText(kSettingsExtensionsMarketplaceOnePlugin, kSettingsExtensionsMarketplacePlugins, c.count,
                                c.language),
              c.plugins);
    EXPECT_EQ(settingsCountText(kOneByte, kSettingsExtensionsMcpResourceSize, c.count, c.language), c.bytes);
  }
  EXPECT_EQ(settingsCountText(SettingsText{"settings.extensions.mcp.resource.binaryOneByte"},
                              kSettingsExtensionsMcpResourceBinary, 1, WayfernLanguage::english),
            "Binary content, 1 byte");
}

}  // namespace
}  // namespace wayfern
