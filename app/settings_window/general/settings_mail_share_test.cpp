#include "app/settings_window/general/settings_mail_share.hpp"

#include <gtest/gtest.h>

#include "app/settings_window/general/settings_share_app_view.hpp"

namespace wayfern {
namespace {

TEST(SettingsMailShareTest, TheMessageBodyCarriesTheShareTextWithEveryReservedCharacterEncoded) {
  EXPECT_EQ(settingsMailShareURI("Try it now\nhttps://example.invalid/zh-CN/lab?x=1&y=2 #top"),
            "mailto:?body=Try%20it%20now%0Ahttps%3A%2F%2Fexample.invalid%2Fzh-CN%2Flab%3Fx%3D1%26y%3D2%20%23top");
  // Non-ASCII text is encoded byte by byte.
  EXPECT_EQ(settingsMailShareURI("caf\xC3\xA9"), "mailto:?body=caf%C3%A9");
}

TEST(SettingsMailShareTest, TheShareTextIsTheMessageInTheInterfaceLanguageALineFeedAndTheProductPage) {
  const std::string english = settingsShareText(WayfernLanguage::english);
  EXPECT_TRUE(english.starts_with("Give every app an AI teammate"));
  EXPECT_TRUE(english.ends_with("Try Corvane Talvo now\nhttps://corvane-talvo.invalid/zh-CN/lab/corvane-talvo"));
  // Another interface language changes the message, never the page's "zh-CN" path.
  const std::string arabic = settingsShareText(WayfernLanguage::arabic);
  EXPECT_TRUE(arabic.starts_with("امنح كل تطبيق"));
  EXPECT_TRUE(arabic.ends_with("\n" + std::string(kSettingsProductPageURL)));
}

}  // namespace
}  // namespace wayfern
