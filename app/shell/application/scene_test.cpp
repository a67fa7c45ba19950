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
  EXPECT_EQ(shellText("runtime.restart", WayfernLanguage::german), "Restart");
  EXPECT_EQ(shellText("no.such.key", WayfernLanguage::german), "no.such.key");
  // The texts the shell shares with the conversation window are the window's, in the same language.
  EXPECT_EQ(shellText("Conversation", WayfernLanguage::hebrew), "שיחה");
  EXPECT_EQ(shellText("menu.window.showHome", WayfernLanguage::english), "Show Home");
  EXPECT_EQ(shellText("menu.window.showHome", WayfernLanguage::german), "Show Home");
}

}  // namespace
}  // namespace wayfern
