#include "app/conversation/window/conversation_window_text.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

// The conversation window and the status menu read these in Arabic and Hebrew: a new English text without
// their words fails here.
TEST(ConversationWindowTextTest, EveryTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(conversationWindowTextCatalog(), "conversation window");
}

}  // namespace
}  // namespace wayfern
