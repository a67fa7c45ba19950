#include "app/settings_window/archive/settings_archived_conversations_text.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

// The page's own few texts; its rows' are the home catalog's, tested with it.
TEST(SettingsArchivedConversationsTextTest, EveryTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(settingsArchivedConversationsTextCatalog(), "archived conversations");
}

}  // namespace
}  // namespace wayfern
