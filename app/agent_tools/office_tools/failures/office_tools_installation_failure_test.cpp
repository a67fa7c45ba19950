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
  const auto plugin = PreparationFailure::fromError(AgentExtensionSettingsFailure::responseInvalid("plugin/list"));
  EXPECT_EQ(plugin.kind(), PreparationFailure::Case::plugin);
  const std::string rendering = R"(Wayfern.AgentExtensionSettingsFailure.responseInvalid("plugin/list"))";
  EXPECT_EQ(plugin.detailText(),
            AgentExtensionSettingsFailure::responseInvalid("plugin/list").code() + ": " + rendering);
  EXPECT_EQ(*plugin.jsonValue().findString("details"), rendering);
  EXPECT_EQ(*plugin.jsonValue().findString("stage"), "officialPluginService");

  // What the runtime answered reaches the text: a bus failure with the values of its own case.
  using Method = AgentRuntimeMethod;
  const std::vector<std::pair<AgentExtensionSettingsFailure, std::string>> renderings = {
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::serverError(
           Method::pluginInstall, VadedRequestID::integer(7), -32603, "no marketplace \"office\"", std::nullopt)),
       R"(Wayfern.AgentExtensionSettingsFailure.runtime(serverError(method: "plugin/install", code: -32603, )"
       R"(message: "no marketplace \"office\"")))"},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::deadlineExceeded(Method::pluginList, true)),
       R"(Wayfern.AgentExtensionSettingsFailure.runtime(deadlineExceeded(method: "plugin/list", )"
       R"(requestMayHaveExecuted: true)))"},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::commandQueueFull(Method::pluginList, 64)),
       R"(Wayfern.AgentExtensionSettingsFailure.runtime(commandQueueFull(method: "plugin/list", limit: 64)))"},
      {AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()),
       "Wayfern.AgentExtensionSettingsFailure.runtime(runtimeUnavailable)"},
      {AgentExtensionSettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure::runtimeStopped()),
       "Wayfern.AgentExtensionSettingsFailure.delivery(runtimeStopped)"},
      {AgentExtensionSettingsFailure::resourceNotAdvertised("docs", "file:///a"),
       R"(Wayfern.AgentExtensionSettingsFailure.resourceNotAdvertised(server: "docs", uri: "file:///a"))"},
      {AgentExtensionSettingsFailure::selectionStale(), "Wayfern.AgentExtensionSettingsFailure.selectionStale"},
  };
  for (const auto& [extensionFailure, expected] : renderings) {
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
