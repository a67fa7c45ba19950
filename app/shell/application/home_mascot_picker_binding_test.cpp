// The home window's picker over the real appearance preference, settings handle and store of a settings
// file in a temporary data home; the preference's context and the picker's main context apart.
#include "app/shell/application/home_mascot_picker_binding.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/mascot_appearance_catalog/testing/mascot_catalog_values.hpp"
#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

class HomeMascotPickerBindingTest : public testing::MascotPreferencesFixture {
 protected:
  // The stored choice: "wren" with the seven home defaults.
  HomeMascotPickerModel& restoredPicker(std::function<bool(int)> failWrite = {}) {
    placeSettings(testing::settingsFixtureText(13));
    preference_ = MascotAppearancePreferenceModel::create(io_.get_executor(), settingsAccess(std::move(failWrite)),
                                                          testing::consistentMascotCatalog(),
                                                          std::make_shared<MascotAppearanceModel>(testing::mascotAppearance("corvid")))
                      .value();
    binding_ = HomeMascotPickerBinding::create({.preference = preference_,
                                                .modelExecutor = io_.get_executor(),
                                                .mainExecutor = mainIo_.get_executor(),
                                                .clock = &clock_,
                                                .logEvent = [](std::string, TelemetryParameters) {}});
    preference_->startRestoration();
    runAll();
    return binding_->picker();
  }

  // Until the picker's context, the preference's and the store have nothing left to run.
  void runAll() {
    for (int round = 0; round < 1000; ++round) {
      settle();
      mainIo_.restart();
      if (mainIo_.poll() == 0) return;
    }
    FAIL() << "the contexts never settled";
  }

  boost::asio::io_context mainIo_;
  foundation::VirtualClock clock_;
  std::shared_ptr<MascotAppearancePreferenceModel> preference_;
  std::shared_ptr<HomeMascotPickerBinding> binding_;
};

TEST_F(HomeMascotPickerBindingTest, ThePickerShowsTheStoredChoiceAndStoresPicksAndTheGallerysDone) {
  auto& picker = restoredPicker();
  EXPECT_EQ(picker.choice().selection(), "wren") << "the restored choice reaches the picker";
  EXPECT_EQ(picker.choice().homeRow(), testing::homeDefaultMascotNames());

  picker.pick("ibis", HomeMascotPickerModel::Source::gallery);
  runAll();
  EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("ibis"));
  EXPECT_EQ(preference_->appearanceModel()->selection().id, testing::mascotID("ibis")) << "the mascot wears it";

  picker.confirmGallery();
  runAll();
  const std::vector<std::string> promoted{"ibis", "corvid", "heron", "otter", "lynx", "moth", "newt"};
  EXPECT_EQ(picker.choice().homeRow(), promoted);
  foundation::JsonArray stored;
  for (const auto& name : promoted) stored.emplace_back(name);
  EXPECT_EQ(storedValue("homeMascotAppearanceIDs"), foundation::Json(std::move(stored)));
}

TEST_F(HomeMascotPickerBindingTest, AFailedSaveShowsTheStoredChoiceAgain) {
  auto& picker = restoredPicker([](int) { return true; });
  picker.pick("otter", HomeMascotPickerModel::Source::quickPicker);
  EXPECT_EQ(picker.choice().selection(), "otter") << "a pick shows at once";
  runAll();
  EXPECT_EQ(picker.choice().selection(), "wren");
  EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("wren"));
}

}  // namespace
}  // namespace wayfern
