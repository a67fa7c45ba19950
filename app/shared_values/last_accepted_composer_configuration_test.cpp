#include "app/shared_values/last_accepted_composer_configuration.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Field = SettingsComposerConfigurationField;

using testing::repeated;

ResolvedPermissionConfiguration configurationFor(AgentModeSelection selection) {
  return {std::move(selection),
          AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
          AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};
}

LastAcceptedComposerConfiguration composer(std::string route, std::string revision, std::string effort) {
  return {std::move(route), std::move(revision), std::move(effort), AgentModeSelection::requestApproval(),
          configurationFor(AgentModeSelection::requestApproval())};
}

TEST(ComposerConfigurationField, TextRulesInOrder) {
  struct Case {
    std::string text;
    std::optional<SettingsValidationFailure> expected;
  };
  const Field field = Field::reasoningEffort;
  const Case cases[] = {
      {"medium", std::nullopt},
      {repeated("a", 256), std::nullopt},
      {repeated("a", 257), SettingsValidationFailure::composerConfigurationFieldTooLong(field)},
      {repeated("\xE2\x82\xAC", 86),
       SettingsValidationFailure::composerConfigurationFieldTooLong(field)},  // 86 characters, 258 bytes
      {"", SettingsValidationFailure::emptyComposerConfigurationField(field)},
      {"route\nid", SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(field)},
      {"route\xE2\x80\x8Bid",
       SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(field)},  // zero-width space
      {repeated("a", 300) + "\n",
       SettingsValidationFailure::composerConfigurationFieldTooLong(field)},  // length is checked first
  };
  for (const auto& c : cases) {
    const auto result = validateComposerConfigurationField(field, c.text);
    if (c.expected) {
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(result.error(), *c.expected) << c.text;
    } else {
      EXPECT_TRUE(result) << c.text;
    }
  }
}

TEST(ComposerConfigurationField, TextForms) {
  EXPECT_EQ(rawValue(Field::modelRouteID), "modelRouteID");
  EXPECT_EQ(rawValue(Field::modelCatalogRevision), "modelCatalogRevision");
  EXPECT_EQ(rawValue(Field::reasoningEffort), "reasoningEffort");
  EXPECT_EQ(settingsComposerConfigurationFieldFromRawValue("modelCatalogRevision"), Field::modelCatalogRevision);
  EXPECT_EQ(settingsComposerConfigurationFieldFromRawValue("effort"), std::nullopt);
  EXPECT_EQ(settingsComposerConfigurationFieldFromRawValue("modelrouteid"), std::nullopt);
}

TEST(LastAcceptedComposerConfiguration, ValidateReportsTheFirstFailingField) {
  struct Case {
    LastAcceptedComposerConfiguration configuration;
    SettingsValidationFailure expected;
  };
  const Case cases[] = {
      {composer("", "", ""), SettingsValidationFailure::emptyComposerConfigurationField(Field::modelRouteID)},
      {composer("route", "", "\n"),
       SettingsValidationFailure::emptyComposerConfigurationField(Field::modelCatalogRevision)},
      {composer("route", "rev\t1", ""),
       SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(Field::modelCatalogRevision)},
      {composer("route", "rev", repeated("x", 257)),
       SettingsValidationFailure::composerConfigurationFieldTooLong(Field::reasoningEffort)},
      {composer("route\n", "rev", ""),
       SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(Field::modelRouteID)},
  };
  for (const auto& c : cases) {
    const auto result = LastAcceptedComposerConfiguration::validate(c.configuration);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
  }
  // Text failures come before the agent-mode check.
  auto both = composer("", "rev", "high");
  both.agentMode = AgentModeSelection::fullAccess();
  EXPECT_EQ(LastAcceptedComposerConfiguration::validate(both).error(),
            SettingsValidationFailure::emptyComposerConfigurationField(Field::modelRouteID));
}

TEST(LastAcceptedComposerConfiguration, AgentModeMustBeTheConfigurationsSelection) {
  const AgentPermissionProfileID a{"a"};
  const AgentPermissionProfileID b{"b"};
  struct Case {
    AgentModeSelection agentMode;
    AgentModeSelection selection;
    bool valid;
  };
  const Case cases[] = {
      {AgentModeSelection::approveForMe(), AgentModeSelection::approveForMe(), true},
      {AgentModeSelection::fullAccess(), AgentModeSelection::approveForMe(), false},
      {AgentModeSelection::namedPermissionProfile(a), AgentModeSelection::namedPermissionProfile(a), true},
      {AgentModeSelection::namedPermissionProfile(a), AgentModeSelection::namedPermissionProfile(b), false},
      {AgentModeSelection::namedPermissionProfile(a), AgentModeSelection::legacyPermissionProfile(a), false},
      {AgentModeSelection::customConfiguration(), AgentModeSelection::requestApproval(), false},
  };
  for (const auto& c : cases) {
    // The sandbox and approval fields are not examined, so an inconsistent pairing still passes.
    const LastAcceptedComposerConfiguration configuration{"route", "rev", "high", c.agentMode, configurationFor(c.selection)};
    const auto result = LastAcceptedComposerConfiguration::validate(configuration);
    if (c.valid) {
      EXPECT_EQ(result, configuration);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), SettingsValidationFailure::invalidAgentMode());
    }
  }
}

TEST(LastAcceptedComposerConfiguration, JsonUsesTheFieldNamesAndRequiresThemAll) {
  const auto configuration = composer("route-1", "2024.1", "high");
  const auto json = toJSON(configuration);
  EXPECT_EQ(*foundation::writeJson(json),
            R"({"agentMode":{"kind":"requestApproval"},"modelCatalogRevision":"2024.1","modelRouteID":"route-1",)"
            R"("permissionConfiguration":{"approvalPolicy":"on-request","approvalsReviewer":"user",)"
            R"("sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}},"selection":{"kind":"requestApproval"}},)"
            R"("reasoningEffort":"high"})");
  EXPECT_EQ(foundation::decodeJSON<LastAcceptedComposerConfiguration>(json), configuration);

  for (const char* key : {"modelRouteID", "modelCatalogRevision", "reasoningEffort", "agentMode",
                          "permissionConfiguration"}) {
    auto missing = json;
    missing.ifObject()->erase(key);
    const auto decoded = foundation::decodeJSON<LastAcceptedComposerConfiguration>(missing);
    ASSERT_FALSE(decoded) << key;
    EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::keyNotFound) << key;
  }

  // Decoding does not validate.
  auto empty = json;
  (*empty.ifObject())["modelRouteID"] = foundation::Json("");
  EXPECT_TRUE(foundation::decodeJSON<LastAcceptedComposerConfiguration>(empty));
}

}  // namespace
}  // namespace wayfern
