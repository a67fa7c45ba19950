// Loading settings files of the schemas 6 to 12: converted into the current values, validated and
// written back at once as schema 13 with the next revision.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "app/home_settings/settings_store/settings_file.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern {
namespace {

using Failure = SettingsStoreFailure;
using testing::settingsFixtureText;

std::string withReplaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture lacks " + std::string(from));
  return text.replace(at, from.size(), to);
}

class SettingsFileMigrationTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  SettingsFile file() const { return SettingsFile(settingsPath()); }
};

TEST_F(SettingsFileMigrationTest, EverySchemaIsReadWithItsOwnKeysAndRewrittenAtTheNextRevision) {
  const std::vector<MascotAppearanceID> home = [] {
    std::vector<MascotAppearanceID> ids;
    for (const char* name : {"corvid", "heron", "otter", "lynx", "moth", "newt", "wren"}) {
      ids.push_back(*MascotAppearanceID::make(name));
    }
    return ids;
  }();
  struct Expected {
    int schema;
    std::uint64_t revision;
    std::optional<ModelService> modelService;
    std::optional<std::string> routeID;
    std::optional<AgentModeSelection> agentMode;
    WayfernTheme theme;
    WayfernLanguagePreference language;
    WayfernGlobalShortcut shortcut;
    bool fullscreenHint;
    std::size_t snapshotCount;
  };
  using Language = WayfernLanguagePreference;
  using Shortcut = WayfernGlobalShortcut;
  const Expected cases[] = {
      // 6: route and agent mode come from the composer configuration; language and shortcut are not read.
      {6, 8, std::nullopt, "route-R", AgentModeSelection::fullAccess(), WayfernTheme::dark, Language::followSystem,
       Shortcut::doubleOption, false, 1},
      {7, 4, std::nullopt, "route-7", std::nullopt, WayfernTheme::light, Language::followSystem, Shortcut::doubleOption,
       false, 0},
      {8, 5, std::nullopt, std::nullopt, std::nullopt, WayfernTheme::followSystem, Language::japanese,
       Shortcut::doubleOption, false, 0},
      {9, 5, std::nullopt, std::nullopt, std::nullopt, WayfernTheme::dark, Language::french, Shortcut::doubleShift, false,
       0},
      {10, 6, std::nullopt, "route-pref", AgentModeSelection::approveForMe(), WayfernTheme::light, Language::hebrew,
       Shortcut::doubleCommand, false, 2},
      {11, 7, std::nullopt, std::nullopt, std::nullopt, WayfernTheme::dark, Language::english, Shortcut::doubleOption,
       true, 0},
      // 12 is read by the current reader, every field as stored.
      {12, 42, ModelService::vodidud, "route-12", std::nullopt, WayfernTheme::light, Language::brazilianPortuguese,
       Shortcut::doubleShift, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("schema " + std::to_string(c.schema));
    placeSettings(settingsFixtureText(c.schema));

    const auto loaded = file().loadFromDisk();

    ASSERT_TRUE(loaded) << loaded.error().code();
    const WayfernSettingsValues& values = loaded->values;
    EXPECT_EQ(loaded->revision, SettingsRevision{c.revision});
    EXPECT_EQ(values.preferredModelService, c.modelService);
    EXPECT_EQ(values.preferredComposerModelRouteID, c.routeID);
    EXPECT_EQ(values.preferredComposerAgentMode, c.agentMode);
    EXPECT_EQ(values.theme, c.theme);
    EXPECT_EQ(values.languagePreference, c.language);
    EXPECT_EQ(values.globalShortcut, c.shortcut);
    EXPECT_EQ(values.hasShownFullscreenMascotHandoffHint, c.fullscreenHint);
    EXPECT_EQ(values.threadPermissionRecoverySnapshots.size(), c.snapshotCount);
    if (c.schema < 12) {
      EXPECT_FALSE(values.hasShownMenuBarMascotHint);
      EXPECT_FALSE(values.preferredComposerReasoningEffort);
      EXPECT_TRUE(values.isMascotVisible);
      EXPECT_FALSE(values.hasConfirmedMascotHide);
    }

    const foundation::Json written = storedDocument();
    EXPECT_EQ(*written.find("schemaVersion"), foundation::Json(13));
    EXPECT_EQ(file().decodeCurrentEnvelope(storedBytes()), loaded);
    EXPECT_EQ(written.find("values")->find("preferredModelService") != nullptr, c.modelService.has_value());
    EXPECT_EQ(strayEntries(), 0);

    // Loaded again, the file takes the current path and stays as it is.
    const std::string rewritten = storedBytes();
    EXPECT_EQ(file().loadFromDisk(), loaded);
    EXPECT_EQ(storedBytes(), rewritten);
  }
}

TEST_F(SettingsFileMigrationTest, StoredComposerAndMascotValuesCarryOver) {
  placeSettings(settingsFixtureText(10));

  const auto values = file().loadFromDisk().value().values;

  ASSERT_TRUE(values.lastAcceptedComposerConfiguration);
  EXPECT_EQ(values.lastAcceptedComposerConfiguration->modelRouteID, "route-10");
  ASSERT_TRUE(values.homeMascotAppearanceIDs);
  EXPECT_EQ(values.homeMascotAppearanceIDs->size(), 7u);
  EXPECT_EQ(values.threadPermissionRecoverySnapshots.at(0).threadID(), testing::threadNamed("thr_b"));
}

TEST_F(SettingsFileMigrationTest, ASchemaSixFileWithoutComposerConfigurationHasNoPreferredRouteOrMode) {
  placeSettings(withReplaced(settingsFixtureText(6), R"("lastAcceptedComposerConfiguration")", R"("notRead")"));

  const auto values = file().loadFromDisk().value().values;

  EXPECT_FALSE(values.preferredComposerModelRouteID);
  EXPECT_FALSE(values.preferredComposerAgentMode);
  EXPECT_FALSE(values.lastAcceptedComposerConfiguration);
}

TEST_F(SettingsFileMigrationTest, FilesThatCannotBeMigratedStayUntouched) {
  const std::string path = settingsPath().string();
  struct Case {
    const char* name;
    std::string bytes;
    Failure failure;
  };
  const Case cases[] = {
      {"schema 8 without its language", withReplaced(settingsFixtureText(8), R"("languagePreference")", R"("x")"),
       Failure::decodingFailed(path)},
      {"schema 11 without its hint",
       withReplaced(settingsFixtureText(11), R"("hasShownFullscreenMascotHandoffHint")", R"("x")"),
       Failure::decodingFailed(path)},
      {"schema 9 without a revision", withReplaced(settingsFixtureText(9), R"("revision")", R"("x")"),
       Failure::decodingFailed(path)},
      {"schema 10 with five home mascots",
       withReplaced(withReplaced(settingsFixtureText(10), R"("newt",)", ""), R"("moth",)", ""),
       Failure::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(5))},
      {"schema 7 at the last revision",
       withReplaced(settingsFixtureText(7), R"("rawValue": 3)", R"("rawValue": 18446744073709551615)"),
       Failure::revisionExhausted()},
      {"schema 12 at the last revision",
       withReplaced(settingsFixtureText(12), R"("rawValue": 41)", R"("rawValue": 18446744073709551615)"),
       Failure::revisionExhausted()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    placeSettings(c.bytes);

    EXPECT_EQ(file().loadFromDisk(), std::unexpected(c.failure));
    EXPECT_EQ(storedBytes(), c.bytes);
  }
}

}  // namespace
}  // namespace wayfern
