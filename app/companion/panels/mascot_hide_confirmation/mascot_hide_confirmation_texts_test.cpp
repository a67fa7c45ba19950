#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_texts.hpp"

#include <gtest/gtest.h>

#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_view.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

constexpr const char* kPanelTail = "click the Corvane Talvo icon near the top-right of your screen in the panel.";

TEST(MascotHideConfirmationTexts, TheRecoveryTextNamesTheListeningShortcutOrNone) {
  struct RecoveryCase {
    std::optional<WayfernGlobalShortcut> shortcut;
    WayfernLanguage language;
    std::string recovery;
  };
  const RecoveryCase cases[] = {
      {std::nullopt, WayfernLanguage::english, std::string("To chat, ") + kPanelTail},
      {WayfernGlobalShortcut::doubleOption, WayfernLanguage::english,
       std::string("To chat, use the shortcut Left Alt + Right Alt,\nor ") + kPanelTail},
      {WayfernGlobalShortcut::doubleCommand, WayfernLanguage::english,
       std::string("To chat, use the shortcut Left Super + Right Super,\nor ") + kPanelTail},
      // A language without texts of its own for these keys shows the English ones.
      {WayfernGlobalShortcut::doubleShift, WayfernLanguage::japanese,
       std::string("To chat, use the shortcut Left Shift + Right Shift,\nor ") + kPanelTail},
      // In Arabic and Hebrew the name comes with the right-to-left mark that lays it out on its own.
      {WayfernGlobalShortcut::doubleShift, WayfernLanguage::hebrew,
       "כדי לשוחח, השתמש בקיצור המקשים \u200fShift שמאלי + Shift ימני,\nאו לחץ על הסמל של Corvane Talvo "
       "ליד הפינה הימנית העליונה של המסך, בלוח."},
      {WayfernGlobalShortcut::doubleShift, WayfernLanguage::arabic,
       "للدردشة، استخدم الاختصار \u200fShift الأيسر + Shift الأيمن،\nأو انقر أيقونة Corvane Talvo قرب "
       "أعلى يمين شاشتك في اللوحة."},
  };
  for (const auto& c : cases) {
    const auto texts = mascotHideConfirmationTexts(c.shortcut, c.language);
    EXPECT_EQ(texts.recovery, c.recovery) << (c.shortcut ? rawValue(*c.shortcut) : "no shortcut");
  }
}

// The question reads in one language: every text in the settings' language, or every one in English.
TEST(MascotHideConfirmationTexts, TheWholeQuestionComesInOneLanguage) {
  const MascotHideConfirmationTexts english{"Hide Character?", std::string("To chat, ") + kPanelTail, "Cancel",
                                            "Hide Character", WayfernLanguage::english};
  EXPECT_EQ(mascotHideConfirmationTexts(std::nullopt, WayfernLanguage::english), english);
  EXPECT_EQ(mascotHideConfirmationTexts(std::nullopt, WayfernLanguage::japanese), english);
  EXPECT_EQ(mascotHideConfirmationTexts(std::nullopt, WayfernLanguage::arabic),
            (MascotHideConfirmationTexts{"إخفاء الشخصية؟",
                                         "للدردشة، انقر أيقونة Corvane Talvo قرب أعلى يمين شاشتك في اللوحة.", "إلغاء",
                                         "إخفاء الشخصية", WayfernLanguage::arabic}));
  EXPECT_EQ(mascotHideConfirmationTexts(WayfernGlobalShortcut::doubleOption, WayfernLanguage::arabic).language,
            WayfernLanguage::arabic);
}

TEST(MascotHideConfirmationImage, AnAppearanceNameNamesAnImageOfTheFolderAndNothingElse) {
  foundation::testing::TemporaryDirectory folder;
  const auto images = folder.path() / "Images";
  const auto brand = folder.path() / "HomeBrandIcon.svg";
  foundation::testing::writeTestFile(images / "fox.png", "png");
  foundation::testing::writeTestFile(images / "owl.svg", "svg");
  foundation::testing::writeTestFile(folder.path() / "secret.png", "outside");
  foundation::testing::writeTestFile(brand, "brand");
  const MascotHideConfirmationImages sources{images, brand};
  struct ImageCase {
    std::optional<std::string> name;
    std::filesystem::path shown;
  };
  const ImageCase cases[] = {
      {"fox", images / "fox.png"},  {"owl", images / "owl.svg"}, {std::nullopt, brand},
      {"missing", brand},           {"", brand},                 {"../secret", brand},
      {"..", brand},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mascotHideConfirmationImageFile(sources, c.name), c.shown) << c.name.value_or("(none)");
  }
  EXPECT_EQ(mascotHideConfirmationImageFile({images, folder.path() / "gone.svg"}, std::nullopt), std::filesystem::path());
}

}  // namespace
}  // namespace wayfern
