#include "app/shell/application/shell_text.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

// The menus, the window titles and title buttons and the companion's failure alert read these in Arabic
// and Hebrew: a new English text without their words fails here.
TEST(ShellTextTest, EveryTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(shellTextCatalog(), "shell");
}

}  // namespace
}  // namespace wayfern
