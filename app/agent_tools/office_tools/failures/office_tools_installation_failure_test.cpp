#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using PreparationFailure = OfficeToolsInstallationFailure;

std::string jsonText(const PreparationFailure& failure) { return foundation::writeJson(failure.jsonValue()).value(); }

TEST(OfficeToolsInstallationFailureTest, PackageFailuresCarryTheirCodesAndDetails) {
  const std::vector<std::pair<MacOSOfficeToolsFailure, std::string>> cases = {
      {MacOSOfficeToolsFailure::httpStatus(404),
       R"({"code":"httpStatus","details":"Download HTTP 404","httpStatus":404,"stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::download("lost"),
       R"({"code":"downloadFailed","details":"Download: lost","stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::integrity("/r/x", "why"),
       R"({"code":"integrityFailed","details":"Integrity: /r/x: why","path":"/r/x","stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::filesystem("openInstallLock", "errno=40"),
       R"({"code":"filesystemFailed","details":"openInstallLock: errno=40","operation":"openInstallLock",)"
       R"("stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::command("/usr/bin/tar", 2, "bad"),
       R"({"code":"commandFailed","details":"/usr/bin/tar exited 2: bad","executable":"/usr/bin/tar",)"
       R"("exitStatus":2,"stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::cleanup("first", "second"),
       R"({"code":"cleanupFailed","details":"first; cleanup: second","originalFailure":"first",)"
       R"("stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::busy(),
       R"({"code":"installationBusy","details":"Office Tools installation is already running.",)"
       R"("stage":"sharedPackage"})"},
      {MacOSOfficeToolsFailure::cancelled(),
       R"({"code":"installationCancelled","details":"Office Tools installation cancelled.","stage":"sharedPackage"})"},
  };
  for (const auto& [installerFailure, json] : cases) {
    const auto failure = PreparationFailure::fromError(installerFailure);
    EXPECT_EQ(failure, PreparationFailure::package(installerFailure));
    EXPECT_EQ(failure.detailText(), installerFailure.description());
    EXPECT_EQ(jsonText(failure), json);
  }
  EXPECT_EQ(
      *PreparationFailure::package(MacOSOfficeToolsFailure::unsupportedArchitecture()).jsonValue().findString("code"),
      "unsupportedArchitecture");
}

TEST(OfficeToolsInstallationFailureTest, RegistrationFailuresReadAsTheirFixedTexts) {
  const auto conflict = PreparationFailure::selectionConflict("/m/marketplace.json", std::nullopt, std::nullopt);
  EXPECT_EQ(conflict.detailText(),
            "Office plugin conflict: expected /m/marketplace.json at 0.2.1-app.10; observed missing at unknown.");
  EXPECT_EQ(jsonText(conflict),
            R"({"code":"officePluginSelectionConflict","expectedMarketplacePath":"/m/marketplace.json",)"
            R"("expectedVersion":"0.2.1-app.10","observedMarketplacePath":null,"observedVersion":null,)"
            R"("stage":"officialPluginService"})");
  EXPECT_EQ(PreparationFailure::selectionConflict("/a", "/b", "0.2.1-app.9").detailText(),
            "Office plugin conflict: expected /a at 0.2.1-app.10; observed /b at 0.2.1-app.9.");

  const auto none = PreparationFailure::registrationUnconfirmed({});
  EXPECT_EQ(none.detailText(), "Office skills not confirmed: ");
  EXPECT_EQ(jsonText(none), R"({"code":"officeSkillsNotConfirmed","loadedSkills":[],"stage":"officialPluginService"})");
  EXPECT_EQ(PreparationFailure::registrationUnconfirmed({"a", "b"}).detailText(), "Office skills not confirmed: a, b");

  AgentPluginInstallBlockReason review{AgentPluginInstallBlockReason::Kind::installationInterstitialRequired, {}, {}};
  EXPECT_EQ(PreparationFailure::blocked(review).detailText(), "pluginInstallationReviewUnsupported");
  EXPECT_EQ(jsonText(PreparationFailure::blocked(review)),
            R"({"code":"pluginInstallationReviewUnsupported","stage":"officialPluginService"})");
}

TEST(OfficeToolsInstallationFailureTest, PluginAndOtherErrorsNameTheirCause) {
  const auto plugin = PreparationFailure::fromError(AgentExtensionSettingsFailure::responseInvalid("skillsList"));
  EXPECT_EQ(plugin.kind(), PreparationFailure::Case::plugin);
  const std::string words = "The agent runtime's answer about the skills list could not be read.";
  EXPECT_EQ(plugin.detailText(), "skillsListResponseInvalid: " + words);
  EXPECT_EQ(*plugin.jsonValue().findString("details"), words);
  EXPECT_EQ(*plugin.jsonValue().findString("stage"), "officialPluginService");

  // The settings page shows the text: words with what the runtime answered, never a type name.
  using Method = AgentRuntimeMethod;
  const std::vector<std::pair<AgentExtensionSettingsFailure, std::string>> texts = {
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::serverError(
           Method::pluginInstall, VadedRequestID::integer(7), -32603, "no marketplace \"office\"", std::nullopt)),
       R"(The request to the agent runtime failed: the agent runtime refused "plugin/install" with error -32603: )"
       R"("no marketplace \"office\"".)"},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::deadlineExceeded(Method::pluginList, true)),
       R"(The request to the agent runtime failed: no answer to "plugin/list" came in time; )"
       "it may have run all the same."},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::commandQueueFull(Method::pluginList, 64)),
       R"(The request to the agent runtime failed: "plugin/list" was not sent: 64 requests are already waiting.)"},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()),
       "The request to the agent runtime failed: the agent runtime is not running."},
      {AgentExtensionSettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::runtimeStopped()),
       "The news from the agent runtime stopped: the agent runtime stopped."},
      {AgentExtensionSettingsFailure::resourceNotAdvertised("docs", "file:///a"),
       R"(The MCP server "docs" does not offer the resource "file:///a".)"},
      {AgentExtensionSettingsFailure::responseInvalid("plugin/list"),
       R"(The agent runtime's answer about the request "plugin/list" could not be read.)"},
      {AgentExtensionSettingsFailure::selectionStale(),
       "The skill or server is gone, or the same change is under way."},
  };
  for (const auto& [extensionFailure, expected] : texts) {
    const auto failure = PreparationFailure::plugin(extensionFailure);
    EXPECT_EQ(failure.detailText(), extensionFailure.code() + ": " + expected);
    EXPECT_EQ(*failure.jsonValue().findString("details"), expected);
    EXPECT_EQ(*failure.jsonValue().findString("code"), extensionFailure.code());
  }

  const auto other = PreparationFailure::fromError(std::string("applicationTerminating"));
  EXPECT_EQ(other, PreparationFailure::preparation("applicationTerminating"));
  EXPECT_EQ(other.detailText(), "applicationTerminating");
  EXPECT_EQ(jsonText(other),
            R"({"code":"preparationFailed","details":"applicationTerminating","stage":"prepareInstallation"})");
  EXPECT_EQ(PreparationFailure::fromError(other), other);
}

}  // namespace
}  // namespace wayfern
