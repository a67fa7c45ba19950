#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

TEST(MascotVisibilityTextsTest, EachTextHasItsKeyAndItsEnglishDefault) {
  struct Case {
    MascotVisibilityText text;
    std::string_view key;
    std::string_view english;
  };
  const Case cases[] = {
      {kMascotVisibilityCancel, "mascot.visibility.cancel", "Cancel"},
      {kMascotVisibilityHide, "mascot.visibility.hide", "Hide Character"},
      {kMascotVisibilityShow, "mascot.visibility.show", "Show Character"},
      {kMascotVisibilityConfirmTitle, "mascot.visibility.confirm.title", "Hide Character?"},
      {kMascotVisibilityConfirmWithShortcut, "mascot.visibility.confirm.withShortcut",
       "To chat, use the shortcut %@,\nor click the Corvane Talvo icon near the top-right of your screen in the panel."},
      {kMascotVisibilityConfirmWithoutShortcut, "mascot.visibility.confirm.withoutShortcut",
       "To chat, click the Corvane Talvo icon near the top-right of your screen in the panel."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.text.key, c.key);
    EXPECT_EQ(mascotVisibilityText(c.text, WayfernLanguage::english), c.english);
    // A language without texts of its own shows English.
    EXPECT_EQ(mascotVisibilityText(c.text, WayfernLanguage::japanese), c.english);
  }
}

TEST(MascotVisibilityTextsTest, ALanguageShowsItsOwnTextsAndEnglishWhereItHasNone) {
  EXPECT_EQ(mascotVisibilityText(kMascotVisibilityHide, WayfernLanguage::arabic), "إخفاء الشخصية");
  EXPECT_EQ(mascotVisibilityText(kMascotVisibilityConfirmTitle, WayfernLanguage::arabic), "إخفاء الشخصية؟");
  EXPECT_EQ(mascotVisibilityText(kMascotVisibilityHide, WayfernLanguage::hebrew), "הסתר את הדמות");
  EXPECT_EQ(mascotVisibilityText(kMascotVisibilityConfirmTitle, WayfernLanguage::hebrew), "להסתיר את הדמות?");
  for (const bool withShortcut : {true, false}) {
    EXPECT_EQ(mascotHideConfirmationLanguage(withShortcut, WayfernLanguage::hebrew), WayfernLanguage::hebrew);
  }
}

// The status menu's entry and the confirmation read in Arabic and Hebrew: every text has their words.
TEST(MascotVisibilityTextsTest, EveryTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(mascotVisibilityTextCatalog(), "mascot visibility");
}

TEST(MascotVisibilityTextsTest, TheConfirmationNamesTheShortcutInPlaceOfThePlaceholderAsItIs) {
  struct Case {
    const char* name;
    std::optional<std::string_view> shortcut;
    std::string expected;
  };
  const Case cases[] = {
      {"double Super", "Left Super + Right Super",
       "To chat, use the shortcut Left Super + Right Super,\nor click the Corvane Talvo icon near the top-right of "
       "your screen in the panel."},
      {"a name that looks like a format stays as it is", "%s %d %@ {}",
       "To chat, use the shortcut %s %d %@ {},\nor click the Corvane Talvo icon near the top-right of your screen in "
       "the panel."},
      {"an empty name", "",
       "To chat, use the shortcut ,\nor click the Corvane Talvo icon near the top-right of your screen in the panel."},
      {"no shortcut: the one-line text", std::nullopt,
       "To chat, click the Corvane Talvo icon near the top-right of your screen in the panel."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mascotHideConfirmationMessage(c.shortcut, WayfernLanguage::english), c.expected);
  }
}

}  // namespace
}  // namespace wayfern
