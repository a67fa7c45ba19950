#pragma once
// The integration's state as one immutable value: the expected extension, the packaged native host, the
// host manifest of each Chrome distribution, the running native hosts and the packaged browser program
// provider; with the operation under way and the phase of the integration handle. Every type compares by
// value, field by field and lists in order, so the handle notifies its observers only of real changes.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/browser_integration/integration_status/corvane_zurirevi_native_host_verification_failure.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog_identity.hpp"
#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneZurireviBrowserIntegrationPhase, idle, ready, unavailable, failed);
FOUNDATION_NAMED_ENUM(CorvaneZurireviBundledArtifactSource, applicationBundle);
FOUNDATION_NAMED_ENUM(CorvaneZurireviExtensionExpectationSource, serviceEnvironmentCatalog);
FOUNDATION_NAMED_ENUM(CorvaneZurireviExtensionHostDiscoverySource, nativeHostDiscoveryRecords);
FOUNDATION_NAMED_ENUM(CorvaneZurireviBrowserProgramProviderHandshakeStatus, notObservedByApplication);

// A case that carries nothing, of the enumerations with payloads below.
template <class Tag>
struct BrowserStatusCase {
  friend bool operator==(const BrowserStatusCase&, const BrowserStatusCase&) = default;
};

// A case that carries one value.
template <class Tag, class Value>
struct BrowserStatusCaseOf {
  Value value;
  friend bool operator==(const BrowserStatusCaseOf&, const BrowserStatusCaseOf&) = default;
};

struct CorvaneZurireviBrowserIntegrationOperation {
  using PrepareConnection = BrowserStatusCaseOf<struct PrepareConnectionTag, CorvaneZurireviChromeDistribution>;
  using Register = BrowserStatusCaseOf<struct RegisterTag, CorvaneZurireviChromeDistribution>;
  using Reregister = BrowserStatusCaseOf<struct ReregisterTag, CorvaneZurireviChromeDistribution>;
  using Refresh = BrowserStatusCase<struct RefreshTag>;
  std::variant<PrepareConnection, Register, Reregister, Refresh> value;
  friend bool operator==(const CorvaneZurireviBrowserIntegrationOperation&,
                         const CorvaneZurireviBrowserIntegrationOperation&) = default;
};

struct CorvaneZurireviExpectedExtensionEvidence {
  CorvaneZurireviExtensionCatalogIdentity catalogIdentity = CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction;
  std::string extensionID;
  CorvaneZurireviExtensionExpectationSource source = CorvaneZurireviExtensionExpectationSource::serviceEnvironmentCatalog;
  friend bool operator==(const CorvaneZurireviExpectedExtensionEvidence&,
                         const CorvaneZurireviExpectedExtensionEvidence&) = default;
};

struct CorvaneZurireviNativeHostVerificationEvidence {
  std::string executableIdentifier;
  std::vector<CorvaneZurireviBundledExecutableArchitecture> architectures;
  bool sameSigningTeam = false;
  bool hardenedRuntime = false;
  CorvaneZurireviBundledArtifactSource source = CorvaneZurireviBundledArtifactSource::applicationBundle;
  friend bool operator==(const CorvaneZurireviNativeHostVerificationEvidence&,
                         const CorvaneZurireviNativeHostVerificationEvidence&) = default;
};

struct CorvaneZurireviExtensionHostConnectionEvidence {
  std::string discoveryID;
  std::string browserInstanceID;
  std::string connectionID;
  std::int32_t hostProcessIdentifier = 0;
  std::string extensionVersion;
  std::string localTransportVersion;
  std::string zurireviAPIProtocolVersion;
  friend bool operator==(const CorvaneZurireviExtensionHostConnectionEvidence&,
                         const CorvaneZurireviExtensionHostConnectionEvidence&) = default;
};

struct CorvaneZurireviExtensionHostDiscoveryEvidence {
  CorvaneZurireviExtensionHostDiscoverySource source = CorvaneZurireviExtensionHostDiscoverySource::nativeHostDiscoveryRecords;
  std::vector<CorvaneZurireviExtensionHostConnectionEvidence> connections;
  friend bool operator==(const CorvaneZurireviExtensionHostDiscoveryEvidence&,
                         const CorvaneZurireviExtensionHostDiscoveryEvidence&) = default;
};

struct CorvaneZurireviBrowserProgramProviderArtifactEvidence {
  std::string executableIdentifier;
  std::vector<CorvaneZurireviBundledExecutableArchitecture> architectures;
  std::string sha256;
  bool hardenedRuntime = false;
  CorvaneZurireviBundledArtifactSource source = CorvaneZurireviBundledArtifactSource::applicationBundle;
  friend bool operator==(const CorvaneZurireviBrowserProgramProviderArtifactEvidence&,
                         const CorvaneZurireviBrowserProgramProviderArtifactEvidence&) = default;
};

struct CorvaneZurireviExtensionStatus {
  using Expected = BrowserStatusCaseOf<struct ExpectedTag, CorvaneZurireviExpectedExtensionEvidence>;
  using Unavailable = BrowserStatusCase<struct UnavailableTag>;
  std::variant<Expected, Unavailable> value;
  friend bool operator==(const CorvaneZurireviExtensionStatus&, const CorvaneZurireviExtensionStatus&) = default;
};

struct CorvaneZurireviNativeHostStatus {
  using Verified = BrowserStatusCaseOf<struct VerifiedTag, CorvaneZurireviNativeHostVerificationEvidence>;
  // The code of the verification failure.
  using Unavailable = BrowserStatusCaseOf<struct UnavailableTag, std::string>;
  std::variant<Verified, Unavailable> value;
  friend bool operator==(const CorvaneZurireviNativeHostStatus&, const CorvaneZurireviNativeHostStatus&) = default;
};

struct CorvaneZurireviBrowserManifestStatus {
  // A manifest failure code, or "corvaneZurireviBrowserTargetUnavailable" without a store.
  using Conflict = BrowserStatusCaseOf<struct ConflictTag, std::string>;
  using Absent = BrowserStatusCase<struct AbsentTag>;
  using Registered = BrowserStatusCase<struct RegisteredTag>;
  using UpdateRequired = BrowserStatusCase<struct UpdateRequiredTag>;
  std::variant<Conflict, Absent, Registered, UpdateRequired> value;
  friend bool operator==(const CorvaneZurireviBrowserManifestStatus&, const CorvaneZurireviBrowserManifestStatus&) = default;
};

struct CorvaneZurireviExtensionHostDiscoveryStatus {
  using Discovered = BrowserStatusCaseOf<struct DiscoveredTag, CorvaneZurireviExtensionHostDiscoveryEvidence>;
  using NotDiscovered = BrowserStatusCase<struct NotDiscoveredTag>;
  using EvidenceUnavailable = BrowserStatusCase<struct EvidenceUnavailableTag>;
  std::variant<Discovered, NotDiscovered, EvidenceUnavailable> value;
  friend bool operator==(const CorvaneZurireviExtensionHostDiscoveryStatus&,
                         const CorvaneZurireviExtensionHostDiscoveryStatus&) = default;
};

struct CorvaneZurireviBrowserProgramProviderArtifactStatus {
  using BundledArtifactVerified =
      BrowserStatusCaseOf<struct BundledArtifactVerifiedTag, CorvaneZurireviBrowserProgramProviderArtifactEvidence>;
  // "browserProgramProviderArtifact." followed by the kind of the provider preparation failure.
  using Unavailable = BrowserStatusCaseOf<struct UnavailableTag, std::string>;
  std::variant<BundledArtifactVerified, Unavailable> value;
  friend bool operator==(const CorvaneZurireviBrowserProgramProviderArtifactStatus&,
                         const CorvaneZurireviBrowserProgramProviderArtifactStatus&) = default;
};

struct CorvaneZurireviBrowserManifestSnapshot {
  CorvaneZurireviChromeDistribution distribution = CorvaneZurireviChromeDistribution::stable;
  CorvaneZurireviBrowserManifestStatus status;
  friend bool operator==(const CorvaneZurireviBrowserManifestSnapshot&,
                         const CorvaneZurireviBrowserManifestSnapshot&) = default;
};

struct CorvaneZurireviBrowserIntegrationSnapshot {
  CorvaneZurireviExtensionStatus extensionStatus;
  CorvaneZurireviNativeHostStatus nativeHostStatus;
  // One entry per distribution, stable first.
  std::vector<CorvaneZurireviBrowserManifestSnapshot> manifests;
  CorvaneZurireviExtensionHostDiscoveryStatus extensionHostDiscoveryStatus;
  CorvaneZurireviBrowserProgramProviderArtifactStatus browserProgramProviderArtifactStatus;
  CorvaneZurireviBrowserProgramProviderHandshakeStatus browserProgramProviderHandshakeStatus =
      CorvaneZurireviBrowserProgramProviderHandshakeStatus::notObservedByApplication;

  // The status of the first entry for `distribution`; nothing when no entry names it.
  std::optional<CorvaneZurireviBrowserManifestStatus> manifestStatus(CorvaneZurireviChromeDistribution distribution) const;

  friend bool operator==(const CorvaneZurireviBrowserIntegrationSnapshot&,
                         const CorvaneZurireviBrowserIntegrationSnapshot&) = default;
};

}  // namespace wayfern
