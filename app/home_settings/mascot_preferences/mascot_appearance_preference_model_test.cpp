#include "app/home_settings/mascot_preferences/mascot_appearance_preference_model.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/mascot_appearance_catalog/testing/mascot_catalog_values.hpp"
#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"

namespace wayfern {
namespace {

using testing::mascotID;
using testing::mascotIDs;

foundation::Json idsJson(const std::vector<std::string>& names) {
  foundation::JsonArray array;
  for (const auto& name : names) array.emplace_back(name);
  return foundation::Json(std::move(array));
}

class MascotAppearancePreferenceTest : public testing::MascotPreferencesFixture {
 protected:
  std::shared_ptr<MascotAppearancePreferenceModel> makeModel(WayfernSettingsAccess access) {
    appearanceModel_ = std::make_shared<MascotAppearanceModel>(testing::mascotAppearance("corvid"));
    appearanceModel_->addSelectionObserver(
        [this](const MascotAppearanceDescriptor& selection) { drawn_.push_back(selection.id.rawValue()); });
    auto model = MascotAppearancePreferenceModel::create(io_.get_executor(), std::move(access),
                                                         testing::consistentMascotCatalog(), appearanceModel_)
                     .value();
    model->addChangeObserver([this, weak = std::weak_ptr(model)](MascotAppearancePreferenceField field) {
      if (field == MascotAppearancePreferenceField::homeAppearanceList) ++homeListChanges_;
    });
    return model;
  }
  // A model restored from the fixture's stored choice: "wren" with the seven home defaults.
  std::shared_ptr<MascotAppearancePreferenceModel> restoredModel(std::function<bool(int)> failWrite = {}) {
    placeSettings(testing::settingsFixtureText(13));
    auto model = makeModel(settingsAccess(std::move(failWrite)));
    model->startRestoration();
    settle();
    drawn_.clear();
    return model;
  }

  std::shared_ptr<MascotAppearanceModel> appearanceModel_;
  std::vector<std::string> drawn_;  // every selection the mascot was given, in order
  int homeListChanges_ = 0;
};

TEST_F(MascotAppearancePreferenceTest, RestorationShowsTheStoredChoiceOnceAndWritesNothing) {
  placeSettings(testing::settingsFixtureText(13));
  const auto model = makeModel(settingsAccess());
  EXPECT_EQ(model->selection().id, mascotID("corvid"));

  model->startRestoration();
  model->startRestoration();
  settle();

  EXPECT_EQ(model->selection().id, mascotID("wren"));
  EXPECT_EQ(appearanceModel_->selection().id, mascotID("wren"));
  EXPECT_EQ(drawn_, std::vector<std::string>{"wren"});
  EXPECT_EQ(homeListChanges_, 0);
  EXPECT_TRUE(writtenFiles_.empty());
}

TEST_F(MascotAppearancePreferenceTest, AChoiceMadeWhileTheRestorationReadsStaysOnScreenAndIsStored) {
  placeSettings(testing::settingsFixtureText(13));
  const auto model = makeModel(settingsAccess());
  model->startRestoration();
  runMainOnly();  // the read waits in the store
  model->select(mascotID("otter"));
  settle();

  EXPECT_EQ(model->selection().id, mascotID("otter"));
  EXPECT_EQ(drawn_, std::vector<std::string>{"otter"});
  EXPECT_EQ(writtenValues("mascotAppearanceID"), std::vector<foundation::Json>{"otter"});
}

TEST_F(MascotAppearancePreferenceTest, WithNothingStoredTheDefaultsAreWrittenOnceAtRestoration) {
  const auto model = makeModel(settingsAccess());
  model->startRestoration();
  settle();

  EXPECT_EQ(model->selection().id, mascotID("corvid"));
  // The file is created at revision 1, then the defaults are stored.
  EXPECT_EQ(storedRevision(), 2u);
  EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("corvid"));
  EXPECT_EQ(storedValue("homeMascotAppearanceIDs"), idsJson(testing::homeDefaultMascotNames()));
  EXPECT_EQ(writtenFiles_.size(), 2u);
}

TEST_F(MascotAppearancePreferenceTest, StoredValuesTheCatalogDoesNotFitLeaveTheDefaultsUnwritten) {
  auto settings = foundation::readJson(testing::settingsFixtureText(13)).value();
  const struct {
    const char* name;
    const char* key;
    foundation::Json value;
  } cases[] = {
      {"an appearance no longer offered", "mascotAppearanceID", foundation::Json("dodo")},
      {"a home appearance no longer offered", "homeMascotAppearanceIDs",
       idsJson({"corvid", "heron", "otter", "lynx", "moth", "newt", "dodo"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = settings;
    changed.ifObject()->at("values").ifObject()->insert_or_assign(c.key, c.value);
    placeSettings(foundation::writeJson(changed).value());
    writtenFiles_.clear();
    drawn_.clear();
    const auto model = makeModel(settingsAccess());
    model->startRestoration();
    settle();
    EXPECT_EQ(model->selection().id, mascotID("corvid"));
    EXPECT_TRUE(drawn_.empty());
    EXPECT_TRUE(writtenFiles_.empty());
  }
}

TEST_F(MascotAppearancePreferenceTest, AChoiceShowsAtOnceAndOnlyTheNewestOfThoseMadeDuringAWriteIsWrittenNext) {
  const auto model = restoredModel();

  model->select(mascotID("otter"));
  EXPECT_EQ(appearanceModel_->selection().id, mascotID("otter"));
  runMainOnly();  // the first write waits in the store
  model->select(mascotID("lynx"));
  model->select(mascotID("moth"));
  EXPECT_EQ(model->selection().id, mascotID("moth"));
  settle();

  EXPECT_EQ(writtenValues("mascotAppearanceID"), (std::vector<foundation::Json>{"otter", "moth"}));
  EXPECT_EQ(storedRevision(), 11u);
  EXPECT_EQ(drawn_, (std::vector<std::string>{"otter", "lynx", "moth"}));
}

TEST_F(MascotAppearancePreferenceTest, FinishingPersistingEndsOnlyOnceEveryChoiceMadeMeanwhileIsStored) {
  const auto model = restoredModel();
  bool finished = false;
  const auto waitForTheWriter = [&]() -> boost::asio::awaitable<void> {
    co_await model->finishPersisting();
    finished = true;
  };

  model->select(mascotID("otter"));
  auto waiting = boost::asio::co_spawn(io_, waitForTheWriter(), boost::asio::use_future);
  runMainOnly();  // the first write waits in the store
  EXPECT_FALSE(finished);
  model->select(mascotID("moth"));  // handed on to the running writer
  settle();

  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  waiting.get();
  EXPECT_TRUE(finished);
  EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("moth"));
  EXPECT_EQ(writtenValues("mascotAppearanceID"), (std::vector<foundation::Json>{"otter", "moth"}));

  // With nothing being written it ends at once.
  finished = false;
  await(waitForTheWriter());
  EXPECT_TRUE(finished);
}

TEST_F(MascotAppearancePreferenceTest, AFailedWriteRevertsToTheStoredChoiceUnlessANewerOneIsOnItsWay) {
  {
    const auto model = restoredModel([](int) { return true; });
    model->select(mascotID("otter"));
    settle();
    EXPECT_EQ(model->selection().id, mascotID("wren"));
    EXPECT_EQ(drawn_, (std::vector<std::string>{"otter", "wren"}));
    EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("wren"));
  }
  {
    // Only the first write fails; the newer choice made meanwhile stays and is stored.
    const auto model = restoredModel([](int index) { return index == 0; });
    model->select(mascotID("otter"));
    runMainOnly();
    model->select(mascotID("lynx"));
    settle();
    EXPECT_EQ(model->selection().id, mascotID("lynx"));
    EXPECT_EQ(drawn_, (std::vector<std::string>{"otter", "lynx"}));
    EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("lynx"));
  }
}

TEST_F(MascotAppearancePreferenceTest, TheSameOrAnUnknownAppearanceChangesAndWritesNothing) {
  const auto model = restoredModel();
  model->select(mascotID("wren"));
  model->select(mascotID("dodo"));
  settle();
  EXPECT_EQ(model->selection().id, mascotID("wren"));
  EXPECT_TRUE(drawn_.empty());
  EXPECT_TRUE(writtenFiles_.empty());
}

TEST_F(MascotAppearancePreferenceTest, ClosingTheGalleryPutsAChoiceFromOutsideTheHomeListFirstAndDropsTheLast) {
  const auto model = restoredModel();
  model->includeSelectionInHomeAppearances();  // "wren" is on the list already
  settle();
  EXPECT_TRUE(writtenFiles_.empty());
  EXPECT_EQ(homeListChanges_, 0);

  model->select(mascotID("ibis"));
  settle();
  model->includeSelectionInHomeAppearances();
  settle();

  const std::vector<std::string> promoted{"ibis", "corvid", "heron", "otter", "lynx", "moth", "newt"};
  EXPECT_EQ(model->homeAppearanceList().ids(), mascotIDs(promoted));
  EXPECT_EQ(homeListChanges_, 1);
  EXPECT_EQ(storedValue("homeMascotAppearanceIDs"), idsJson(promoted));
  EXPECT_EQ(storedValue("mascotAppearanceID"), foundation::Json("ibis"));
  EXPECT_EQ(writtenFiles_.size(), 2u);
}

TEST_F(MascotAppearancePreferenceTest, WithoutASettingsServiceAChoiceFallsBackToTheDefault) {
  const auto model = makeModel(WayfernSettingsAccess::unavailable({}));
  model->startRestoration();
  model->select(mascotID("otter"));
  settle();
  EXPECT_EQ(model->selection().id, mascotID("corvid"));
  EXPECT_EQ(drawn_, (std::vector<std::string>{"otter", "corvid"}));
}

}  // namespace
}  // namespace wayfern
