#pragma once
// Why the local protocol with the extension failed. Every failure closes the session and ends the host,
// reported as "transport." and the failure's upper-case code.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace native_host {

FOUNDATION_NAMED_ENUM(CorvaneZurireviLocalNativeProtocolKind, transport, api)
FOUNDATION_NAMED_ENUM(CorvaneZurireviLocalNativeResource, messageBytes, chunkBytes, chunksPerMessage,
                      concurrentAssemblies, bufferedBytes)
FOUNDATION_NAMED_ENUM(CorvaneZurireviLocalNativeFrameViolation, invalidJSON, frameMustBeObject, missingOrInvalidKind,
                      invalidHello, invalidMessage, invalidChunk, invalidChunkBase64, invalidChunkUTF8,
                      invalidChunkJSON, unchunkedMessageExceedsChunkLimit, firstChunkSequenceMustBeZero,
                      chunkSequenceMismatch, invalidGeneratedConnectionID, invalidGeneratedMessageID)

struct LocalResourceBound {
  CorvaneZurireviLocalNativeResource resource = CorvaneZurireviLocalNativeResource::messageBytes;
  std::int64_t maximum = 0;
  friend bool operator==(const LocalResourceBound&, const LocalResourceBound&) = default;
};
struct SoftwareIdentifiers {
  std::string expected;
  std::string actual;
  friend bool operator==(const SoftwareIdentifiers&, const SoftwareIdentifiers&) = default;
};
struct FrameKindText {
  std::string kind;
  friend bool operator==(const FrameKindText&, const FrameKindText&) = default;
};
struct ProtocolMajors {
  CorvaneZurireviLocalNativeProtocolKind protocol = CorvaneZurireviLocalNativeProtocolKind::transport;
  std::int64_t expectedMajor = 0;
  std::int64_t actualMajor = 0;
  friend bool operator==(const ProtocolMajors&, const ProtocolMajors&) = default;
};
struct ExtensionVersions {
  std::string actual;
  std::string minimum;
  friend bool operator==(const ExtensionVersions&, const ExtensionVersions&) = default;
};

#define NATIVE_HOST_LOCAL_NATIVE_TRANSPORT_FAILURE_CASES                                                   \
  ((invalidFrame, CorvaneZurireviLocalNativeFrameViolation))((payloadTooLarge, LocalResourceBound))(       \
      (resourceLimit, LocalResourceBound))((softwareIDMismatch, SoftwareIdentifiers))(                     \
      (unexpectedFrame, FrameKindText))((versionMismatch, ProtocolMajors))(                                \
      (extensionVersionUnsupported, ExtensionVersions))((handshakeRequired))((sessionClosed))

class CorvaneZurireviLocalNativeTransportFailure {
 public:
  using Payload = std::variant<std::monostate, CorvaneZurireviLocalNativeFrameViolation, LocalResourceBound,
                               SoftwareIdentifiers, FrameKindText, ProtocolMajors, ExtensionVersions>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviLocalNativeTransportFailure, NATIVE_HOST_LOCAL_NATIVE_TRANSPORT_FAILURE_CASES);

  // "INVALID_FRAME", "EXTENSION_UPDATE_REQUIRED", ...
  std::string_view code() const;
};

}  // namespace native_host
