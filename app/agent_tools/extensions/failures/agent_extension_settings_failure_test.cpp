#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using SettingsFailure = AgentExtensionSettingsFailure;
using PostWriteFailure = AgentMcpConfigurationPostWriteFailure;

TEST(AgentExtensionSettingsFailureTest, EveryCaseHasItsStableCodeWhateverItCarries) {
  const auto busFailure = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::skillsList, true);
  const struct {
    SettingsFailure failure;
    std::string code;
  } cases[] = {
      {SettingsFailure::runtimeUnavailable(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()),
       "runtimeUnavailable"},
      {SettingsFailure::runtime(busFailure), busFailure.diagnosticCode()},
      {SettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::runtimeStopped()), "deliveryChannel"},
      {SettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::overflow()), "deliveryChannel"},
      {SettingsFailure::responseInvalid("skillsList"), "skillsListResponseInvalid"},
      {SettingsFailure::responseInvalid("configRead"), "configReadResponseInvalid"},
      {SettingsFailure::responseInvalid(""), "ResponseInvalid"},
      {SettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure::missingHost), "mcpOAuthAuthorizationURLInvalid"},
      {SettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure::invalidURL), "mcpOAuthAuthorizationURLInvalid"},
      {SettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure::embeddedCredentials),
       "mcpOAuthAuthorizationURLInvalid"},
      {SettingsFailure::authorization(AgentOAuthAuthorizationOpenFailure::systemOpenRejected),
       "mcpOAuthAuthorizationOpenRejected"},
      {SettingsFailure::resourceNotAdvertised("docs", "file:///a"), "mcpResourceNotAdvertised"},
      {SettingsFailure::resourceTooLarge(4'194'304), "mcpResourceTooLarge"},
      {SettingsFailure::resourceTooLarge(1), "mcpResourceTooLarge"},
      {SettingsFailure::resourceEncodingInvalid("file:///a"), "mcpResourceEncodingInvalid"},
      {SettingsFailure::mcpConfigurationInvalid(AgentMcpConfigurationValidationFailure::invalidName),
       "mcpConfigurationInvalidName"},
      {SettingsFailure::mcpConfigurationInvalid(AgentMcpConfigurationValidationFailure::invalidURL),
       "mcpConfigurationInvalidURL"},
      {SettingsFailure::mcpConfigurationInvalid(AgentMcpConfigurationValidationFailure::userLayerUnavailable),
       "mcpConfigurationUserLayerUnavailable"},
      {SettingsFailure::mcpConfigurationUnavailable("docs"), "mcpConfigurationUnavailable"},
      {SettingsFailure::mcpConfigurationUnavailable("other"), "mcpConfigurationUnavailable"},
      {SettingsFailure::mcpConfigurationConflict("docs"), "mcpConfigurationConflict"},
      {SettingsFailure::mcpConfigurationPostWrite("docs", PostWriteFailure::reload("7", busFailure)), "mcpConfigurationReloadAfterWrite"},
      {SettingsFailure::mcpConfigurationPostWrite("docs", PostWriteFailure::statusRead("7", busFailure)),
       "mcpConfigurationStatusReadAfterWrite"},
      {SettingsFailure::mcpConfigurationPostWrite("docs", PostWriteFailure::statusResponseInvalid("7")),
       "mcpConfigurationStatusResponseAfterWrite"},
      {SettingsFailure::mcpConfigurationPostWrite("docs", PostWriteFailure::statusMismatch("7", true, false)),
       "mcpConfigurationStatusMismatchAfterWrite"},
      {SettingsFailure::mcpConfigurationPostWrite("docs", PostWriteFailure::statusMismatch("8", false, true)),
       "mcpConfigurationStatusMismatchAfterWrite"},
      {SettingsFailure::workspaceUnavailable(), "workspaceUnavailable"},
      {SettingsFailure::selectionStale(), "selectionStale"},
      {SettingsFailure::oauthLoginFailed(), "mcpOAuthLoginFailed"},
      {SettingsFailure::mcpConfigurationWriteInvalid(), "mcpConfigurationWriteInvalid"},
  };
  for (const auto& test : cases) EXPECT_EQ(test.failure.code(), test.code);
}

TEST(AgentExtensionSettingsFailureTest, ValidationCodesFollowTheCaseNames) {
  const std::pair<AgentMcpConfigurationValidationFailure, const char*> cases[] = {
      {AgentMcpConfigurationValidationFailure::hostOwnedServerName, "mcpConfigurationHostOwnedServerName"},
      {AgentMcpConfigurationValidationFailure::invalidWorkingDirectory, "mcpConfigurationInvalidWorkingDirectory"},
      {AgentMcpConfigurationValidationFailure::invalidOAuth, "mcpConfigurationInvalidOAuth"},
      {AgentMcpConfigurationValidationFailure::unexpectedConfigFile, "mcpConfigurationUnexpectedConfigFile"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(code(failure), expected);
}

TEST(AgentExtensionSettingsFailureTest, CasesCompareByTheirPayloads) {
  EXPECT_EQ(SettingsFailure::responseInvalid("pluginList"), SettingsFailure::responseInvalid("pluginList"));
  EXPECT_NE(SettingsFailure::responseInvalid("pluginList"), SettingsFailure::responseInvalid("pluginRead"));
  EXPECT_NE(SettingsFailure::mcpConfigurationConflict("a"), SettingsFailure::mcpConfigurationUnavailable("a"));
  EXPECT_EQ(SettingsFailure::responseInvalid("pluginList").operation(), "pluginList");
  EXPECT_EQ(SettingsFailure::selectionStale().operation(), "");
  EXPECT_NE(PostWriteFailure::statusMismatch("7", true, false), PostWriteFailure::statusMismatch("7", false, true));
}

}  // namespace
}  // namespace wayfern
