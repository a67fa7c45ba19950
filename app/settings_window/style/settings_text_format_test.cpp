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

// Data put into a right-to-left sentence keeps its own order: a version of digits, dots and a Latin
// suffix, or a name ending in punctuation, reordered among the Hebrew words read wrongly.
TEST(SettingsTextFormatTest, DataInARightToLeftSentenceIsSetApart) {
  EXPECT_EQ(settingsFormattedText(kSettingsExtensionsMcpVersion, WayfernLanguage::hebrew, {"1.2.3-beta"}),
            "גרסה \u20681.2.3-beta\u2069");
  EXPECT_EQ(settingsFormattedText(kSettingsExtensionsMcpConfigurationDeleteMessage, WayfernLanguage::arabic, {"files (local)"}),
            "ستتم إزالة “\u2068files (local)\u2069” من إعداداتك.");
  EXPECT_EQ(settingsFormattedText(kSettingsExtensionsMcpConfigurationDeleteMessage, WayfernLanguage::english, {"files (local)"}),
            "“files (local)” will be removed from your configuration.");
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
      // Arabic and Hebrew read right to left: the count is set apart, so it keeps its own order.
      {WayfernLanguage::arabic, 0, "\u20680\u2069 أداة", "\u20680\u2069 إضافة", "\u20680\u2069 بايت"},
      {WayfernLanguage::arabic, 1, "أداة واحدة", "إضافة واحدة", "بايت واحد"},
      {WayfernLanguage::arabic, 2, "أداتان", "إضافتان", "بايتان"},
      {WayfernLanguage::arabic, 3, "\u20683\u2069 أدوات", "\u20683\u2069 إضافات", "\u20683\u2069 بايتات"},
      {WayfernLanguage::arabic, 110, "\u2068110\u2069 أدوات", "\u2068110\u2069 إضافات", "\u2068110\u2069 بايتات"},
      {WayfernLanguage::arabic, 11, "\u206811\u2069 أداة", "\u206811\u2069 إضافة", "\u206811\u2069 بايت"},
      {WayfernLanguage::arabic, 100, "\u2068100\u2069 أداة", "\u2068100\u2069 إضافة", "\u2068100\u2069 بايت"},
      {WayfernLanguage::hebrew, 1, "כלי אחד", "תוסף אחד", "בית אחד"},
      {WayfernLanguage::hebrew, 2, "\u20682\u2069 כלים", "\u20682\u2069 תוספים", "\u20682\u2069 בתים"},
      {WayfernLanguage::hebrew, 11, "\u206811\u2069 כלים", "\u206811\u2069 תוספים", "\u206811\u2069 בתים"},
      // No words of its own: English, with English's forms.
      {WayfernLanguage::japanese, 2, "2 tools", "2 plugins", "2 bytes"},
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
