#pragma once
// Every way a launch, run or stop of the app-server can fail. The case name is the stable failure
// code; the plain form "caseName(label: value, ...)" and the qualified form
// "Wayfern.VadedAppServerFailure.<plain form>" only feed diagnostics and error reports.
// Evidence named `path` is a file-system path, `relativePath` a path inside the package, `reason`
// the text form of an underlying error, `code` a system error number unless said otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class VadedAppServerFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    // With evidence.
    ownedBrowserRuntimeFailed,
    runtimeResourceRootMissing,
    runtimeLockMissing,
    runtimeLockDigestMismatch,
    packageRootMissing,
    packageEnumerationFailed,
    packageFileMissing,
    unexpectedPackageEntry,
    packageEntryInvalid,
    packageFileReadFailed,
    packageFileDigestMismatch,
    packageMetadataMismatch,
    codeSignatureInvalid,
    hardenedRuntimeMissing,
    versionProbeLaunchFailed,
    versionProbeExited,
    versionProbeTimedOut,
    versionMismatch,
    responsesRelayExecutableInvalid,
    responsesRelayVersionProbeFailed,
    responsesRelayVersionProbeExited,
    responsesRelayVersionProbeTimedOut,
    responsesRelayLaunchFailed,
    responsesRelayReadinessInvalid,
    responsesRelayExited,
    responsesRelayTerminationTimedOut,
    productCredentialSynchronizationFailed,
    vadedHomePreparationFailed,
    agentModelCatalogSourceMissing,
    agentModelCatalogReadFailed,
    agentModelCatalogDecodingFailed,
    agentModelCatalogWriteFailed,
    ownershipLockOpenFailed,
    ownershipLockFailed,
    ownershipProcessListFailed,
    processLaunchFailed,
    processExited,
    standardInputWriteFailed,
    standardOutputReadFailed,
    unexpectedFailure,
    protocolFailure,
    clientFailure,
    initializeResponseInvalid,
    // Without evidence.
    unsupportedArchitecture,
    packageMetadataUnreadable,
    responsesRelayVersionMismatch,
    responsesRelayAlreadyRunning,
    responsesRelayReadinessTimedOut,
    agentModelCatalogInvalid,
    ownershipAlreadyHeld,
    ownershipHeldByActiveApplication,
    existingEngineUsingHome,
    alreadyRunning,
    notRunning,
    standardOutputClosed,
    handshakeTimedOut,
    terminationTimedOut,
    operationCancelled,
    previousCleanupTimedOut
  );
  static constexpr std::size_t kCaseCount = 59;

  // Evidence shapes; the field names are the labels of the text forms.
  struct FailureCode {  // a failure code of another component
    std::string code;
    friend bool operator==(const FailureCode&, const FailureCode&) = default;
  };
  struct Path {
    std::string path;
    friend bool operator==(const Path&, const Path&) = default;
  };
  struct Reason {
    std::string reason;
    friend bool operator==(const Reason&, const Reason&) = default;
  };
  struct RelativePath {
    std::string relativePath;
    friend bool operator==(const RelativePath&, const RelativePath&) = default;
  };
  struct RelativePathReason {
    std::string relativePath;
    std::string reason;
    friend bool operator==(const RelativePathReason&, const RelativePathReason&) = default;
  };
  struct Mismatch {
    std::string expected;
    std::string actual;
    friend bool operator==(const Mismatch&, const Mismatch&) = default;
  };
  struct FileDigestMismatch {
    std::string relativePath;
    std::string expected;
    std::string actual;
    friend bool operator==(const FileDigestMismatch&, const FileDigestMismatch&) = default;
  };
  struct FieldMismatch {
    std::string field;
    std::string expected;
    std::string actual;
    friend bool operator==(const FieldMismatch&, const FieldMismatch&) = default;
  };
  struct PathReason {
    std::string path;
    std::string reason;
    friend bool operator==(const PathReason&, const PathReason&) = default;
  };
  struct ExitStatus {
    std::int32_t status = 0;
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
  };
  struct ProcessIdentifier {
    std::int32_t processIdentifier = 0;
    friend bool operator==(const ProcessIdentifier&, const ProcessIdentifier&) = default;
  };
  struct VersionProbeTimeout {
    std::int32_t processIdentifier = 0;
    bool exited = false;  // whether the probe child had ended once terminated, then killed
    friend bool operator==(const VersionProbeTimeout&, const VersionProbeTimeout&) = default;
  };
  struct PathErrorCode {  // a file error whose code is a 64-bit integer
    std::string path;
    std::int64_t code = 0;
    friend bool operator==(const PathErrorCode&, const PathErrorCode&) = default;
  };
  struct PathSystemError {
    std::string path;
    std::int32_t code = 0;
    friend bool operator==(const PathSystemError&, const PathSystemError&) = default;
  };
  struct SystemError {
    std::int32_t code = 0;
    friend bool operator==(const SystemError&, const SystemError&) = default;
  };
  struct InvalidField {
    std::string field;
    std::string actual;
    friend bool operator==(const InvalidField&, const InvalidField&) = default;
  };
  using Payload = std::variant<std::monostate, FailureCode, Path, Reason, RelativePath, RelativePathReason, Mismatch,
                               FileDigestMismatch, FieldMismatch, PathReason, ExitStatus, ProcessIdentifier,
                               VersionProbeTimeout, PathErrorCode, PathSystemError, SystemError, VadedProtocolFailure,
                               VadedClientFailure, InvalidField>;

  // Owned-browser preparation and stop; the start-up's own checks use "startupInvalidated" and
  // "startupProcessUnavailable".
  static VadedAppServerFailure ownedBrowserRuntimeFailed(std::string code);
  // Package location and verification.
  static VadedAppServerFailure runtimeResourceRootMissing(std::string path);
  static VadedAppServerFailure runtimeLockMissing(std::string path);
  static VadedAppServerFailure runtimeLockDigestMismatch(std::string expected, std::string actual);
  static VadedAppServerFailure packageRootMissing(std::string path);
  static VadedAppServerFailure packageEnumerationFailed(std::string reason);
  static VadedAppServerFailure packageFileMissing(std::string relativePath);
  static VadedAppServerFailure unexpectedPackageEntry(std::string relativePath);
  static VadedAppServerFailure packageEntryInvalid(std::string relativePath);
  static VadedAppServerFailure packageFileReadFailed(std::string relativePath, std::string reason);
  static VadedAppServerFailure packageFileDigestMismatch(std::string relativePath, std::string expected,
                                                         std::string actual);
  static VadedAppServerFailure packageMetadataMismatch(std::string field, std::string expected, std::string actual);
  static VadedAppServerFailure codeSignatureInvalid(std::string relativePath, std::string reason);
  static VadedAppServerFailure hardenedRuntimeMissing(std::string relativePath);
  // Version probe.
  static VadedAppServerFailure versionProbeLaunchFailed(std::string reason);
  static VadedAppServerFailure versionProbeExited(std::int32_t status);
  static VadedAppServerFailure versionProbeTimedOut(std::int32_t processIdentifier, bool exited);
  static VadedAppServerFailure versionMismatch(std::string expected, std::string actual);
  // Responses relay.
  static VadedAppServerFailure responsesRelayExecutableInvalid(std::string path, std::string reason);
  static VadedAppServerFailure responsesRelayVersionProbeFailed(std::string reason);
  static VadedAppServerFailure responsesRelayVersionProbeExited(std::int32_t status);
  static VadedAppServerFailure responsesRelayVersionProbeTimedOut(std::int32_t processIdentifier);
  static VadedAppServerFailure responsesRelayLaunchFailed(std::string reason);
  static VadedAppServerFailure responsesRelayReadinessInvalid(std::string reason);
  static VadedAppServerFailure responsesRelayExited(std::int32_t status);
  static VadedAppServerFailure responsesRelayTerminationTimedOut(std::int32_t processIdentifier);
  // Kept in the vocabulary; nothing in the agent runtime raises it.
  static VadedAppServerFailure productCredentialSynchronizationFailed(std::string code);
  // Runtime home, model catalog and ownership.
  static VadedAppServerFailure vadedHomePreparationFailed(std::string path, std::string reason);
  static VadedAppServerFailure agentModelCatalogSourceMissing(std::string path);
  static VadedAppServerFailure agentModelCatalogReadFailed(std::string path, std::int64_t code);
  static VadedAppServerFailure agentModelCatalogDecodingFailed(std::string path);
  static VadedAppServerFailure agentModelCatalogWriteFailed(std::string path, std::int64_t code);
  static VadedAppServerFailure ownershipLockOpenFailed(std::string path, std::int32_t code);
  static VadedAppServerFailure ownershipLockFailed(std::string path, std::int32_t code);
  static VadedAppServerFailure ownershipProcessListFailed(std::int32_t code);
  // Launch, handshake and run.
  static VadedAppServerFailure processLaunchFailed(std::string reason);
  // `status` is -1 when there is no child to ask.
  static VadedAppServerFailure processExited(std::int32_t status);
  static VadedAppServerFailure standardInputWriteFailed(std::string reason);
  static VadedAppServerFailure standardOutputReadFailed(std::int32_t code);
  static VadedAppServerFailure unexpectedFailure(std::string reason);
  static VadedAppServerFailure protocolFailure(VadedProtocolFailure failure);
  static VadedAppServerFailure clientFailure(VadedClientFailure failure);
  static VadedAppServerFailure initializeResponseInvalid(std::string field, std::string actual);
  // Without evidence.
  static VadedAppServerFailure unsupportedArchitecture();
  static VadedAppServerFailure packageMetadataUnreadable();
  static VadedAppServerFailure responsesRelayVersionMismatch();
  static VadedAppServerFailure responsesRelayAlreadyRunning();
  static VadedAppServerFailure responsesRelayReadinessTimedOut();
  static VadedAppServerFailure agentModelCatalogInvalid();
  static VadedAppServerFailure ownershipAlreadyHeld();
  static VadedAppServerFailure ownershipHeldByActiveApplication();
  static VadedAppServerFailure existingEngineUsingHome();
  static VadedAppServerFailure alreadyRunning();
  static VadedAppServerFailure notRunning();
  static VadedAppServerFailure standardOutputClosed();
  static VadedAppServerFailure handshakeTimedOut();
  static VadedAppServerFailure terminationTimedOut();
  static VadedAppServerFailure operationCancelled();
  // A start waited for the clean-up of the run before it, which did not finish in time.
  static VadedAppServerFailure previousCleanupTimedOut();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name: the stable code, the plain form up to its first character that is no letter,
  // digit or underscore.
  std::string_view code() const;
  // packageFileMissing(relativePath: "bin/vaded-app-server"), handshakeTimedOut,
  // clientFailure(Wayfern.VadedClientFailure.notConnected).
  std::string plainText() const;
  // "Wayfern.VadedAppServerFailure." followed by the plain form.
  std::string qualifiedText() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(VadedAppServerFailure, Payload);

 private:
  VadedAppServerFailure(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
