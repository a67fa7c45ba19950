#pragma once
// The host's failure for everything about its socket, its discovery record, its client and the bridge:
// each case has the stable code "bridge." and its name, which the host prints when it ends.
#include <cstdint>
#include <string>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "libs/native_host_discovery/discovery_store_failure.hpp"
#include "native_host/protocol/framed_descriptor_failure.hpp"

namespace native_host {

FOUNDATION_NAMED_ENUM(CorvaneZurireviNativeHostBridgeViolation, invalidJSON, envelopeMustBeObject, missingOrInvalidKind,
                      invalidHello, invalidSessionIdentity, invalidRequest, invalidCancellation, invalidZurireviResponse,
                      duplicateRequestIdentifier, unknownRequestIdentifier, unexpectedEnvelope, unexpectedZurireviMessage)

struct SocketPathLength {
  std::int64_t actualBytes = 0;
  std::int64_t maximumBytes = 0;
  friend bool operator==(const SocketPathLength&, const SocketPathLength&) = default;
};
struct SocketOperation {
  std::string operation;
  std::int32_t code = 0;
  friend bool operator==(const SocketOperation&, const SocketOperation&) = default;
};
struct PeerUsers {
  std::uint32_t expected = 0;
  std::uint32_t actual = 0;
  friend bool operator==(const PeerUsers&, const PeerUsers&) = default;
};
// A status of the peer's code check (our own negative numbers; 0 where a value read back differs).
struct PeerCheckStatus {
  std::int32_t status = 0;
  friend bool operator==(const PeerCheckStatus&, const PeerCheckStatus&) = default;
};
struct BridgeMajors {
  std::int64_t expectedMajor = 0;
  std::int64_t actualMajor = 0;
  friend bool operator==(const BridgeMajors&, const BridgeMajors&) = default;
};
struct RequestIdentifier {
  std::string requestID;
  friend bool operator==(const RequestIdentifier&, const RequestIdentifier&) = default;
};

#define NATIVE_HOST_BRIDGE_FAILURE_CASES                                                                          \
  ((secureDirectoryInvalid, native_host_discovery::DirectoryRefusal))((socketPathTooLong, SocketPathLength))(     \
      (socketOperationFailed, SocketOperation))((discoveryWriteFailed, native_host_discovery::RecordFileError))(  \
      (discoveryCleanupFailed, native_host_discovery::RecordFileError))((peerCredentialUnavailable, ErrorNumber))( \
      (peerUserMismatch, PeerUsers))((peerSignatureUnavailable, PeerCheckStatus))(                               \
      (peerRequirementInvalid, PeerCheckStatus))((peerSignatureInvalid, PeerCheckStatus))(                       \
      (peerSigningInformationInvalid, PeerCheckStatus))((versionMismatch, BridgeMajors))(                        \
      (invalidEnvelope, CorvaneZurireviNativeHostBridgeViolation))((resourceLimit, QueueLimit))(                 \
      (outcomeUnknownAfterDispatch, RequestIdentifier))((peerHardenedRuntimeMissing))((handshakeRequired))(      \
      (connectionIdentityMismatch))((runtimeGenerationMismatch))((bridgeSessionMismatch))((clientUnavailable))(  \
      (clientDisconnected))((nativeTransportDisconnected))((sessionClosed))

class CorvaneZurireviNativeHostBridgeFailure {
 public:
  using Payload = std::variant<std::monostate, native_host_discovery::DirectoryRefusal, SocketPathLength,
                               SocketOperation, native_host_discovery::RecordFileError, ErrorNumber, PeerUsers,
                               PeerCheckStatus, BridgeMajors, CorvaneZurireviNativeHostBridgeViolation, QueueLimit,
                               RequestIdentifier>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviNativeHostBridgeFailure, NATIVE_HOST_BRIDGE_FAILURE_CASES);

  // The same case of the discovery store's failure.
  static CorvaneZurireviNativeHostBridgeFailure of(const native_host_discovery::DiscoveryStoreFailure& failure);
  static CorvaneZurireviNativeHostBridgeFailure socketOperation(std::string operation, std::int32_t code);

  // "bridge.clientDisconnected"; the payload is not part of it.
  std::string code() const;
};

}  // namespace native_host
