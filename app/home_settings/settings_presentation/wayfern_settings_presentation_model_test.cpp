#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cerrno>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/testing/failing_files.hpp"

namespace wayfern {
namespace {

using Field = WayfernSettingsPresentationField;

// Records the themes applied, in process: nothing outside the model to talk to.
class RecordingAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme theme) override { applied.push_back(theme); }
  std::vector<WayfernTheme> applied;
};

// The system's preferred languages as the test sets them, with a change it can announce.
class ScriptedLocale final : public SystemLocale {
 public:
  std::vector<std::string> preferredLanguageIdentifiers() const override { return identifiers; }
  void observeChanges(std::function<void()> onChange) override { onChanges.push_back(std::move(onChange)); }
  void change(std::vector<std::string> newIdentifiers) {
    identifiers = std::move(newIdentifiers);
    for (const auto& onChange : onChanges) onChange();
  }
  std::vector<std::string> identifiers;
  std::vector<std::function<void()>> onChanges;
};

class SettingsPresentationTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  // A model over the real handle and store of the fixture's settings file.
  std::shared_ptr<WayfernSettingsPresentationModel> makeModel(foundation::AtomicFileWriter writer = {}) {
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath(), writer),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    handle_ = WayfernSettingsHandle::create(io_.get_executor(), store, [](const SettingsStoreFailure&) {});
    return makeModel(WayfernSettingsAccess::available(handle_));
  }
  std::shared_ptr<WayfernSettingsPresentationModel> makeModel(WayfernSettingsAccess access) {
    auto model = WayfernSettingsPresentationModel::create(io_.get_executor(), std::move(access), appearance_, locale_);
    model->addChangeObserver([this](Field field) { changes_.push_back(field); });
    return model;
  }

  // Runs what is ready on the main loop and in the store, until neither has anything left.
  void settle() {
    io_.restart();
    storeIo_.restart();
    while (io_.poll() + storeIo_.poll() > 0) {
    }
  }

  void select(boost::asio::awaitable<void> selection) {
    auto done = boost::asio::co_spawn(io_, std::move(selection), boost::asio::use_future);
    settle();
    done.get();
  }

  // The store's context goes last: the main context's shutdown destroys coroutines that still hold the store.
  boost::asio::io_context storeIo_;  // the store's own thread, run only when the test lets it
  boost::asio::io_context io_;       // the main thread
  std::shared_ptr<RecordingAppearance> appearance_ = std::make_shared<RecordingAppearance>();
  std::shared_ptr<ScriptedLocale> locale_ = std::make_shared<ScriptedLocale>();
  std::shared_ptr<WayfernSettingsHandle> handle_;
  std::vector<Field> changes_;
};

TEST_F(SettingsPresentationTest, ShowsTheStoredValuesOnceStarted) {
  placeSettings(testing::settingsFixtureText(13));
  locale_->identifiers = {"de-DE"};
  const auto model = makeModel();
  EXPECT_EQ(model->effectiveLanguage(), WayfernLanguage::german);
  EXPECT_FALSE(model->globalShortcut());

  model->start();
  model->start();
  settle();

  EXPECT_EQ(model->theme(), WayfernTheme::dark);
  EXPECT_EQ(model->languagePreference(), WayfernLanguagePreference::followSystem);
  EXPECT_EQ(model->globalShortcut(), WayfernGlobalShortcut::doubleCommand);
  EXPECT_FALSE(model->failureCode());
  EXPECT_EQ(appearance_->applied, std::vector{WayfernTheme::dark});
  EXPECT_EQ(changes_, (std::vector{Field::theme, Field::globalShortcut}));
  EXPECT_EQ(locale_->onChanges.size(), 1u);
}

TEST_F(SettingsPresentationTest, ARemovedObserverIsNotCalledAgainEvenWhenRemovedDuringANotification) {
  placeSettings(testing::settingsFixtureText(13));
  const auto model = makeModel();
  std::vector<Field> firstHeard;
  std::vector<Field> secondHeard;
  std::uint64_t second = 0;
  // The first removes the second at the first change, before the second is told of it.
  const auto first = model->addChangeObserver([&](Field field) {
    firstHeard.push_back(field);
    model->removeChangeObserver(second);
  });
  second = model->addChangeObserver([&](Field field) { secondHeard.push_back(field); });
  EXPECT_EQ(model->changeObserverCount(), 3u) << "the fixture's, then these two";

  model->start();
  settle();
  EXPECT_EQ(firstHeard, (std::vector{Field::theme, Field::globalShortcut}));
  EXPECT_TRUE(secondHeard.empty());
  EXPECT_EQ(model->changeObserverCount(), 2u);

  model->removeChangeObserver(first);
  changes_.clear();
  select(model->selectTheme(WayfernTheme::light));
  EXPECT_EQ(model->theme(), WayfernTheme::light);
  EXPECT_EQ(firstHeard, (std::vector{Field::theme, Field::globalShortcut}));
  EXPECT_FALSE(changes_.empty()) << "the observer left in place still hears of changes";
  EXPECT_EQ(model->changeObserverCount(), 1u);
}

TEST_F(SettingsPresentationTest, WithoutASettingsServiceOnlyTheFailureCodeShows) {
  const auto model = makeModel(WayfernSettingsAccess::unavailable({}));
  model->start();
  settle();
  EXPECT_EQ(model->failureCode(), "settingsCompositionUnavailable");

  select(model->selectTheme(WayfernTheme::dark));

  EXPECT_EQ(model->theme(), WayfernTheme::followSystem);
  EXPECT_FALSE(model->globalShortcut());
  EXPECT_EQ(changes_, (std::vector{Field::failureCode, Field::failureMessage}));
  EXPECT_TRUE(locale_->onChanges.empty());
  EXPECT_TRUE(appearance_->applied.empty());
}

TEST_F(SettingsPresentationTest, ASelectionIsShownOnlyOnceStoredAndASecondOneWhileSavingIsDropped) {
  const auto model = makeModel();
  model->start();
  settle();
  changes_.clear();

  auto first = boost::asio::co_spawn(io_, model->selectTheme(WayfernTheme::dark), boost::asio::use_future);
  io_.restart();
  while (!model->isSavingTheme()) io_.poll_one();
  auto second = boost::asio::co_spawn(io_, model->selectTheme(WayfernTheme::light), boost::asio::use_future);
  io_.poll();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(model->isSavingTheme());
  EXPECT_EQ(model->theme(), WayfernTheme::followSystem);
  settle();
  first.get();

  EXPECT_EQ(model->theme(), WayfernTheme::dark);
  EXPECT_FALSE(model->isSavingTheme());
  EXPECT_EQ(*storedDocument().find("revision"), foundation::Json(foundation::JsonObject{{"rawValue", 2}}));
  // The save's end and the published state arrive separately, in either order.
  EXPECT_THAT(changes_, ::testing::UnorderedElementsAre(Field::isSavingTheme, Field::theme, Field::isSavingTheme));

  // The value already shown is not saved again.
  changes_.clear();
  select(model->selectTheme(WayfernTheme::dark));
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(*storedDocument().find("revision"), foundation::Json(foundation::JsonObject{{"rawValue", 2}}));
}

TEST_F(SettingsPresentationTest, AFailedSaveKeepsTheStoredValueAndShowsTheFailureCodeUntilTheNextReadyState) {
  placeSettings(testing::settingsFixtureText(13));
  const auto model = makeModel(foundation::testing::writeFailingWith(foundation::AtomicWriteFailure::Stage::atomicReplaceFailed, EIO));
  model->start();
  settle();

  select(model->selectGlobalShortcut(WayfernGlobalShortcut::doubleOption));

  EXPECT_EQ(model->globalShortcut(), WayfernGlobalShortcut::doubleCommand);
  EXPECT_EQ(model->failureCode(), "settingsAtomicReplaceFailed");
  EXPECT_FALSE(model->isSavingGlobalShortcut());

  placeSettings(testing::settingsFixtureText(13));
  const auto recovered = makeModel();
  recovered->start();
  settle();
  select(recovered->selectLanguagePreference(WayfernLanguagePreference::italian));
  EXPECT_EQ(recovered->effectiveLanguage(), WayfernLanguage::italian);
  EXPECT_FALSE(recovered->failureCode());
}

TEST_F(SettingsPresentationTest, AFailedStateWithoutSnapshotChangesOnlyTheFailure) {
  placeSettings(testing::settingsFixtureText(13), 0640);
  const auto model = makeModel();

  model->start();
  settle();

  EXPECT_EQ(model->failureCode(), "settingsInsecurePermissions");
  EXPECT_EQ(changes_, (std::vector{Field::failureCode, Field::failureMessage}));
  EXPECT_TRUE(appearance_->applied.empty());
  EXPECT_FALSE(model->globalShortcut());
}

TEST_F(SettingsPresentationTest, AnUnusableSettingsFileIsKeptAndThePersonIsToldWhatIsWrongWhereAndWhatToDo) {
  struct Case {
    const char* name;
    std::string bytes;
    ::mode_t fileMode;
    ::mode_t folderMode;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"open file", testing::settingsFixtureText(13), 0644, 0700,
       {"~/Corvane Talvo/Settings/settings-v1.json is not private to you (permissions 0644)", "chmod 600"}},
      {"open folder", testing::settingsFixtureText(13), 0600, 0755,
       {"~/Corvane Talvo/Settings is not private to you (permissions 0755)", "chmod 700"}},
      {"damaged file", "{\"schemaVersion\":", 0600, 0700,
       {"~/Corvane Talvo/Settings/settings-v1.json is damaged", "Move it aside"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    placeSettings(c.bytes, c.fileMode);
    ::chmod(settingsDirectory().c_str(), c.folderMode);
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath()),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    const auto model = WayfernSettingsPresentationModel::create(
        io_.get_executor(), WayfernSettingsAccess::available(WayfernSettingsHandle::create(
                                io_.get_executor(), store, [](const SettingsStoreFailure&) {})),
        appearance_, locale_, dataHome());

    model->start();
    settle();

    ASSERT_TRUE(model->failureMessage());
    for (const auto& part : c.says) EXPECT_THAT(*model->failureMessage(), ::testing::HasSubstr(part));
    EXPECT_THAT(*model->failureMessage(), ::testing::HasSubstr("The settings file was left as it is."));
    EXPECT_THAT(*model->failureMessage(), ::testing::Not(::testing::HasSubstr(dataHome().string())));
    ::chmod(settingsDirectory().c_str(), 0700);
    EXPECT_EQ(storedBytes(), c.bytes);
    EXPECT_EQ(foundation::testing::permissionBits(settingsPath()), c.fileMode);
  }
}

TEST_F(SettingsPresentationTest, TheEffectiveLanguageFollowsThePreferenceThenTheFirstSystemLanguageThatMaps) {
  locale_->identifiers = {"xx-YY", "pt-BR", "fr-FR"};
  const auto model = makeModel();
  EXPECT_EQ(model->effectiveLanguage(), WayfernLanguage::brazilianPortuguese);
  model->start();
  settle();

  auto languages = model->languageUpdates();
  const auto next = [this, &languages]() -> std::optional<WayfernLanguage> {
    auto value = boost::asio::co_spawn(io_, languages->next(), boost::asio::use_future);
    settle();
    if (value.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return value.get();
  };
  EXPECT_EQ(next(), WayfernLanguage::brazilianPortuguese);

  locale_->change({"pt-BR"});
  settle();
  select(model->selectLanguagePreference(WayfernLanguagePreference::hebrew));
  EXPECT_EQ(next(), WayfernLanguage::hebrew);

  // An explicit preference does not consult the system.
  locale_->change({"ja-JP"});
  settle();
  EXPECT_EQ(model->effectiveLanguage(), WayfernLanguage::hebrew);

  select(model->selectLanguagePreference(WayfernLanguagePreference::followSystem));
  EXPECT_EQ(model->effectiveLanguage(), WayfernLanguage::japanese);
  locale_->change({"xx"});
  settle();
  EXPECT_EQ(model->effectiveLanguage(), WayfernLanguage::english);
  io_.stop();  // the last read of the stream stays parked until the stream goes
}

}  // namespace
}  // namespace wayfern
