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

}  // namespace
}  // namespace wayfern
