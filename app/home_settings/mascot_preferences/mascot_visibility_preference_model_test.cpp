#include "app/home_settings/mascot_preferences/mascot_visibility_preference_model.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"

namespace wayfern {
namespace {

using VisibilityField = MascotVisibilityPreferenceField;

// The flags the model gave the overlay, in process: the overlay's presenter is a class of this program.
class RecordingOverlayPresenter final : public MascotOverlayUserVisibility {
 public:
  void setUserVisible(bool isUserVisible) override { flags.push_back(isUserVisible); }
  std::vector<bool> flags;
};

class MascotVisibilityPreferenceTest : public testing::MascotPreferencesFixture {
 protected:
  std::shared_ptr<MascotVisibilityPreferenceModel> makeModel(WayfernSettingsAccess access) {
    auto model = MascotVisibilityPreferenceModel::create(io_.get_executor(), std::move(access), presenter_);
    model->addChangeObserver([this](VisibilityField field) { changes_.push_back(field); });
    return model;
  }

  std::shared_ptr<RecordingOverlayPresenter> presenter_ = std::make_shared<RecordingOverlayPresenter>();
  std::vector<VisibilityField> changes_;
};

TEST_F(MascotVisibilityPreferenceTest, MirrorsTheStoredValuesAndHandsTheVisibilityToTheOverlay) {
  placeSettings(testing::settingsFixtureText(13));  // hidden, hiding confirmed
  const auto model = makeModel(settingsAccess());
  model->startObserving();
  model->startObserving();
  settle();

  EXPECT_FALSE(model->isVisible());
  EXPECT_TRUE(model->hasConfirmedHide());
  EXPECT_FALSE(model->failureCode());
  EXPECT_EQ(presenter_->flags, std::vector<bool>{false});
  EXPECT_EQ(changes_, (std::vector{VisibilityField::isVisible, VisibilityField::hasConfirmedHide}));

  // Hiding again with a confirmation already given changes nothing.
  await(model->setVisibility(false, true));
  EXPECT_TRUE(writtenFiles_.empty());
}

TEST_F(MascotVisibilityPreferenceTest, HidingIsSavedWithItsFlagAndShowsOnceTheHandlePublishesIt) {
  const auto model = makeModel(settingsAccess());
  model->startObserving();
  settle();
  ASSERT_TRUE(model->isVisible());
  changes_.clear();

  auto hiding = boost::asio::co_spawn(io_, model->setVisibility(false, true), boost::asio::use_future);
  runMainOnly();
  EXPECT_TRUE(model->isSaving());
  EXPECT_TRUE(model->isVisible());
  // A second change while saving is dropped, not queued.
  auto showing = boost::asio::co_spawn(io_, model->setVisibility(true, false), boost::asio::use_future);
  runMainOnly();
  ASSERT_EQ(showing.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(model->isSaving());
  settle();
  hiding.get();

  EXPECT_FALSE(model->isSaving());
  EXPECT_FALSE(model->isVisible());
  EXPECT_TRUE(model->hasConfirmedHide());
  EXPECT_EQ(storedRevision(), 2u);
  EXPECT_EQ(storedValue("isMascotVisible"), foundation::Json(false));
  EXPECT_EQ(storedValue("hasConfirmedMascotHide"), foundation::Json(true));
  EXPECT_EQ(presenter_->flags, (std::vector<bool>{true, false}));
  EXPECT_EQ(writtenFiles_.size(), 2u);
}

TEST_F(MascotVisibilityPreferenceTest, AFailedSaveShowsTheStoreFailureCodeAndKeepsTheMascotAsStored) {
  const auto model = makeModel(settingsAccess([](int index) { return index == 1; }));
  model->startObserving();
  settle();

  await(model->setVisibility(false, false));

  EXPECT_EQ(model->failureCode(), "settingsAtomicReplaceFailed");
  EXPECT_FALSE(model->isSaving());
  EXPECT_TRUE(model->isVisible());
  EXPECT_EQ(storedValue("isMascotVisible"), foundation::Json(true));

  // The next save clears the failure.
  await(model->setVisibility(false, false));
  EXPECT_FALSE(model->failureCode());
  EXPECT_FALSE(model->isVisible());
}

TEST_F(MascotVisibilityPreferenceTest, WithoutASettingsServiceBothOperationsReportItAndTheMascotStaysVisible) {
  const auto model = makeModel(WayfernSettingsAccess::unavailable({}));
  model->startObserving();
  EXPECT_EQ(model->failureCode(), "settingsCompositionUnavailable");
  changes_.clear();
  await(model->setVisibility(false, true));
  EXPECT_EQ(model->failureCode(), "settingsCompositionUnavailable");
  EXPECT_TRUE(model->isVisible());
  EXPECT_FALSE(model->isSaving());
  EXPECT_TRUE(presenter_->flags.empty());
  EXPECT_TRUE(changes_.empty());
}

TEST_F(MascotVisibilityPreferenceTest, AnOverlayThatIsGoneIsNotCalled) {
  placeSettings(testing::settingsFixtureText(13));
  const auto model = makeModel(settingsAccess());
  presenter_.reset();
  model->startObserving();
  settle();
  EXPECT_FALSE(model->isVisible());
}

}  // namespace
}  // namespace wayfern
