#include "app/conversation/history_list/home_text.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

// The home window, the history column and the archived page read these in Arabic and Hebrew: a new
// English text without their words fails here.
TEST(HomeTextTest, EveryHomeTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(homeTextCatalog(), "home");
}

}  // namespace
}  // namespace wayfern
