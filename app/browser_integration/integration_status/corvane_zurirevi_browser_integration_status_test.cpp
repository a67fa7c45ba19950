#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_failure.hpp"
#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"

namespace wayfern {
namespace {

using ChromeDistribution = CorvaneZurireviChromeDistribution;
using VerificationFailure = CorvaneZurireviNativeHostVerificationFailure;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;

TEST(BrowserIntegrationStatus, EveryVerificationFailureHasItsCodeWhateverItCarries) {
  const std::vector<std::pair<VerificationFailure, std::string>> cases = {
      {VerificationFailure::fileUnavailable({"lstat", 2}), "nativeHostFileUnavailable"},
      {VerificationFailure::fileUnavailable({"final-lstat", 13}), "nativeHostFileUnavailable"},
      {VerificationFailure::universalArchitecturesMissing({}), "nativeHostUniversalArchitecturesMissing"},
      {VerificationFailure::universalArchitecturesMissing({ExecutableArchitecture::arm64, ExecutableArchitecture::x86_64}),
       "nativeHostUniversalArchitecturesMissing"},
      {VerificationFailure::mainApplicationSignatureInvalid(-3008), "mainApplicationSignatureInvalid"},
      {VerificationFailure::requirementCreationFailed(-2001), "nativeHostRequirementCreationFailed"},
      {VerificationFailure::nativeHostSignatureInvalid(-3006), "nativeHostSignatureInvalid"},
      {VerificationFailure::nativeHostSigningInformationUnavailable(0), "nativeHostSigningInformationUnavailable"},
      {VerificationFailure::invalidBundlePath(), "nativeHostInvalidBundlePath"},
      {VerificationFailure::symbolicLink(), "nativeHostSymbolicLinkRejected"},
      {VerificationFailure::notRegularFile(), "nativeHostNotRegularFile"},
      {VerificationFailure::wrongOwner(), "nativeHostWrongOwner"},
      {VerificationFailure::notExecutable(), "nativeHostNotExecutable"},
      {VerificationFailure::fileIdentityChanged(), "nativeHostFileIdentityChanged"},
      {VerificationFailure::malformedMachO(), "nativeHostMalformedMachO"},
      {VerificationFailure::mainApplicationTeamUnavailable(), "mainApplicationTeamUnavailable"},
      {VerificationFailure::nativeHostIdentifierMismatch(), "nativeHostIdentifierMismatch"},
      {VerificationFailure::nativeHostTeamMismatch(), "nativeHostTeamMismatch"},
      {VerificationFailure::hardenedRuntimeMissing(), "nativeHostHardenedRuntimeMissing"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.code(), code) << foundation::caseName(failure.kind());
}

TEST(BrowserIntegrationStatus, IntegrationFailureCodesDelegateOnlyForNestedFailures) {
  const std::vector<std::pair<IntegrationFailure, std::string>> cases = {
      {IntegrationFailure::compositionUnavailable("corvaneZurireviNativeHostUnavailable"), "corvaneZurireviCompositionUnavailable"},
      {IntegrationFailure::compositionUnavailable(""), "corvaneZurireviCompositionUnavailable"},
      {IntegrationFailure::nativeHost(VerificationFailure::wrongOwner()), "nativeHostWrongOwner"},
      {IntegrationFailure::manifest({ChromeDistribution::stable, ManifestFailure::productionOriginUsesDevelopmentTestExtensionID()}),
       "nativeMessagingOriginInvalid"},
      {IntegrationFailure::manifest({ChromeDistribution::chromeForTesting, ManifestFailure::manifestDecodingFailed()}),
       "nativeMessagingManifestInvalid"},
      {IntegrationFailure::manifest({ChromeDistribution::stable, ManifestFailure::ownershipReceiptDecodingFailed()}),
       "nativeMessagingOwnershipReceiptInvalid"},
      {IntegrationFailure::targetUnavailable(ChromeDistribution::chromeForTesting), "corvaneZurireviBrowserTargetUnavailable"},
      {IntegrationFailure::actionDoesNotMatchState(ChromeDistribution::stable), "corvaneZurireviManifestStateChanged"},
      {IntegrationFailure::manifestConflict({ChromeDistribution::stable, "nativeMessagingForeignManifestConflict"}),
       "corvaneZurireviManifestConflict"},
      {IntegrationFailure::operationInProgress(), "corvaneZurireviBrowserOperationInProgress"},
      {IntegrationFailure::cancelled(), "corvaneZurireviBrowserOperationCancelled"},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.code(), code) << foundation::caseName(failure.kind());
}

TEST(BrowserIntegrationStatus, FailuresCompareByCaseAndPayloadNotByCode) {
  EXPECT_NE(IntegrationFailure::manifestConflict({ChromeDistribution::stable, "a"}), IntegrationFailure::manifestConflict({ChromeDistribution::stable, "b"}));
  EXPECT_NE(IntegrationFailure::targetUnavailable(ChromeDistribution::stable), IntegrationFailure::targetUnavailable(ChromeDistribution::chromeForTesting));
  EXPECT_NE(IntegrationFailure::operationInProgress(), IntegrationFailure::cancelled());
  EXPECT_EQ(IntegrationFailure::nativeHost(VerificationFailure::fileUnavailable({"open", 2})),
            IntegrationFailure::nativeHost(VerificationFailure::fileUnavailable({"open", 2})));
  EXPECT_NE(IntegrationFailure::nativeHost(VerificationFailure::fileUnavailable({"open", 2})),
            IntegrationFailure::nativeHost(VerificationFailure::fileUnavailable({"open", 13})));
}

CorvaneZurireviBrowserIntegrationSnapshot snapshotWith(std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests,
                                                       std::vector<std::string> discoveryIDs = {}) {
  CorvaneZurireviExtensionHostDiscoveryEvidence discovery;
  for (auto& id : discoveryIDs) discovery.connections.push_back({std::move(id), "browser", "connection", 7, "1.0", "1", "2"});
  return {.extensionStatus = {CorvaneZurireviExtensionStatus::Unavailable{}},
          .nativeHostStatus = {CorvaneZurireviNativeHostStatus::Unavailable{"nativeHostWrongOwner"}},
          .manifests = std::move(manifests),
          .extensionHostDiscoveryStatus = {CorvaneZurireviExtensionHostDiscoveryStatus::Discovered{discovery}},
          .browserProgramProviderArtifactStatus = {
              CorvaneZurireviBrowserProgramProviderArtifactStatus::Unavailable{"browserProgramProviderArtifact.sourceMissing"}}};
}

TEST(BrowserIntegrationStatus, ManifestStatusAnswersTheFirstEntryOfTheDistribution) {
  const ManifestStatus registered{ManifestStatus::Registered{}};
  const ManifestStatus conflict{ManifestStatus::Conflict{"nativeMessagingForeignManifestConflict"}};
  struct Case {
    const char* name;
    std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests;
    std::optional<ManifestStatus> stable;
    std::optional<ManifestStatus> forTesting;
  };
  const std::vector<Case> cases = {
      {"no entries", {}, std::nullopt, std::nullopt},
      {"one entry", {{ChromeDistribution::chromeForTesting, registered}}, std::nullopt, registered},
      {"two entries for one distribution: the first",
       {{ChromeDistribution::stable, conflict}, {ChromeDistribution::stable, registered}}, conflict, std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto snapshot = snapshotWith(testCase.manifests);
    EXPECT_EQ(snapshot.manifestStatus(ChromeDistribution::stable), testCase.stable) << testCase.name;
    EXPECT_EQ(snapshot.manifestStatus(ChromeDistribution::chromeForTesting), testCase.forTesting) << testCase.name;
  }
}

TEST(BrowserIntegrationStatus, SnapshotsAreEqualFieldByFieldWithListsInOrder) {
  EXPECT_EQ(snapshotWith({}, {"a", "b"}), snapshotWith({}, {"a", "b"}));
  EXPECT_NE(snapshotWith({}, {"a", "b"}), snapshotWith({}, {"b", "a"}));
  EXPECT_NE(snapshotWith({{ChromeDistribution::stable, ManifestStatus{ManifestStatus::Absent{}}}}),
            snapshotWith({{ChromeDistribution::stable, ManifestStatus{ManifestStatus::UpdateRequired{}}}}));
  EXPECT_NE(ManifestStatus{ManifestStatus::Conflict{"a"}}, ManifestStatus{ManifestStatus::Conflict{"b"}});
}

}  // namespace
}  // namespace wayfern
