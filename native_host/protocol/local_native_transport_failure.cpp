#include "native_host/protocol/local_native_transport_failure.hpp"

namespace native_host {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviLocalNativeTransportFailure,
                                NATIVE_HOST_LOCAL_NATIVE_TRANSPORT_FAILURE_CASES);

std::string_view CorvaneZurireviLocalNativeTransportFailure::code() const {
  switch (kind()) {
    case Case::invalidFrame: return "INVALID_FRAME";
    case Case::payloadTooLarge: return "PAYLOAD_TOO_LARGE";
    case Case::resourceLimit: return "RESOURCE_LIMIT";
    case Case::softwareIDMismatch: return "SOFTWARE_ID_MISMATCH";
    case Case::unexpectedFrame: return "UNEXPECTED_FRAME";
    case Case::versionMismatch: return "VERSION_MISMATCH";
    case Case::extensionVersionUnsupported: return "EXTENSION_UPDATE_REQUIRED";
    case Case::handshakeRequired: return "HANDSHAKE_REQUIRED";
    case Case::sessionClosed: return "SESSION_CLOSED";
  }
  return "INVALID_FRAME";
}

}  // namespace native_host
