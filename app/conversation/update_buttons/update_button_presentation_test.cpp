#include "app/conversation/update_buttons/update_button_presentation.hpp"

#include <gtest/gtest.h>

#include "app/conversation/update_buttons/update_button_text.hpp"
#include "app/shared_values/testing/translation_checks.hpp"

namespace wayfern {
namespace {

using Action = UpdateButtonPresentation::Action;
using Phase = WayfernUpdatePhase;

const WayfernAvailableUpdate kUpdate{"2.4", "240"};
const WayfernUpdateFailure kFailure{WayfernUpdateFailure::checkFailed{503, "The update server returned HTTP 503."}};

TEST(UpdateButtonPresentation, ShowsTheNextStepOnlyWhereThereIsOne) {
  struct Row {
    Phase phase;
    std::optional<UpdateButtonPresentation> shown;
  };
  const std::vector<Row> rows{
      {{Phase::available{kUpdate}},
       UpdateButtonPresentation{"arrow.down.circle.fill", "Update", "Update to version 2.4", false, Action::install}},
      {{Phase::installing{kUpdate}},
       UpdateButtonPresentation{"arrow.down.circle.fill", "Update", "Installing the update…", true, Action::none}},
      {{Phase::requiresApplicationsFolder{"Use the package manager."}},
       UpdateButtonPresentation{"folder", "Can’t Update Here", "Can’t Update Here", false, Action::showInstructions}},
      {{Phase::retryableFailure{kUpdate, kFailure}},
       UpdateButtonPresentation{"arrow.clockwise.circle.fill", "Update", "Try the update again", false,
                                Action::install}},
      {{Phase::upToDate{}}, std::nullopt},
      {{Phase::failed{kFailure}}, std::nullopt},
      {{Phase::idle{}}, std::nullopt},
      {{Phase::checking{}}, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phase.value.index());
    EXPECT_EQ(updateButtonPresentation(row.phase, WayfernLanguage::english), row.shown);
  }
}

TEST(UpdateButtonPresentation, AVersionWithBracesIsShownAsItIs) {
  const auto shown = updateButtonPresentation({Phase::available{{"2.{}", "241"}}}, WayfernLanguage::german);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->tooltip, "Update to version 2.{}");
}

TEST(UpdateButtonPresentation, TheUpdatersSuggestionIsUsedOnlyWhileTheLanguageFollowsTheSystem) {
  const Phase suggested{Phase::requiresApplicationsFolder{"Update it with apt."}};
  const Phase bare{Phase::requiresApplicationsFolder{std::nullopt}};
  const std::string localized = updateInstallationInstructions(bare, WayfernLanguagePreference::followSystem,
                                                               WayfernLanguage::english);
  EXPECT_NE(localized.find("package manager"), std::string::npos);
  EXPECT_EQ(updateInstallationInstructions(suggested, WayfernLanguagePreference::followSystem, WayfernLanguage::english),
            "Update it with apt.");
  EXPECT_EQ(updateInstallationInstructions(suggested, WayfernLanguagePreference::english, WayfernLanguage::english),
            localized);
}

// The buttons, their alert and the status menu's update entry read in Arabic and Hebrew too.
TEST(UpdateButtonText, EveryTextHasArabicAndHebrewWords) {
  testing::expectEveryKeyInArabicAndHebrew(updateButtonTextCatalog(), "update buttons");
}

}  // namespace
}  // namespace wayfern
