// What the plugin detail sheet shows for the states of the plugin management model: body, notices,
// sign-in servers, failure notices and the Install / Uninstall slot.
#include "app/settings_window/plugin_detail/settings_plugin_detail_presentation.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace wayfern {
namespace {

using Sheet = SettingsPluginDetailPresentation;

AgentPluginSummary installable() {
  AgentPluginSummary plugin;
  plugin.pluginID = "notes@local";
  plugin.name = "notes";
  plugin.marketplaceName = "local";
  plugin.installPolicy.kind = AgentPluginInstallPolicy::Kind::available;
  plugin.authenticationPolicy = AgentPluginAuthenticationPolicy::onUse;
  return plugin;
}

AgentPluginDetail detailOf(const AgentPluginSummary& summary) {
  AgentPluginDetail detail;
  detail.summary = summary;
  return detail;
}

SettingsPluginDetailModelState loaded(AgentPluginSummary summary) {
  SettingsPluginDetailModelState state;
  state.detail = detailOf(summary);
  state.currentSummary = std::move(summary);
  return state;
}

AgentMcpServer server(std::string name, AgentMcpAuthenticationStatus::Kind kind) {
  AgentMcpServer made;
  made.name = std::move(name);
  made.authentication.kind = kind;
  return made;
}

TEST(SettingsPluginDetailPresentationTest, TheBodyIsThePlaceholderUntilADetailOrASettledFailure) {
  struct Case {
    const char* name;
    std::function<void(SettingsPluginDetailModelState&)> change;
    Sheet::Body body;
  };
  const Case cases[] = {
      {"nothing loaded yet", [](auto&) {}, Sheet::Body::placeholder},
      {"loading", [](auto& s) { s.isLoadingDetail = true; }, Sheet::Body::placeholder},
      {"failed", [](auto& s) { s.detailFailureCode = "transport"; }, Sheet::Body::failure},
      {"failed and retried",
       [](auto& s) {
         s.detailFailureCode = "transport";
         s.isLoadingDetail = true;
       },
       Sheet::Body::placeholder},
      {"loaded", [](auto& s) { s.detail = detailOf(s.currentSummary); }, Sheet::Body::contents},
      {"loaded beside an old failure",
       [](auto& s) {
         s.detail = detailOf(s.currentSummary);
         s.detailFailureCode = "x";
       },
       Sheet::Body::contents},
  };
  for (const auto& c : cases) {
    SettingsPluginDetailModelState state;
    state.currentSummary = installable();
    c.change(state);
    const auto sheet = Sheet::make(state);
    EXPECT_EQ(sheet.body, c.body) << c.name;
    EXPECT_EQ(sheet.detailFailure.has_value(), c.body == Sheet::Body::failure) << c.name;
  }
  SettingsPluginDetailModelState failed;
  failed.currentSummary = installable();
  failed.detailFailureCode = "pluginReadResponseInvalid";
  EXPECT_EQ(Sheet::make(failed).detailFailure,
            (SettingsPluginFailureNotice{kSettingsExtensionsPluginsDetailFailed, "pluginReadResponseInvalid"}));
}

TEST(SettingsPluginDetailPresentationTest, TheActionSlotFollowsInstalledPolicyBlockPendingAndTheDetail) {
  struct Case {
    const char* name;
    std::function<void(SettingsPluginDetailModelState&)> change;
    Sheet::Action action;
    bool enabled;
  };
  const auto installed = [](SettingsPluginDetailModelState& s) { s.currentSummary.installed = true; };
  const Case cases[] = {
      {"installable with its detail", [](auto&) {}, Sheet::Action::install, true},
      {"installable while the detail loads",
       [](auto& s) {
         s.detail.reset();
         s.isLoadingDetail = true;
       },
       Sheet::Action::install, false},
      {"installable after the detail failed",
       [](auto& s) {
         s.detail.reset();
         s.detailFailureCode = "x";
       },
       Sheet::Action::install, false},
      {"install pending", [](auto& s) { s.isPending = true; }, Sheet::Action::install, false},
      {"install outcome unknown", [](auto& s) { s.isOutcomeUnknown = true; }, Sheet::Action::install, false},
      {"blocked by the administrator",
       [](auto& s) { s.currentSummary.availability.kind = AgentPluginAvailability::Kind::disabledByAdmin; },
       Sheet::Action::install, false},
      {"installed", installed, Sheet::Action::uninstall, true},
      {"installed, uninstall pending",
       [&](auto& s) {
         installed(s);
         s.isPending = true;
       },
       Sheet::Action::uninstall, false},
      {"installed by default",
       [&](auto& s) {
         installed(s);
         s.currentSummary.installPolicy.kind = AgentPluginInstallPolicy::Kind::installedByDefault;
       },
       Sheet::Action::none, false},
      {"the office tools plugin",
       [&](auto& s) {
         installed(s);
         s.currentSummary.pluginID = "office-tools@office-tools-local";
       },
       Sheet::Action::none, false},
      {"an ID that differs from the office tools' only in case",
       [&](auto& s) {
         installed(s);
         s.currentSummary.pluginID = "Office-Tools@office-tools-local";
       },
       Sheet::Action::uninstall, true},
  };
  for (const auto& c : cases) {
    auto state = loaded(installable());
    c.change(state);
    const auto sheet = Sheet::make(state);
    EXPECT_EQ(sheet.action, c.action) << c.name;
    EXPECT_EQ(sheet.actionEnabled, c.enabled) << c.name;
  }
}

TEST(SettingsPluginDetailPresentationTest, TheInstallNoticeIsTheBlockFirstThenTheSignInOnInstall) {
  struct Case {
    const char* name;
    std::function<void(AgentPluginSummary&)> change;
    Sheet::InstallNotice notice;
  };
  const Case cases[] = {
      {"authenticates on use", [](auto&) {}, Sheet::InstallNotice::none},
      {"authenticates on install", [](auto& p) { p.authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall; },
       Sheet::InstallNotice::authenticationOnInstall},
      {"blocked and authenticating on install",
       [](auto& p) {
         p.authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
         p.installPolicy.kind = AgentPluginInstallPolicy::Kind::unavailable;
       },
       Sheet::InstallNotice::blocked},
      {"installed, authenticating on install",
       [](auto& p) {
         p.authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
         p.installed = true;
       },
       Sheet::InstallNotice::none},
  };
  for (const auto& c : cases) {
    auto summary = installable();
    c.change(summary);
    const auto sheet = Sheet::make(loaded(summary));
    EXPECT_EQ(sheet.installNotice, c.notice) << c.name;
    EXPECT_EQ(sheet.blockReason.has_value(), c.notice == Sheet::InstallNotice::blocked) << c.name;
  }
}

TEST(SettingsPluginDetailPresentationTest, FailureNoticesNameTheOutcomeUnknownCasesAndKeepTheCode) {
  struct Case {
    const char* name;
    std::optional<std::string> install;
    bool outcomeUnknown;
    std::optional<std::string> uninstall;
    std::optional<SettingsPluginFailureNotice> installNotice;
    std::optional<SettingsPluginFailureNotice> uninstallNotice;
  };
  const Case cases[] = {
      {"none", {}, false, {}, {}, {}},
      {"install failed",
       "pluginInstallFailed",
       false,
       {},
       {{kSettingsExtensionsPluginsInstallFailed, "pluginInstallFailed"}},
       {}},
      {"install outcome unknown",
       "deadlineExceededOutcomeUnknown",
       true,
       {},
       {{kSettingsExtensionsPluginsInstallOutcomeUnknown, "deadlineExceededOutcomeUnknown"}},
       {}},
      {"uninstall failed", {}, false, "transport", {}, {{kSettingsExtensionsPluginsUninstallFailed, "transport"}}},
      {"uninstall outcome unknown",
       {},
       false,
       "deadlineExceededOutcomeUnknown",
       {},
       {{kSettingsExtensionsPluginsOperationUnknown, "deadlineExceededOutcomeUnknown"}}},
      {"the suffix is matched with its case",
       {},
       false,
       "deadlineExceededoutcomeunknown",
       {},
       {{kSettingsExtensionsPluginsUninstallFailed, "deadlineExceededoutcomeunknown"}}},
  };
  for (const auto& c : cases) {
    auto state = loaded(installable());
    state.installFailureCode = c.install;
    state.isOutcomeUnknown = c.outcomeUnknown;
    state.uninstallFailureCode = c.uninstall;
    const auto sheet = Sheet::make(state);
    EXPECT_EQ(sheet.installFailure, c.installNotice) << c.name;
    EXPECT_EQ(sheet.uninstallFailure, c.uninstallNotice) << c.name;
  }
}

TEST(SettingsPluginDetailPresentationTest, SignInRowsLeaveOutUnsupportedServersAndTheNamesAreJoinedInOrder) {
  using Kind = AgentMcpAuthenticationStatus::Kind;
  auto state = loaded(installable());
  state.mcpServers = {server("b", Kind::notLoggedIn), server("a", Kind::unsupported), server("c", Kind::oAuth)};
  state.authenticationRequiredAppNames = {"Drive", "Calendar"};
  auto sheet = Sheet::make(state);
  ASSERT_EQ(sheet.signInServers.size(), 2u);
  EXPECT_EQ(sheet.signInServers[0].name, "b");
  EXPECT_EQ(sheet.signInServers[1].name, "c");
  EXPECT_EQ(sheet.authenticationRequiredNames, "Drive, Calendar");

  state.mcpServers = {server("a", Kind::unsupported)};
  state.authenticationRequiredAppNames.clear();
  sheet = Sheet::make(state);
  EXPECT_TRUE(sheet.signInServers.empty());
  EXPECT_FALSE(sheet.authenticationRequiredNames);
}

TEST(SettingsPluginDetailPresentationTest, TheTitleIsTheDisplayNameElseTheName) {
  auto summary = installable();
  EXPECT_EQ(Sheet::make(loaded(summary)).title, "notes");
  summary.displayName = "Notes & More";
  EXPECT_EQ(Sheet::make(loaded(summary)).title, "Notes & More");
}

}  // namespace
}  // namespace wayfern
