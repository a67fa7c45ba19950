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
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define VADED_APP_SERVER_FAILURE_CASES                                                                               \
  /* With evidence. */                                                                                               \
  /* Owned-browser preparation and stop; the start-up's own checks use "startupInvalidated" and */                   \
  /* "startupProcessUnavailable". */                                                                                 \
  ((ownedBrowserRuntimeFailed, FailureCode, ((std::string, code))))                                                  \
  /* Package location and verification. */                                                                           \
  ((runtimeResourceRootMissing, Path, ((std::string, path))))                                                        \
  ((runtimeLockMissing, Path, ((std::string, path))))                                                                \
  ((runtimeLockDigestMismatch, Mismatch, ((std::string, expected))((std::string, actual))))                          \
  ((packageRootMissing, Path, ((std::string, path))))                                                                \
  ((packageEnumerationFailed, Reason, ((std::string, reason))))                                                      \
  ((packageFileMissing, RelativePath, ((std::string, relativePath))))                                                \
  ((unexpectedPackageEntry, RelativePath, ((std::string, relativePath))))                                            \
  ((packageEntryInvalid, RelativePath, ((std::string, relativePath))))                                               \
  ((packageFileReadFailed, RelativePathReason, ((std::string, relativePath))((std::string, reason))))                \
  ((packageFileDigestMismatch, FileDigestMismatch,                                                                   \
    ((std::string, relativePath))((std::string, expected))((std::string, actual))))                                  \
  ((packageMetadataMismatch, FieldMismatch, ((std::string, field))((std::string, expected))((std::string, actual)))) \
  ((codeSignatureInvalid, RelativePathReason, ((std::string, relativePath))((std::string, reason))))                 \
  ((hardenedRuntimeMissing, RelativePath, ((std::string, relativePath))))                                            \
  /* Version probe. */                                                                                               \
  ((versionProbeLaunchFailed, Reason, ((std::string, reason))))                                                      \
  ((versionProbeExited, ExitStatus, ((std::int32_t, status))))                                                       \
  ((versionProbeTimedOut, VersionProbeTimeout, ((std::int32_t, processIdentifier))((bool, exited))))                 \
  ((versionMismatch, Mismatch, ((std::string, expected))((std::string, actual))))                                    \
  /* Responses relay. */                                                                                             \
  ((responsesRelayExecutableInvalid, PathReason, ((std::string, path))((std::string, reason))))                      \
  ((responsesRelayVersionProbeFailed, Reason, ((std::string, reason))))                                              \
  ((responsesRelayVersionProbeExited, ExitStatus, ((std::int32_t, status))))                                         \
  ((responsesRelayVersionProbeTimedOut, ProcessIdentifier, ((std::int32_t, processIdentifier))))                     \
  ((responsesRelayLaunchFailed, Reason, ((std::string, reason))))                                                    \
  ((responsesRelayReadinessInvalid, Reason, ((std::string, reason))))                                                \
  ((responsesRelayExited, ExitStatus, ((std::int32_t, status))))                                                     \
  ((responsesRelayTerminationTimedOut, ProcessIdentifier, ((std::int32_t, processIdentifier))))                      \
  /* Kept in the vocabulary; nothing in the agent runtime raises it. */                                              \
  ((productCredentialSynchronizationFailed, FailureCode, ((std::string, code))))                                     \
  /* Runtime home, model catalog and ownership. */                                                                   \
  ((vadedHomePreparationFailed, PathReason, ((std::string, path))((std::string, reason))))                           \
  ((agentModelCatalogSourceMissing, Path, ((std::string, path))))                                                    \
  ((agentModelCatalogReadFailed, PathErrorCode, ((std::string, path))((std::int64_t, code))))                        \
  ((agentModelCatalogDecodingFailed, Path, ((std::string, path))))                                                   \
  ((agentModelCatalogWriteFailed, PathErrorCode, ((std::string, path))((std::int64_t, code))))                       \
  ((ownershipLockOpenFailed, PathSystemError, ((std::string, path))((std::int32_t, code))))                          \
  ((ownershipLockFailed, PathSystemError, ((std::string, path))((std::int32_t, code))))                              \
  ((ownershipProcessListFailed, SystemError, ((std::int32_t, code))))                                                \
  /* Launch, handshake and run. */                                                                                   \
  ((processLaunchFailed, Reason, ((std::string, reason))))                                                           \
  /* `status` is -1 when there is no child to ask. */                                                                \
  ((processExited, ExitStatus, ((std::int32_t, status))))                                                            \
  ((standardInputWriteFailed, Reason, ((std::string, reason))))                                                      \
  ((standardOutputReadFailed, SystemError, ((std::int32_t, code))))                                                  \
  ((unexpectedFailure, Reason, ((std::string, reason))))                                                             \
  ((protocolFailure, VadedProtocolFailure))                                                                          \
  ((clientFailure, VadedClientFailure))                                                                              \
  ((initializeResponseInvalid, InvalidField, ((std::string, field))((std::string, actual))))                         \
  /* Without evidence. */                                                                                            \
  ((unsupportedArchitecture))                                                                                        \
  ((packageMetadataUnreadable))                                                                                      \
  ((responsesRelayVersionMismatch))                                                                                  \
  ((responsesRelayAlreadyRunning))                                                                                   \
  ((responsesRelayReadinessTimedOut))                                                                                \
  ((agentModelCatalogInvalid))                                                                                       \
  ((ownershipAlreadyHeld))                                                                                           \
  ((ownershipHeldByActiveApplication))                                                                               \
  ((existingEngineUsingHome))                                                                                        \
  ((alreadyRunning))                                                                                                 \
  ((notRunning))                                                                                                     \
  ((standardOutputClosed))                                                                                           \
  ((handshakeTimedOut))                                                                                              \
  ((terminationTimedOut))                                                                                            \
  ((operationCancelled))                                                                                             \
  /* A start waited for the clean-up of the run before it, which did not finish in time. */                          \
  ((previousCleanupTimedOut))

class VadedAppServerFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(VadedAppServerFailure, VADED_APP_SERVER_FAILURE_CASES);

  // The case name: the stable code, the plain form up to its first character that is no letter,
  // digit or underscore.
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // packageFileMissing(relativePath: "bin/vaded-app-server"), handshakeTimedOut,
  // clientFailure(Wayfern.VadedClientFailure.notConnected).
  std::string plainText() const;
  // "Wayfern.VadedAppServerFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
