#include "app/shell/application/scene.hpp"

#include <gtest/gtest.h>

#include "app/shell/application/shell_text.hpp"

namespace wayfern {
namespace {

TEST(SceneTest, OnlyArabicAndHebrewLayOutRightToLeft) {
  for (const auto language : kAllWayfernLanguages) {
    const bool expected = language == WayfernLanguage::arabic || language == WayfernLanguage::hebrew;
    EXPECT_EQ(isRightToLeft(language), expected) << localeIdentifier(language);
  }
}

TEST(SceneTest, TextsFallBackToEnglishThenToTheKey) {
  EXPECT_EQ(shellText("menu.file.newTask", WayfernLanguage::english), "New Task");
  EXPECT_EQ(shellText("menu.file.newTask", WayfernLanguage::hebrew), "משימה חדשה");
  EXPECT_EQ(shellText("menu.quit", WayfernLanguage::arabic), "Quit Corvane Talvo");
  EXPECT_EQ(shellText("no.such.key", WayfernLanguage::german), "no.such.key");
}

}  // namespace
}  // namespace wayfern
