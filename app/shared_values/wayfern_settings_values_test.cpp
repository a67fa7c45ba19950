#include "app/shared_values/wayfern_settings_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Field = SettingsComposerConfigurationField;

using testing::json;

using testing::thread;

using testing::requestApproval;

// A snapshot as it might come out of the settings file: decoded without any checks.
ThreadPermissionRecoverySnapshot stored(std::string_view threadID, std::string path,
                                        ResolvedPermissionConfiguration configuration = requestApproval()) {
  const auto json = foundation::JsonObjectWriter()
                        .set("threadID", std::string(threadID))
                        .set("workspacePath", std::move(path))
                        .set("configuration", configuration)
                        .done();
  return *foundation::decodeJSON<ThreadPermissionRecoverySnapshot>(json);
}

std::vector<MascotAppearanceID> mascots(std::initializer_list<const char*> names) {
  std::vector<MascotAppearanceID> ids;
  for (const char* name : names) ids.push_back(*MascotAppearanceID::make(name));
  return ids;
}

TEST(WayfernSettingsValues, DefaultsAndTheirStoredForm) {
  const auto& defaults = WayfernSettingsValues::defaultValues();
  EXPECT_EQ(&defaults, &WayfernSettingsValues::defaultValues());
  EXPECT_EQ(*foundation::writeJson(toJSON(defaults)),
            R"({"globalShortcut":"doubleOption","hasConfirmedMascotHide":false,)"
            R"("hasShownFullscreenMascotHandoffHint":false,"isMascotVisible":true,"languagePreference":"followSystem",)"
            R"("preferredModelService":"corvane","theme":"followSystem","threadPermissionRecoverySnapshots":[]})");
  EXPECT_EQ(WayfernSettingsValues::validate(defaults), defaults);
}

TEST(WayfernSettingsValues, DefaultRecordIsCreatedOnceAcrossThreads) {
  std::vector<const WayfernSettingsValues*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < seen.size(); ++index) {
    threads.emplace_back([&seen, index] { seen[index] = &WayfernSettingsValues::defaultValues(); });
  }
  for (auto& worker : threads) worker.join();
  for (const auto* values : seen) EXPECT_EQ(values, seen.front());
}

TEST(WayfernSettingsValues, EveryFieldRoundTrips) {
  WayfernSettingsValues values;
  values.preferredModelService = ModelService::vodidud;
  values.hasShownMenuBarMascotHint = false;
  values.preferredComposerReasoningEffort = "high";
  values.preferredComposerModelRouteID = "route-1";
  values.preferredComposerAgentMode = AgentModeSelection::legacyPermissionProfile(AgentPermissionProfileID{"team"});
  values.lastAcceptedComposerConfiguration =
      LastAcceptedComposerConfiguration{"route-1", "rev-9", "high", AgentModeSelection::requestApproval(), requestApproval()};
  values.threadPermissionRecoverySnapshots = {stored("t1", "/a"), stored("t2", "/b")};
  values.theme = WayfernTheme::dark;
  values.languagePreference = WayfernLanguagePreference::brazilianPortuguese;
  values.globalShortcut = WayfernGlobalShortcut::doubleShift;
  values.mascotAppearanceID = *MascotAppearanceID::make("fox");
  values.homeMascotAppearanceIDs = mascots({"a", "b", "c", "d", "e", "f", "g"});
  values.hasShownFullscreenMascotHandoffHint = true;
  values.isMascotVisible = false;
  values.hasConfirmedMascotHide = true;

  const auto json = toJSON(values);
  EXPECT_EQ(json.ifObject()->size(), 15u);
  EXPECT_EQ(*json.find("theme"), foundation::Json("dark"));
  EXPECT_EQ(*json.find("languagePreference"), foundation::Json("brazilianPortuguese"));
  EXPECT_EQ(*json.find("preferredModelService"), foundation::Json("vodidud"));
  EXPECT_EQ(foundation::decodeJSON<WayfernSettingsValues>(json), values);
  EXPECT_EQ(WayfernSettingsValues::validate(values), values);
}

TEST(WayfernSettingsValues, OptionalKeysMayBeMissingOrNullOthersAreRequired) {
  const auto defaultsJson = toJSON(WayfernSettingsValues::defaultValues());

  auto withoutService = defaultsJson;
  withoutService.ifObject()->erase("preferredModelService");
  const auto decoded = foundation::decodeJSON<WayfernSettingsValues>(withoutService);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->preferredModelService, std::nullopt);
  EXPECT_NE(*decoded, WayfernSettingsValues::defaultValues());

  auto nulls = defaultsJson;
  for (const char* key : {"preferredModelService", "hasShownMenuBarMascotHint", "preferredComposerReasoningEffort",
                          "preferredComposerModelRouteID", "preferredComposerAgentMode",
                          "lastAcceptedComposerConfiguration", "mascotAppearanceID", "homeMascotAppearanceIDs"}) {
    (*nulls.ifObject())[key] = foundation::Json();
  }
  (*nulls.ifObject())["someFutureKey"] = foundation::Json(1);
  EXPECT_EQ(foundation::decodeJSON<WayfernSettingsValues>(nulls), *decoded);

  for (const char* key : {"threadPermissionRecoverySnapshots", "theme", "languagePreference", "globalShortcut",
                          "hasShownFullscreenMascotHandoffHint", "isMascotVisible", "hasConfirmedMascotHide"}) {
    auto missing = defaultsJson;
    missing.ifObject()->erase(key);
    const auto failed = foundation::decodeJSON<WayfernSettingsValues>(missing);
    ASSERT_FALSE(failed) << key;
    EXPECT_EQ(failed.error().kind, foundation::DecodingFailure::Kind::keyNotFound) << key;
  }
}

TEST(WayfernSettingsValues, UnknownTextsAndInvalidIdentifiersFailTheWholeDecode) {
  struct Case {
    const char* key;
    foundation::Json value;
  };
  const Case cases[] = {
      {"preferredModelService", foundation::Json("VodiDUD")},
      {"theme", foundation::Json("Dark")},
      {"theme", foundation::Json("system")},
      {"languagePreference", foundation::Json("de")},
      {"globalShortcut", foundation::Json("doubleControl")},
      {"mascotAppearanceID", foundation::Json("fox.night")},
      {"homeMascotAppearanceIDs", json(R"(["a","b c"])")},
      {"isMascotVisible", foundation::Json("true")},
      {"preferredComposerAgentMode", json(R"({"kind":"namedPermissionProfile","permissionProfileID":""})")},
  };
  for (const auto& c : cases) {
    auto json = toJSON(WayfernSettingsValues::defaultValues());
    (*json.ifObject())[c.key] = c.value;
    const auto decoded = foundation::decodeJSON<WayfernSettingsValues>(json);
    ASSERT_FALSE(decoded) << c.key;
    EXPECT_EQ(decoded.error().codingPath.front(), c.key);
  }
}

TEST(WayfernSettingsValues, ValidateReportsTheFirstFailureInOrder) {
  const auto sevenDistinct = mascots({"a", "b", "c", "d", "e", "f", "g"});
  const auto badComposer = LastAcceptedComposerConfiguration{"route", "rev", "high", AgentModeSelection::fullAccess(),
                                                             requestApproval()};
  const ResolvedPermissionConfiguration inconsistent{
      AgentModeSelection::fullAccess(),
      AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":danger-full-access"}),
      AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};

  struct Case {
    const char* name;
    WayfernSettingsValues values;
    SettingsValidationFailure expected;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* name, auto change, SettingsValidationFailure expected) {
    WayfernSettingsValues values;
    change(values);
    cases.push_back({name, std::move(values), std::move(expected)});
  };
  using WSV = WayfernSettingsValues;
  add(
      "relative path", [](WSV& v) { v.threadPermissionRecoverySnapshots = {stored("t", "relative")}; },
      SettingsValidationFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
  add(
      "dot segment", [](WSV& v) { v.threadPermissionRecoverySnapshots = {stored("t", "/a/./b")}; },
      SettingsValidationFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
  add(
      "inconsistent configuration",
      [&](WSV& v) { v.threadPermissionRecoverySnapshots = {stored("t", "/a", inconsistent)}; },
      SettingsValidationFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::permissionConfigurationInvalid));
  add("duplicate thread",
      [](WSV& v) { v.threadPermissionRecoverySnapshots = {stored("t", "/a"), stored("u", "/b"), stored("t", "/c")}; },
      SettingsValidationFailure::duplicateThreadPermissionSnapshot());
  add(
      "relative path before duplicate",
      [](WSV& v) {
        v.threadPermissionRecoverySnapshots = {stored("t", "/a"), stored("t", "b")};
      },
      SettingsValidationFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
  add("duplicate before a later bad path",
      [](WSV& v) { v.threadPermissionRecoverySnapshots = {stored("t", "/a"), stored("t", "/b"), stored("u", "c")}; },
      SettingsValidationFailure::duplicateThreadPermissionSnapshot());
  add(
      "snapshots before home mascots",
      [&](WSV& v) {
        v.threadPermissionRecoverySnapshots = {stored("t", "x")};
        v.homeMascotAppearanceIDs = mascots({"a"});
      },
      SettingsValidationFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
  add("six mascots", [](WSV& v) { v.homeMascotAppearanceIDs = mascots({"a", "b", "c", "d", "e", "f"}); },
      SettingsValidationFailure::invalidHomeMascotAppearanceCount(6));
  add(
      "no mascots", [](WSV& v) { v.homeMascotAppearanceIDs = mascots({}); },
      SettingsValidationFailure::invalidHomeMascotAppearanceCount(0));
  add("count before duplicates",
      [](WSV& v) { v.homeMascotAppearanceIDs = mascots({"a", "a", "b", "c", "d", "e", "f", "g"}); },
      SettingsValidationFailure::invalidHomeMascotAppearanceCount(8));
  add("repeated mascot", [](WSV& v) { v.homeMascotAppearanceIDs = mascots({"a", "b", "c", "d", "e", "f", "a"}); },
      SettingsValidationFailure::duplicateHomeMascotAppearance());
  add("mascots before route",
      [&](WSV& v) {
        v.homeMascotAppearanceIDs = mascots({"a"});
        v.preferredComposerModelRouteID = "";
      },
      SettingsValidationFailure::invalidHomeMascotAppearanceCount(1));
  add("route before effort",
      [](WSV& v) {
        v.preferredComposerModelRouteID = "route\n";
        v.preferredComposerReasoningEffort = "";
      },
      SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(Field::modelRouteID));
  add("empty effort", [](WSV& v) { v.preferredComposerReasoningEffort = ""; },
      SettingsValidationFailure::emptyComposerConfigurationField(Field::reasoningEffort));
  add("effort before composer",
      [&](WSV& v) {
        v.preferredComposerReasoningEffort = std::string(257, 'x');
        v.lastAcceptedComposerConfiguration = badComposer;
      },
      SettingsValidationFailure::composerConfigurationFieldTooLong(Field::reasoningEffort));
  add(
      "composer", [&](WSV& v) { v.lastAcceptedComposerConfiguration = badComposer; },
      SettingsValidationFailure::invalidAgentMode());

  for (const auto& c : cases) {
    const auto result = WayfernSettingsValues::validate(c.values);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
  // Seven distinct mascots pass, and the home list may be absent.
  WayfernSettingsValues withMascots;
  withMascots.homeMascotAppearanceIDs = sevenDistinct;
  EXPECT_TRUE(WayfernSettingsValues::validate(withMascots));
}

TEST(WayfernSettingsValues, ValidateReturnsTheRebuiltSnapshots) {
  WayfernSettingsValues values;
  values.threadPermissionRecoverySnapshots = {stored("t1", "/work/one/"), stored("t2", "/work/two")};
  values.theme = WayfernTheme::light;
  const auto validated = WayfernSettingsValues::validate(values);
  ASSERT_TRUE(validated);
  ASSERT_EQ(validated->threadPermissionRecoverySnapshots.size(), 2u);
  EXPECT_EQ(validated->threadPermissionRecoverySnapshots[0].workspacePath(), "/work/one");
  EXPECT_EQ(validated->threadPermissionRecoverySnapshots[0].threadID(), thread("t1"));
  EXPECT_EQ(validated->threadPermissionRecoverySnapshots[1], values.threadPermissionRecoverySnapshots[1]);
  auto expected = values;
  expected.threadPermissionRecoverySnapshots[0] = stored("t1", "/work/one");
  EXPECT_EQ(*validated, expected);
}

}  // namespace
}  // namespace wayfern
