#pragma once
// The settings window's texts: one constant per localized text, named after its dotted key. The words
// live in the string table (settings_string_table.cpp); only the general page's and the share view's
// texts carry an English default in code, shown when the table lacks the key.
#include <array>
#include <optional>
#include <string_view>

namespace wayfern {

struct SettingsText {
  std::string_view key;
  std::optional<std::string_view> englishDefault = std::nullopt;
  friend constexpr bool operator==(const SettingsText&, const SettingsText&) = default;
};

// The keys shared by the settings pages, the root and the home window.
inline constexpr SettingsText kSettingsAccountTitle{"settings.account.title"};
inline constexpr SettingsText kSettingsArchivedTitle{"settings.archived.title"};
inline constexpr SettingsText kSettingsExtensionsTitle{"settings.extensions.title"};
inline constexpr SettingsText kSettingsGeneralTitle{"settings.general.title"};
inline constexpr SettingsText kSettingsPersonalizationTitle{"settings.personalization.title"};
inline constexpr SettingsText kSettingsSelectionTitle{"settings.selection.title"};
inline constexpr SettingsText kSettingsAccountAccount{"settings.account.account"};
inline constexpr SettingsText kSettingsAccountBillingInterval{"settings.account.billingInterval"};
inline constexpr SettingsText kSettingsAccountBillingIntervalEverySixMonths{"settings.account.billingInterval.everySixMonths"};
inline constexpr SettingsText kSettingsAccountBillingIntervalEveryThreeMonths{"settings.account.billingInterval.everyThreeMonths"};
inline constexpr SettingsText kSettingsAccountBillingIntervalMonthly{"settings.account.billingInterval.monthly"};
inline constexpr SettingsText kSettingsAccountBillingIntervalOnce{"settings.account.billingInterval.once"};
inline constexpr SettingsText kSettingsAccountBillingIntervalYearly{"settings.account.billingInterval.yearly"};
inline constexpr SettingsText kSettingsAccountBuyCredits{"settings.account.buyCredits"};
inline constexpr SettingsText kSettingsAccountBuyCreditsDetail{"settings.account.buyCredits.detail"};
inline constexpr SettingsText kSettingsAccountCancelSignIn{"settings.account.cancelSignIn"};
inline constexpr SettingsText kSettingsAccountEmail{"settings.account.email"};
inline constexpr SettingsText kSettingsAccountMembership{"settings.account.membership"};
inline constexpr SettingsText kSettingsAccountName{"settings.account.name"};
inline constexpr SettingsText kSettingsAccountPeriodEnds{"settings.account.periodEnds"};
inline constexpr SettingsText kSettingsAccountPlan{"settings.account.plan"};
inline constexpr SettingsText kSettingsAccountRemoteSignOutFailed{"settings.account.remoteSignOutFailed"};
inline constexpr SettingsText kSettingsAccountLogin{"settings.account.login"};
inline constexpr SettingsText kSettingsAccountSignInFailed{"settings.account.signInFailed"};
inline constexpr SettingsText kSettingsAccountSigningIn{"settings.account.signingIn"};
inline constexpr SettingsText kSettingsAccountSignOut{"settings.account.signOut"};
inline constexpr SettingsText kSettingsAccountSignOutFailed{"settings.account.signOutFailed"};
inline constexpr SettingsText kSettingsAccountUserID{"settings.account.userID"};
inline constexpr SettingsText kSettingsAccountUserIDCopyFailed{"settings.account.userIDCopyFailed"};
inline constexpr SettingsText kSettingsAccountUsage{"settings.account.usage"};
inline constexpr SettingsText kSettingsAccountUsageUnavailable{"settings.account.usageUnavailable"};
inline constexpr SettingsText kSettingsAccountUnavailable{"settings.account.unavailable"};
inline constexpr SettingsText kSettingsAccountUpgradePlan{"settings.account.upgradePlan"};
inline constexpr SettingsText kSettingsAccountUpgradePlanDetail{"settings.account.upgradePlan.detail"};
inline constexpr SettingsText kSettingsValueCopy{"settings.value.copy"};
inline constexpr SettingsText kSettingsValueCopied{"settings.value.copied"};
inline constexpr SettingsText kSettingsAccountAdvancedCredits{"settings.account.advancedCredits"};
inline constexpr SettingsText kSettingsAccountBasicCredits{"settings.account.basicCredits"};
inline constexpr SettingsText kSettingsAccountCredits{"settings.account.credits"};
inline constexpr SettingsText kSettingsAccountDailyExtraCredits{"settings.account.dailyExtraCredits"};
inline constexpr SettingsText kSettingsAccountExtraCredits{"settings.account.extraCredits"};
inline constexpr SettingsText kSettingsAccountExtraCreditsHelp{"settings.account.extraCredits.help"};
inline constexpr SettingsText kSettingsAccountPlanCredits{"settings.account.planCredits"};
inline constexpr SettingsText kSettingsAccountPlanCreditsHelp{"settings.account.planCredits.help"};
inline constexpr SettingsText kSettingsAccountPlanCreditsProgressHelp{"settings.account.planCredits.progress.help"};
inline constexpr SettingsText kSettingsAccountRemaining{"settings.account.remaining"};
inline constexpr SettingsText kSettingsAccountUsageRemaining{"settings.account.usageRemaining"};
inline constexpr SettingsText kSettingsAccountUsageResets{"settings.account.usageResets"};
inline constexpr SettingsText kSettingsAccountUnlimited{"settings.account.unlimited"};
inline constexpr SettingsText kVodiDUD{"VodiDUD"};
inline constexpr SettingsText kSettingsVodidudDescription{"settings.vodidud.description"};
inline constexpr SettingsText kSettingsVodidudAccount{"settings.vodidud.account"};
inline constexpr SettingsText kSettingsVodidudPlan{"settings.vodidud.plan"};
inline constexpr SettingsText kSettingsVodidudCancel{"settings.vodidud.cancel"};
inline constexpr SettingsText kSettingsVodidudReauthorize{"settings.vodidud.reauthorize"};
inline constexpr SettingsText kSettingsVodidudReconnect{"settings.vodidud.reconnect"};
inline constexpr SettingsText kSettingsVodidudConnect{"settings.vodidud.connect"};
inline constexpr SettingsText kSettingsVodidudDisconnect{"settings.vodidud.disconnect"};
inline constexpr SettingsText kSettingsVodidudSwitchHelp{"settings.vodidud.switchHelp"};
inline constexpr SettingsText kSettingsVodidudConnected{"settings.vodidud.connected"};
inline constexpr SettingsText kSettingsVodidudConnecting{"settings.vodidud.connecting"};
inline constexpr SettingsText kSettingsVodidudNotConnected{"settings.vodidud.notConnected"};
inline constexpr SettingsText kSettingsVodidudErrorCorvane{"settings.vodidud.error.corvane"};
inline constexpr SettingsText kSettingsVodidudErrorTimeout{"settings.vodidud.error.timeout"};
inline constexpr SettingsText kSettingsVodidudErrorCancelled{"settings.vodidud.error.cancelled"};
inline constexpr SettingsText kSettingsVodidudErrorUnknown{"settings.vodidud.error.unknown"};
inline constexpr SettingsText kSettingsVodidudErrorBrowser{"settings.vodidud.error.browser"};
inline constexpr SettingsText kSettingsVodidudErrorKeychain{"settings.vodidud.error.keychain"};
inline constexpr SettingsText kSettingsVodidudErrorRelay{"settings.vodidud.error.relay"};
inline constexpr SettingsText kSettingsVodidudErrorCredential{"settings.vodidud.error.credential"};
inline constexpr SettingsText kSettingsVodidudErrorWorkspace{"settings.vodidud.error.workspace"};
inline constexpr SettingsText kSettingsVodidudErrorBusy{"settings.vodidud.error.busy"};
inline constexpr SettingsText kSettingsVodidudErrorSettings{"settings.vodidud.error.settings"};
inline constexpr SettingsText kSettingsVodidudErrorHelper{"settings.vodidud.error.helper"};
inline constexpr SettingsText kSettingsVodidudErrorRuntime{"settings.vodidud.error.runtime"};
inline constexpr SettingsText kSettingsVodidudErrorDefault{"settings.vodidud.error.default"};
inline constexpr SettingsText kSettingsFailure{"settings.failure"};
inline constexpr SettingsText kSettingsExtensionsLoading{"settings.extensions.loading"};
inline constexpr SettingsText kSettingsExtensionsSkillEnabled{"settings.extensions.skill.enabled"};
inline constexpr SettingsText kSettingsExtensionsSkills{"settings.extensions.skills"};
inline constexpr SettingsText kSettingsExtensionsSkillsEmpty{"settings.extensions.skills.empty"};
inline constexpr SettingsText kSettingsExtensionsSkillsScopeAdministrator{"settings.extensions.skills.scope.administrator"};
inline constexpr SettingsText kSettingsExtensionsSkillsScopeRepository{"settings.extensions.skills.scope.repository"};
inline constexpr SettingsText kSettingsExtensionsSkillsScopeSystem{"settings.extensions.skills.scope.system"};
inline constexpr SettingsText kSettingsExtensionsSkillsScopeUnknown{"settings.extensions.skills.scope.unknown"};
inline constexpr SettingsText kSettingsExtensionsSkillsScopeUser{"settings.extensions.skills.scope.user"};
inline constexpr SettingsText kSettingsExtensionsMcpDisabled{"settings.extensions.mcp.disabled"};
inline constexpr SettingsText kSettingsExtensionsMcpAuthenticate{"settings.extensions.mcp.authenticate"};
inline constexpr SettingsText kSettingsExtensionsMcpAwaitingOAuth{"settings.extensions.mcp.awaitingOAuth"};
inline constexpr SettingsText kSettingsExtensionsMcpCancelled{"settings.extensions.mcp.cancelled"};
inline constexpr SettingsText kSettingsExtensionsMcpFailed{"settings.extensions.mcp.failed"};
inline constexpr SettingsText kSettingsExtensionsMcpNoSignIn{"settings.extensions.mcp.noSignIn"};
inline constexpr SettingsText kSettingsExtensionsMcpResourceTemplates{"settings.extensions.mcp.resourceTemplates"};
inline constexpr SettingsText kSettingsExtensionsMcpResources{"settings.extensions.mcp.resources"};
inline constexpr SettingsText kSettingsExtensionsMcpSignInRequired{"settings.extensions.mcp.signInRequired"};
inline constexpr SettingsText kSettingsExtensionsMcpSignedIn{"settings.extensions.mcp.signedIn"};
inline constexpr SettingsText kSettingsExtensionsMcpStarting{"settings.extensions.mcp.starting"};
inline constexpr SettingsText kSettingsExtensionsMcpTokenConnected{"settings.extensions.mcp.tokenConnected"};
inline constexpr SettingsText kSettingsExtensionsMcpToolList{"settings.extensions.mcp.toolList"};
inline constexpr SettingsText kSettingsExtensionsMcpTools{"settings.extensions.mcp.tools"};
inline constexpr SettingsText kSettingsExtensionsMcpOneTool{"settings.extensions.mcp.oneTool"};
inline constexpr SettingsText kSettingsExtensionsMcpUnknown{"settings.extensions.mcp.unknown"};
inline constexpr SettingsText kSettingsExtensionsMcpVersion{"settings.extensions.mcp.version"};
inline constexpr SettingsText kSettingsExtensionsMcpWebsite{"settings.extensions.mcp.website"};
inline constexpr SettingsText kSettingsExtensionsMcp{"settings.extensions.mcp"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationAdd{"settings.extensions.mcp.configuration.add"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationDelete{"settings.extensions.mcp.configuration.delete"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationDeleteMessage{"settings.extensions.mcp.configuration.delete.message"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationDeleteTitle{"settings.extensions.mcp.configuration.delete.title"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationEdit{"settings.extensions.mcp.configuration.edit"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationEmpty{"settings.extensions.mcp.configuration.empty"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationEnabled{"settings.extensions.mcp.configuration.enabled"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationUnsupported{"settings.extensions.mcp.configuration.unsupported"};
inline constexpr SettingsText kSettingsExtensionsMcpRestart{"settings.extensions.mcp.restart"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationArguments{"settings.extensions.mcp.configuration.arguments"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationAuthentication{"settings.extensions.mcp.configuration.authentication"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationAuthenticationNone{"settings.extensions.mcp.configuration.authentication.none"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationAuthenticationOauth{"settings.extensions.mcp.configuration.authentication.oauth"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationCommand{"settings.extensions.mcp.configuration.command"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationName{"settings.extensions.mcp.configuration.name"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationRequired{"settings.extensions.mcp.configuration.required"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationSave{"settings.extensions.mcp.configuration.save"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationTransport{"settings.extensions.mcp.configuration.transport"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationTransportHttps{"settings.extensions.mcp.configuration.transport.https"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationTransportStdio{"settings.extensions.mcp.configuration.transport.stdio"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationUrl{"settings.extensions.mcp.configuration.url"};
inline constexpr SettingsText kSettingsExtensionsMcpConfigurationWorkingDirectory{"settings.extensions.mcp.configuration.workingDirectory"};
inline constexpr SettingsText kSettingsExtensionsMcpResourceBinary{"settings.extensions.mcp.resource.binary"};
inline constexpr SettingsText kSettingsExtensionsMcpResourceLoading{"settings.extensions.mcp.resource.loading"};
inline constexpr SettingsText kSettingsExtensionsMcpResourceSize{"settings.extensions.mcp.resource.size"};
inline constexpr SettingsText kSettingsExtensionsMcpResourceUntrusted{"settings.extensions.mcp.resource.untrusted"};
inline constexpr SettingsText kSettingsExtensionsMarketplace{"settings.extensions.marketplace"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceAdd{"settings.extensions.marketplace.add"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceEmpty{"settings.extensions.marketplace.empty"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceFooter{"settings.extensions.marketplace.footer"};
inline constexpr SettingsText kSettingsExtensionsMarketplacePartialFailure{"settings.extensions.marketplace.partialFailure"};
inline constexpr SettingsText kSettingsExtensionsMarketplacePlugins{"settings.extensions.marketplace.plugins"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceOnePlugin{"settings.extensions.marketplace.onePlugin"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceRemove{"settings.extensions.marketplace.remove"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceRemoveTitle{"settings.extensions.marketplace.remove.title"};
inline constexpr SettingsText kSettingsExtensionsPluginsAuthenticationOnInstall{"settings.extensions.plugins.authenticationOnInstall"};
inline constexpr SettingsText kSettingsExtensionsPluginsAvailableEmpty{"settings.extensions.plugins.available.empty"};
inline constexpr SettingsText kSettingsExtensionsPluginsAvailableFooter{"settings.extensions.plugins.available.footer"};
inline constexpr SettingsText kSettingsExtensionsPluginsAvailableTitle{"settings.extensions.plugins.available.title"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedAdministrator{"settings.extensions.plugins.blocked.administrator"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedInstallationReview{"settings.extensions.plugins.blocked.installationReview"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedPlan{"settings.extensions.plugins.blocked.plan"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedPolicy{"settings.extensions.plugins.blocked.policy"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedRequiredApp{"settings.extensions.plugins.blocked.requiredApp"};
inline constexpr SettingsText kSettingsExtensionsPluginsBlockedUnknown{"settings.extensions.plugins.blocked.unknown"};
inline constexpr SettingsText kSettingsExtensionsPluginsCategory{"settings.extensions.plugins.category"};
inline constexpr SettingsText kSettingsExtensionsPluginsCategoryAll{"settings.extensions.plugins.category.all"};
inline constexpr SettingsText kSettingsExtensionsPluginsDetails{"settings.extensions.plugins.details"};
inline constexpr SettingsText kSettingsExtensionsPluginsFeatured{"settings.extensions.plugins.featured"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstall{"settings.extensions.plugins.install"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstalled{"settings.extensions.plugins.installed"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstalledEmpty{"settings.extensions.plugins.installed.empty"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstalledTitle{"settings.extensions.plugins.installed.title"};
inline constexpr SettingsText kSettingsExtensionsPluginsSearchEmpty{"settings.extensions.plugins.search.empty"};
inline constexpr SettingsText kSettingsExtensionsPluginsRemoteCatalog{"settings.extensions.plugins.remoteCatalog"};
inline constexpr SettingsText kSettingsExtensionsPluginsSearch{"settings.extensions.plugins.search"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceRef{"settings.extensions.marketplace.ref"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceSource{"settings.extensions.marketplace.source"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceSourceHelp{"settings.extensions.marketplace.sourceHelp"};
inline constexpr SettingsText kSettingsExtensionsMarketplaceSparsePaths{"settings.extensions.marketplace.sparsePaths"};
inline constexpr SettingsText kHomeSignInDiagnostics{"home.signIn.diagnostics"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstallFailed{"settings.extensions.plugins.installFailed"};
inline constexpr SettingsText kSettingsExtensionsPluginsUninstallFailed{"settings.extensions.plugins.uninstallFailed"};
inline constexpr SettingsText kSettingsExtensionsPluginsDetailFailed{"settings.extensions.plugins.detailFailed"};
inline constexpr SettingsText kSettingsExtensionsPluginsOperationUnknown{"settings.extensions.plugins.operationUnknown"};
inline constexpr SettingsText kSettingsExtensionsPluginsApps{"settings.extensions.plugins.apps"};
inline constexpr SettingsText kSettingsExtensionsPluginsAuthenticationRequired{"settings.extensions.plugins.authenticationRequired"};
inline constexpr SettingsText kSettingsExtensionsPluginsCapabilities{"settings.extensions.plugins.capabilities"};
inline constexpr SettingsText kSettingsExtensionsPluginsDeveloper{"settings.extensions.plugins.developer"};
inline constexpr SettingsText kSettingsExtensionsPluginsHooks{"settings.extensions.plugins.hooks"};
inline constexpr SettingsText kSettingsExtensionsPluginsIncludes{"settings.extensions.plugins.includes"};
inline constexpr SettingsText kSettingsExtensionsPluginsInstallOutcomeUnknown{"settings.extensions.plugins.installOutcomeUnknown"};
inline constexpr SettingsText kSettingsExtensionsPluginsMarketplace{"settings.extensions.plugins.marketplace"};
inline constexpr SettingsText kSettingsExtensionsPluginsMcp{"settings.extensions.plugins.mcp"};
inline constexpr SettingsText kSettingsExtensionsPluginsPermissionNotice{"settings.extensions.plugins.permissionNotice"};
inline constexpr SettingsText kSettingsExtensionsPluginsPrivacyPolicy{"settings.extensions.plugins.privacyPolicy"};
inline constexpr SettingsText kSettingsExtensionsPluginsSkills{"settings.extensions.plugins.skills"};
inline constexpr SettingsText kSettingsExtensionsPluginsSource{"settings.extensions.plugins.source"};
inline constexpr SettingsText kSettingsExtensionsPluginsTermsOfService{"settings.extensions.plugins.termsOfService"};
inline constexpr SettingsText kSettingsExtensionsPluginsUninstall{"settings.extensions.plugins.uninstall"};
inline constexpr SettingsText kSettingsExtensionsPluginsUninstallTitle{"settings.extensions.plugins.uninstall.title"};
inline constexpr SettingsText kSettingsExtensionsPluginsVersion{"settings.extensions.plugins.version"};
inline constexpr SettingsText kSettingsExtensionsPluginsWebsite{"settings.extensions.plugins.website"};
inline constexpr SettingsText kSettingsExtensionsOfficeDescription{"settings.extensions.office.description"};
inline constexpr SettingsText kSettingsExtensionsOfficeWaitingForInstaller{"settings.extensions.office.waitingForInstaller"};
inline constexpr SettingsText kSettingsExtensionsOfficeWaitingForNetwork{"settings.extensions.office.waitingForNetwork"};
inline constexpr SettingsText kSettingsExtensionsOfficeDownloading{"settings.extensions.office.downloading"};
inline constexpr SettingsText kSettingsExtensionsOfficeVerifying{"settings.extensions.office.verifying"};
inline constexpr SettingsText kSettingsExtensionsOfficeExtracting{"settings.extensions.office.extracting"};
inline constexpr SettingsText kSettingsExtensionsOfficeSignatures{"settings.extensions.office.signatures"};
inline constexpr SettingsText kSettingsExtensionsOfficeRegistering{"settings.extensions.office.registering"};
inline constexpr SettingsText kSettingsExtensionsBrowserChromeForTesting{"settings.extensions.browser.chromeForTesting"};
inline constexpr SettingsText kSettingsExtensionsBrowserChromeStable{"settings.extensions.browser.chromeStable"};
inline constexpr SettingsText kSettingsExtensionsBrowserDetails{"settings.extensions.browser.details"};
inline constexpr SettingsText kSettingsExtensionsBrowserDetail{"settings.extensions.browser.detail"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceArchitectures{"settings.extensions.browser.evidence.architectures"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceArtifactSource{"settings.extensions.browser.evidence.artifactSource"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceArtifactSourceAppBundle{"settings.extensions.browser.evidence.artifactSource.appBundle"};
inline constexpr SettingsText kSettingsExtensionsBrowserExtensionExpectedCatalog{"settings.extensions.browser.extension.expectedCatalog"};
inline constexpr SettingsText kSettingsExtensionsBrowserExtensionExpectedID{"settings.extensions.browser.extension.expectedID"};
inline constexpr SettingsText kSettingsExtensionsBrowserExtensionDevelopment{"settings.extensions.browser.extension.development"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoverySource{"settings.extensions.browser.discovery.source"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoverySourceNativeHostRecords{"settings.extensions.browser.discovery.source.nativeHostRecords"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceUnavailable{"settings.extensions.browser.evidenceUnavailable"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoveryConnections{"settings.extensions.browser.discovery.connections"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoveryExtensionVersion{"settings.extensions.browser.discovery.extensionVersion"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceHardenedRuntime{"settings.extensions.browser.evidence.hardenedRuntime"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceIdentity{"settings.extensions.browser.evidence.identity"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoveryLocalTransportVersion{"settings.extensions.browser.discovery.localTransportVersion"};
inline constexpr SettingsText kSettingsExtensionsBrowserManifestAbsent{"settings.extensions.browser.manifest.absent"};
inline constexpr SettingsText kSettingsExtensionsBrowserManifestConflict{"settings.extensions.browser.manifest.conflict"};
inline constexpr SettingsText kSettingsExtensionsBrowserManifestRegistered{"settings.extensions.browser.manifest.registered"};
inline constexpr SettingsText kSettingsExtensionsBrowserManifestUpdateRequired{"settings.extensions.browser.manifest.updateRequired"};
inline constexpr SettingsText kSettingsExtensionsBrowserNativeHost{"settings.extensions.browser.nativeHost"};
inline constexpr SettingsText kSettingsExtensionsBrowserDiscoveryZurireviAPIProtocolVersion{"settings.extensions.browser.discovery.zurireviAPIProtocolVersion"};
inline constexpr SettingsText kSettingsExtensionsBrowserProviderArtifact{"settings.extensions.browser.provider.artifact"};
inline constexpr SettingsText kSettingsExtensionsBrowserProviderArtifactVerified{"settings.extensions.browser.provider.artifact.verified"};
inline constexpr SettingsText kSettingsExtensionsBrowserProviderDigest{"settings.extensions.browser.provider.digest"};
inline constexpr SettingsText kSettingsExtensionsBrowserRegister{"settings.extensions.browser.register"};
inline constexpr SettingsText kSettingsExtensionsBrowserReregister{"settings.extensions.browser.reregister"};
inline constexpr SettingsText kSettingsExtensionsBrowserRuntimeNotAdvertised{"settings.extensions.browser.runtime.notAdvertised"};
inline constexpr SettingsText kSettingsExtensionsBrowserEvidenceSameSigningTeam{"settings.extensions.browser.evidence.sameSigningTeam"};
inline constexpr SettingsText kSettingsExtensionsBrowserExtensionStore{"settings.extensions.browser.extension.store"};
inline constexpr SettingsText kSettingsExtensionsBrowserTitle{"settings.extensions.browser.title"};
inline constexpr SettingsText kSettingsExtensionsBrowserSetupHelp{"settings.extensions.browser.setupHelp"};
inline constexpr SettingsText kSettingsExtensionsBrowserInstall{"settings.extensions.browser.install"};
inline constexpr SettingsText kSettingsExtensionsBrowserUpdate{"settings.extensions.browser.update"};
inline constexpr SettingsText kSettingsExtensionsBrowserStoreFailed{"settings.extensions.browser.storeFailed"};
inline constexpr SettingsText kSettingsExtensionsBrowserUnavailable{"settings.extensions.browser.unavailable"};
inline constexpr SettingsText kSettingsExtensionsBrowserNativeHostVerifiedUniversal{"settings.extensions.browser.nativeHost.verifiedUniversal"};
inline constexpr SettingsText kSettingsExtensionsBrowserVerified{"settings.extensions.browser.verified"};
inline constexpr SettingsText kSettingsMemoryCancel{"settings.memory.cancel"};
inline constexpr SettingsText kSettingsMemoryDetail{"settings.memory.detail"};
inline constexpr SettingsText kSettingsMemoryEnabled{"settings.memory.enabled"};
inline constexpr SettingsText kSettingsMemoryEnabledDetail{"settings.memory.enabled.detail"};
inline constexpr SettingsText kSettingsMemoryExternalContext{"settings.memory.externalContext"};
inline constexpr SettingsText kSettingsMemoryExternalContextDetail{"settings.memory.externalContext.detail"};
inline constexpr SettingsText kSettingsMemoryLoadFailed{"settings.memory.loadFailed"};
inline constexpr SettingsText kSettingsMemoryLoading{"settings.memory.loading"};
inline constexpr SettingsText kSettingsMemoryOutcomeUnknown{"settings.memory.outcomeUnknown"};
inline constexpr SettingsText kSettingsMemoryReset{"settings.memory.reset"};
inline constexpr SettingsText kSettingsMemoryResetConfirmationDetail{"settings.memory.reset.confirmation.detail"};
inline constexpr SettingsText kSettingsMemoryResetConfirmationTitle{"settings.memory.reset.confirmation.title"};
inline constexpr SettingsText kSettingsMemoryResetDetail{"settings.memory.reset.detail"};
inline constexpr SettingsText kSettingsMemoryResetSucceeded{"settings.memory.reset.succeeded"};
inline constexpr SettingsText kSettingsMemoryTitle{"settings.memory.title"};
inline constexpr SettingsText kSettingsMemoryUpdateFailed{"settings.memory.updateFailed"};
inline constexpr SettingsText kSettingsPersonalizationLearnMore{"settings.personalization.learnMore"};
inline constexpr SettingsText kSettingsMemoryResetUnknown{"settings.memory.reset.unknown"};
inline constexpr SettingsText kSettingsMemoryResetFailed{"settings.memory.reset.failed"};
inline constexpr SettingsText kSettingsMemoryDeleteAction{"settings.memory.deleteAction"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsTitle{"settings.personalization.instructions.title"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsDetail{"settings.personalization.instructions.detail"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsSave{"settings.personalization.instructions.save"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsSaved{"settings.personalization.instructions.saved"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsFailed{"settings.personalization.instructions.failed"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsConflict{"settings.personalization.instructions.conflict"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsOverridden{"settings.personalization.instructions.overridden"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsTooLarge{"settings.personalization.instructions.tooLarge"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsReload{"settings.personalization.instructions.reload"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsDiscardTitle{"settings.personalization.instructions.discard.title"};
inline constexpr SettingsText kSettingsPersonalizationInstructionsDiscardDetail{"settings.personalization.instructions.discard.detail"};
inline constexpr SettingsText kSettingsValueRefresh{"settings.value.refresh"};
inline constexpr SettingsText kSettingsAccountLoading{"settings.account.loading"};

// The general page's help card's title; not one of the table's keys.
inline constexpr SettingsText kFeedbackHelpTitle{"feedback.helpTitle", "Help"};
// The general page's and the share view's texts.
inline constexpr SettingsText kSettingsLaunchAtLoginTitle{"settings.launchAtLogin.title", "Open at Login"};
inline constexpr SettingsText kSettingsLaunchAtLoginDetail{"settings.launchAtLogin.detail", "Start Corvane Talvo automatically when you log in to your computer."};
inline constexpr SettingsText kSettingsLaunchAtLoginApprovalRequired{"settings.launchAtLogin.approvalRequired", "Approval is required in the desktop's settings."};
inline constexpr SettingsText kSettingsLaunchAtLoginOpenSettings{"settings.launchAtLogin.openSettings", "Open Login Items"};
inline constexpr SettingsText kSettingsLaunchAtLoginUnavailable{"settings.launchAtLogin.unavailable", "The login item is unavailable in this copy of Corvane Talvo."};
inline constexpr SettingsText kSettingsLaunchAtLoginUpdateFailed{"settings.launchAtLogin.updateFailed", "The login item could not be updated."};
inline constexpr SettingsText kSettingsAppearanceMode{"settings.appearance.mode", "Appearance"};
inline constexpr SettingsText kSettingsAppearanceSystem{"settings.appearance.system", "Follow System"};
inline constexpr SettingsText kSettingsAppearanceLight{"settings.appearance.light", "Light"};
inline constexpr SettingsText kSettingsAppearanceDark{"settings.appearance.dark", "Dark"};
inline constexpr SettingsText kSettingsAppearanceTitle{"settings.appearance.title", "Appearance"};
inline constexpr SettingsText kSettingsAppearanceAccessibilityNote{"settings.appearance.accessibilityNote", "Motion and transparency continue to follow your desktop's accessibility settings."};
inline constexpr SettingsText kSettingsLanguagePicker{"settings.language.picker", "Application language"};
inline constexpr SettingsText kSettingsLanguageFollowSystem{"settings.language.followSystem", "Follow System"};
inline constexpr SettingsText kSettingsLanguageTitle{"settings.language.title", "Language"};
inline constexpr SettingsText kSettingsShortcutPicker{"settings.shortcut.picker", "Open Corvane Talvo"};
inline constexpr SettingsText kSettingsShortcutTitle{"settings.shortcut.title", "Keyboard Shortcut"};
inline constexpr SettingsText kSettingsShortcutUnavailable{"settings.shortcut.unavailable", "The global shortcut could not be started."};
inline constexpr SettingsText kSettingsPermissionsAccessibilityTitle{"settings.permissions.accessibility.title", "Accessibility"};
inline constexpr SettingsText kSettingsPermissionsAccessibilityDetail{"settings.permissions.accessibility.detail", "Required to attach Corvane Talvo to eligible windows."};
inline constexpr SettingsText kSettingsPermissionsScreenCaptureTitle{"settings.permissions.screenCapture.title", "Screen & System Audio Recording"};
inline constexpr SettingsText kSettingsPermissionsScreenCaptureDetail{"settings.permissions.screenCapture.detail", "Allows visual context when an image-capable tool is used."};
inline constexpr SettingsText kSettingsPermissionsTitle{"settings.permissions.title", "Authority management"};
inline constexpr SettingsText kSettingsPermissionsOptionalNote{"settings.permissions.optionalNote", "Screen Capture is optional and never blocks ordinary conversation."};
inline constexpr SettingsText kPermissionAllowed{"permission.allowed", "Allowed"};
inline constexpr SettingsText kPermissionAllow{"permission.allow", "Allow"};
inline constexpr SettingsText kSettingsShareAppMessage{"settings.shareApp.message", "Give every app an AI teammate that understands and takes action.\nCorvane Talvo works beside your desktop app windows, reading, thinking, and creating with you to turn ideas into results.\n\nTry Corvane Talvo now"};
inline constexpr SettingsText kSettingsShareAppTitle{"settings.shareApp.title", "Share Corvane Talvo"};
inline constexpr SettingsText kSettingsShareAppCopy{"settings.shareApp.copy", "Copy"};
inline constexpr SettingsText kSettingsShareAppShare{"settings.shareApp.share", "Share"};
inline constexpr SettingsText kSettingsShareAppCopyFailed{"settings.shareApp.copyFailed", "Couldn’t copy the share text. Try again."};
inline constexpr SettingsText kSettingsAboutWayfernVersion{"settings.about.wayfernVersion", "Corvane Talvo"};
inline constexpr SettingsText kSettingsAboutVersionUnavailable{"settings.about.versionUnavailable"};

// The keys every sheet shares.
inline constexpr SettingsText kCommonCancel{"common.cancel"};
inline constexpr SettingsText kCommonClose{"common.close"};

inline constexpr std::array<SettingsText, 269> kSettingsTextTable{
    kSettingsAccountTitle, kSettingsArchivedTitle, kSettingsExtensionsTitle, kSettingsGeneralTitle,
    kSettingsPersonalizationTitle, kSettingsSelectionTitle, kSettingsAccountAccount, kSettingsAccountBillingInterval,
    kSettingsAccountBillingIntervalEverySixMonths, kSettingsAccountBillingIntervalEveryThreeMonths, kSettingsAccountBillingIntervalMonthly, kSettingsAccountBillingIntervalOnce,
    kSettingsAccountBillingIntervalYearly, kSettingsAccountBuyCredits, kSettingsAccountBuyCreditsDetail, kSettingsAccountCancelSignIn,
    kSettingsAccountEmail, kSettingsAccountMembership, kSettingsAccountName, kSettingsAccountPeriodEnds,
    kSettingsAccountPlan, kSettingsAccountRemoteSignOutFailed, kSettingsAccountLogin, kSettingsAccountSignInFailed,
    kSettingsAccountSigningIn, kSettingsAccountSignOut, kSettingsAccountSignOutFailed, kSettingsAccountUserID,
    kSettingsAccountUserIDCopyFailed, kSettingsAccountUsage, kSettingsAccountUsageUnavailable, kSettingsAccountUnavailable,
    kSettingsAccountUpgradePlan, kSettingsAccountUpgradePlanDetail, kSettingsValueCopy, kSettingsValueCopied,
    kSettingsAccountAdvancedCredits, kSettingsAccountBasicCredits, kSettingsAccountCredits, kSettingsAccountDailyExtraCredits,
    kSettingsAccountExtraCredits, kSettingsAccountExtraCreditsHelp, kSettingsAccountPlanCredits, kSettingsAccountPlanCreditsHelp,
    kSettingsAccountPlanCreditsProgressHelp, kSettingsAccountRemaining, kSettingsAccountUsageRemaining, kSettingsAccountUsageResets,
    kSettingsAccountUnlimited, kVodiDUD, kSettingsVodidudDescription, kSettingsVodidudAccount,
    kSettingsVodidudPlan, kSettingsVodidudCancel, kSettingsVodidudReauthorize, kSettingsVodidudReconnect,
    kSettingsVodidudConnect, kSettingsVodidudDisconnect, kSettingsVodidudSwitchHelp, kSettingsVodidudConnected,
    kSettingsVodidudConnecting, kSettingsVodidudNotConnected, kSettingsVodidudErrorCorvane, kSettingsVodidudErrorTimeout,
    kSettingsVodidudErrorCancelled, kSettingsVodidudErrorUnknown, kSettingsVodidudErrorBrowser, kSettingsVodidudErrorKeychain,
    kSettingsVodidudErrorRelay, kSettingsVodidudErrorCredential, kSettingsVodidudErrorWorkspace, kSettingsVodidudErrorBusy,
    kSettingsVodidudErrorSettings, kSettingsVodidudErrorHelper, kSettingsVodidudErrorRuntime, kSettingsVodidudErrorDefault,
    kSettingsFailure, kSettingsExtensionsLoading, kSettingsExtensionsSkillEnabled, kSettingsExtensionsSkills,
    kSettingsExtensionsSkillsEmpty, kSettingsExtensionsSkillsScopeAdministrator, kSettingsExtensionsSkillsScopeRepository, kSettingsExtensionsSkillsScopeSystem,
    kSettingsExtensionsSkillsScopeUnknown, kSettingsExtensionsSkillsScopeUser, kSettingsExtensionsMcpDisabled, kSettingsExtensionsMcpAuthenticate,
    kSettingsExtensionsMcpAwaitingOAuth, kSettingsExtensionsMcpCancelled, kSettingsExtensionsMcpFailed, kSettingsExtensionsMcpNoSignIn,
    kSettingsExtensionsMcpResourceTemplates, kSettingsExtensionsMcpResources, kSettingsExtensionsMcpSignInRequired, kSettingsExtensionsMcpSignedIn,
    kSettingsExtensionsMcpStarting, kSettingsExtensionsMcpTokenConnected, kSettingsExtensionsMcpToolList, kSettingsExtensionsMcpTools, kSettingsExtensionsMcpOneTool,
    kSettingsExtensionsMcpUnknown, kSettingsExtensionsMcpVersion, kSettingsExtensionsMcpWebsite, kSettingsExtensionsMcp,
    kSettingsExtensionsMcpConfigurationAdd, kSettingsExtensionsMcpConfigurationDelete, kSettingsExtensionsMcpConfigurationDeleteMessage, kSettingsExtensionsMcpConfigurationDeleteTitle,
    kSettingsExtensionsMcpConfigurationEdit, kSettingsExtensionsMcpConfigurationEmpty, kSettingsExtensionsMcpConfigurationEnabled, kSettingsExtensionsMcpConfigurationUnsupported,
    kSettingsExtensionsMcpRestart, kSettingsExtensionsMcpConfigurationArguments, kSettingsExtensionsMcpConfigurationAuthentication, kSettingsExtensionsMcpConfigurationAuthenticationNone,
    kSettingsExtensionsMcpConfigurationAuthenticationOauth, kSettingsExtensionsMcpConfigurationCommand, kSettingsExtensionsMcpConfigurationName, kSettingsExtensionsMcpConfigurationRequired,
    kSettingsExtensionsMcpConfigurationSave, kSettingsExtensionsMcpConfigurationTransport, kSettingsExtensionsMcpConfigurationTransportHttps, kSettingsExtensionsMcpConfigurationTransportStdio,
    kSettingsExtensionsMcpConfigurationUrl, kSettingsExtensionsMcpConfigurationWorkingDirectory, kSettingsExtensionsMcpResourceBinary, kSettingsExtensionsMcpResourceLoading,
    kSettingsExtensionsMcpResourceSize, kSettingsExtensionsMcpResourceUntrusted, kSettingsExtensionsMarketplace, kSettingsExtensionsMarketplaceAdd,
    kSettingsExtensionsMarketplaceEmpty, kSettingsExtensionsMarketplaceFooter, kSettingsExtensionsMarketplacePartialFailure, kSettingsExtensionsMarketplacePlugins, kSettingsExtensionsMarketplaceOnePlugin,
    kSettingsExtensionsMarketplaceRemove, kSettingsExtensionsMarketplaceRemoveTitle, kSettingsExtensionsPluginsAuthenticationOnInstall, kSettingsExtensionsPluginsAvailableEmpty,
    kSettingsExtensionsPluginsAvailableFooter, kSettingsExtensionsPluginsAvailableTitle, kSettingsExtensionsPluginsBlockedAdministrator, kSettingsExtensionsPluginsBlockedInstallationReview,
    kSettingsExtensionsPluginsBlockedPlan, kSettingsExtensionsPluginsBlockedPolicy, kSettingsExtensionsPluginsBlockedRequiredApp, kSettingsExtensionsPluginsBlockedUnknown,
    kSettingsExtensionsPluginsCategory, kSettingsExtensionsPluginsCategoryAll, kSettingsExtensionsPluginsDetails, kSettingsExtensionsPluginsFeatured,
    kSettingsExtensionsPluginsInstall, kSettingsExtensionsPluginsInstalled, kSettingsExtensionsPluginsInstalledEmpty, kSettingsExtensionsPluginsInstalledTitle,
    kSettingsExtensionsPluginsSearchEmpty, kSettingsExtensionsPluginsRemoteCatalog, kSettingsExtensionsPluginsSearch, kSettingsExtensionsMarketplaceRef,
    kSettingsExtensionsMarketplaceSource, kSettingsExtensionsMarketplaceSourceHelp, kSettingsExtensionsMarketplaceSparsePaths, kHomeSignInDiagnostics,
    kSettingsExtensionsPluginsInstallFailed, kSettingsExtensionsPluginsUninstallFailed, kSettingsExtensionsPluginsDetailFailed, kSettingsExtensionsPluginsOperationUnknown,
    kSettingsExtensionsPluginsApps, kSettingsExtensionsPluginsAuthenticationRequired, kSettingsExtensionsPluginsCapabilities, kSettingsExtensionsPluginsDeveloper,
    kSettingsExtensionsPluginsHooks, kSettingsExtensionsPluginsIncludes, kSettingsExtensionsPluginsInstallOutcomeUnknown, kSettingsExtensionsPluginsMarketplace,
    kSettingsExtensionsPluginsMcp, kSettingsExtensionsPluginsPermissionNotice, kSettingsExtensionsPluginsPrivacyPolicy, kSettingsExtensionsPluginsSkills,
    kSettingsExtensionsPluginsSource, kSettingsExtensionsPluginsTermsOfService, kSettingsExtensionsPluginsUninstall, kSettingsExtensionsPluginsUninstallTitle,
    kSettingsExtensionsPluginsVersion, kSettingsExtensionsPluginsWebsite, kSettingsExtensionsOfficeDescription, kSettingsExtensionsOfficeWaitingForInstaller,
    kSettingsExtensionsOfficeWaitingForNetwork, kSettingsExtensionsOfficeDownloading, kSettingsExtensionsOfficeVerifying, kSettingsExtensionsOfficeExtracting,
    kSettingsExtensionsOfficeSignatures, kSettingsExtensionsOfficeRegistering, kSettingsExtensionsBrowserChromeForTesting, kSettingsExtensionsBrowserChromeStable,
    kSettingsExtensionsBrowserDetails, kSettingsExtensionsBrowserDetail, kSettingsExtensionsBrowserEvidenceArchitectures, kSettingsExtensionsBrowserEvidenceArtifactSource,
    kSettingsExtensionsBrowserEvidenceArtifactSourceAppBundle, kSettingsExtensionsBrowserExtensionExpectedCatalog, kSettingsExtensionsBrowserExtensionExpectedID, kSettingsExtensionsBrowserExtensionDevelopment,
    kSettingsExtensionsBrowserDiscoverySource, kSettingsExtensionsBrowserDiscoverySourceNativeHostRecords, kSettingsExtensionsBrowserEvidenceUnavailable, kSettingsExtensionsBrowserDiscoveryConnections,
    kSettingsExtensionsBrowserDiscoveryExtensionVersion, kSettingsExtensionsBrowserEvidenceHardenedRuntime, kSettingsExtensionsBrowserEvidenceIdentity, kSettingsExtensionsBrowserDiscoveryLocalTransportVersion,
    kSettingsExtensionsBrowserManifestAbsent, kSettingsExtensionsBrowserManifestConflict, kSettingsExtensionsBrowserManifestRegistered, kSettingsExtensionsBrowserManifestUpdateRequired,
    kSettingsExtensionsBrowserNativeHost, kSettingsExtensionsBrowserDiscoveryZurireviAPIProtocolVersion, kSettingsExtensionsBrowserProviderArtifact, kSettingsExtensionsBrowserProviderArtifactVerified,
    kSettingsExtensionsBrowserProviderDigest, kSettingsExtensionsBrowserRegister, kSettingsExtensionsBrowserReregister, kSettingsExtensionsBrowserRuntimeNotAdvertised,
    kSettingsExtensionsBrowserEvidenceSameSigningTeam, kSettingsExtensionsBrowserExtensionStore, kSettingsExtensionsBrowserTitle, kSettingsExtensionsBrowserSetupHelp,
    kSettingsExtensionsBrowserInstall, kSettingsExtensionsBrowserUpdate, kSettingsExtensionsBrowserStoreFailed, kSettingsExtensionsBrowserUnavailable,
    kSettingsExtensionsBrowserNativeHostVerifiedUniversal, kSettingsExtensionsBrowserVerified, kSettingsMemoryCancel, kSettingsMemoryDetail,
    kSettingsMemoryEnabled, kSettingsMemoryEnabledDetail, kSettingsMemoryExternalContext, kSettingsMemoryExternalContextDetail,
    kSettingsMemoryLoadFailed, kSettingsMemoryLoading, kSettingsMemoryOutcomeUnknown, kSettingsMemoryReset,
    kSettingsMemoryResetConfirmationDetail, kSettingsMemoryResetConfirmationTitle, kSettingsMemoryResetDetail, kSettingsMemoryResetSucceeded,
    kSettingsMemoryTitle, kSettingsMemoryUpdateFailed, kSettingsPersonalizationLearnMore, kSettingsMemoryResetUnknown,
    kSettingsMemoryResetFailed, kSettingsMemoryDeleteAction, kSettingsPersonalizationInstructionsTitle, kSettingsPersonalizationInstructionsDetail,
    kSettingsPersonalizationInstructionsSave, kSettingsPersonalizationInstructionsSaved, kSettingsPersonalizationInstructionsFailed, kSettingsPersonalizationInstructionsConflict,
    kSettingsPersonalizationInstructionsOverridden, kSettingsPersonalizationInstructionsTooLarge, kSettingsPersonalizationInstructionsReload, kSettingsPersonalizationInstructionsDiscardTitle,
    kSettingsPersonalizationInstructionsDiscardDetail, kSettingsValueRefresh, kSettingsAccountLoading,
};
inline constexpr std::array<SettingsText, 33> kSettingsGeneralTexts{
    kSettingsLaunchAtLoginTitle, kSettingsLaunchAtLoginDetail, kSettingsLaunchAtLoginApprovalRequired, kSettingsLaunchAtLoginOpenSettings,
    kSettingsLaunchAtLoginUnavailable, kSettingsLaunchAtLoginUpdateFailed, kSettingsAppearanceMode, kSettingsAppearanceSystem,
    kSettingsAppearanceLight, kSettingsAppearanceDark, kSettingsAppearanceTitle, kSettingsAppearanceAccessibilityNote,
    kSettingsLanguagePicker, kSettingsLanguageFollowSystem, kSettingsLanguageTitle, kSettingsShortcutPicker,
    kSettingsShortcutTitle, kSettingsShortcutUnavailable, kSettingsPermissionsAccessibilityTitle, kSettingsPermissionsAccessibilityDetail,
    kSettingsPermissionsScreenCaptureTitle, kSettingsPermissionsScreenCaptureDetail, kSettingsPermissionsTitle, kSettingsPermissionsOptionalNote,
    kPermissionAllowed, kPermissionAllow, kSettingsShareAppMessage, kSettingsShareAppTitle,
    kSettingsShareAppCopy, kSettingsShareAppShare, kSettingsShareAppCopyFailed, kSettingsAboutWayfernVersion,
    kSettingsAboutVersionUnavailable,
};

// The report action's title, shared with the feedback views; not one of the table's keys.
inline constexpr SettingsText kFeedbackReportTitle{"feedback.reportTitle"};

}  // namespace wayfern
