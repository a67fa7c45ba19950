#include "app/home/widgets/home_window_text.hpp"

#include <gtest/gtest.h>

#include "app/home/widgets/home_sections.hpp"
#include "app/home/account/home_account_text.hpp"
#include "app/home/widgets/home_window_language.hpp"
#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

// The keys of the home window's own areas, read from the shared home catalog or the window's own table;
// the history, recent and thread keys are shown by the lists, the toolbar and sign-in keys by the account
// controls.
constexpr std::string_view kHomeWindowOwnKeys[] = {
    "home.accessibilityGate.drag.accessibilityLabel", "home.accessibilityGate.drag.detail",
    "home.accessibilityGate.drag.title", "home.accessibilityGate.nextStep.detail",
    "home.accessibilityGate.openSettingsFailure", "home.accessibilityGate.purpose",
    "home.accessibilityGate.recommendation.allow", "home.accessibilityGate.recommendation.detail",
    "home.accessibilityGate.recommendation.notNow", "home.accessibilityGate.recommendation.title",
    "home.accessibilityGate.screenCaptureAllowed.continue", "home.accessibilityGate.screenCaptureAllowed.detail",
    "home.accessibilityGate.screenCaptureAllowed.title",
    "home.accessibilityGate.success.title", "home.accessibilityGate.title", "home.action.open",
    "home.hero.description", "home.hero.feature.ask", "home.hero.feature.window", "home.hero.title",
    "home.open.failed", "home.open.noWindow", "home.open.windowOffScreen", "home.open.windowTooNarrow",
    "home.open.windowUnreadable", "home.open.windowWithoutControls",
    "home.permission.accessibility.detail", "home.permission.accessibility.title",
    "home.permission.screenCapture.detail", "home.permission.screenCapture.title", "home.permission.authorize",
    "home.permission.setup.title", "home.permission.title", "home.permissionGate.authorize",
    "home.permissionGate.cancel", "home.pet.detail", "home.pet.gallery.detail", "home.pet.gallery.done",
    "home.pet.gallery.more", "home.pet.gallery.open", "home.pet.gallery.title", "home.pet.select",
    "home.pet.selected", "home.pet.title", "home.screenCaptureGate.drag.accessibilityLabel",
    "home.screenCaptureGate.drag.detail", "home.screenCaptureGate.drag.title",
    "home.screenCaptureGate.openSettingsFailure", "home.screenCaptureGate.purpose",
    "home.screenCaptureGate.restartRequired", "home.screenCaptureGate.title", "home.warning.cloud",
    "home.warning.windowAttachment", "app.launching", "permission.allowed", "mascot.visibility.hide",
    "mascot.visibility.show", "common.close"};

TEST(HomeWindowTextTest, EveryKeyOfTheWindowsOwnAreasHasATextInEveryLanguage) {
  for (const WayfernLanguage language : kAllWayfernLanguages) {
    for (const std::string_view key : kHomeWindowOwnKeys) {
      const auto text = homeWindowTextIfPresent(key, language);
      ASSERT_TRUE(text) << key;
      EXPECT_NE(*text, key) << key;
    }
  }
  EXPECT_EQ(homeWindowText("mascot.visibility.hide", WayfernLanguage::english), "Hide Character");
  EXPECT_EQ(homeWindowFormat("home.pet.%@", "owl", WayfernLanguage::english), "Character owl");
  EXPECT_EQ(homeWindowFormat("home.pet.%@", "owl", WayfernLanguage::hebrew), "דמות \u2068owl\u2069");
  EXPECT_EQ(homeWindowText("home.unknown", WayfernLanguage::arabic), "home.unknown");
}

// The window's own texts and its account controls' read in Arabic and Hebrew: a new English text without
// their words fails here (the shared home catalog's test covers the rest).
TEST(HomeWindowTextTest, EveryTextOfTheWindowsOwnTablesHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(homeWindowTextCatalog(), "home window");
  testing::expectEveryKeyInArabicAndHebrew(homeAccountTextCatalog(), "home account");
}

// The hint under the Open button names the shortcut in the window's language.
TEST(HomeWindowTextTest, TheShortcutHintReadsInEachLanguageOfTheWindow) {
  EXPECT_EQ(homeWindowText("home.action.shortcut.doubleShift", WayfernLanguage::english), "Shortcut: Left Shift + Right Shift");
  EXPECT_EQ(homeWindowText("home.action.shortcut.doubleOption", WayfernLanguage::hebrew), "קיצור מקשים: Alt שמאלי + Alt ימני");
  EXPECT_EQ(homeWindowText("home.action.shortcut.doubleOption", WayfernLanguage::arabic), "الاختصار: Alt الأيسر + Alt الأيمن");
}

// The window and its sheets read one language: the two with words for all of it, else English.
TEST(HomeWindowLanguageTest, ArabicAndHebrewHaveEveryTextOfTheWindowAndAnyOtherLanguageReadsEnglish) {
  for (const WayfernLanguage language : kAllWayfernLanguages) {
    const bool ownWords = language == WayfernLanguage::arabic || language == WayfernLanguage::hebrew;
    EXPECT_EQ(homeWindowLanguage(language), ownWords ? language : WayfernLanguage::english) << foundation::caseName(language);
  }
}

TEST(HomeMascotGalleryOrderTest, FullRowsRunFromTheLastToTheFirstThenThePartialRow) {
  struct Case {
    std::size_t count;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {7, {0, 1, 2, 3, 4, 5, 6}},
      {14, {7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 6}},
      {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {17, {7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 6, 14, 15, 16}},
  };
  for (const Case& c : cases) EXPECT_EQ(homeMascotGalleryOrder(c.count, 7), c.order) << c.count;
}

}  // namespace
}  // namespace wayfern
