#include "browser_provider/transport/host_link/bridge_handshake.hpp"

#include <array>

#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kHandshakeOperation = "helper.handshake";
constexpr std::string_view kHandshakeRead = "helper.handshake.read";

// Exactly `size` bytes, each read bounded by what remains until `deadline`.
std::expected<void, BrowserProgramFailure> readBeforeDeadline(int descriptor, char* bytes, std::size_t size,
                                                              HostLinkClock::time_point deadline) {
  return readFilling(descriptor, bytes, size, kHandshakeRead,
                     [&] { return configureSocketTimeoutsForDeadline(descriptor, deadline, kHandshakeOperation); });
}

std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> readHandshakeFrame(
    int descriptor, HostLinkClock::time_point deadline) {
  std::array<char, foundation::kFrameLengthBytes> header{};
  if (auto read = readBeforeDeadline(descriptor, header.data(), header.size(), deadline); !read) {
    return std::unexpected(read.error());
  }
  const auto length = foundation::decodeFrameLength(std::string_view(header.data(), header.size()),
                                                    browserProgramFrameFormat(kBridgeFrameBytes));
  if (!length) return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("frame-size-invalid"));
  std::string body(*length, '\0');
  if (auto read = readBeforeDeadline(descriptor, body.data(), body.size(), deadline); !read) {
    return std::unexpected(read.error());
  }
  return decodeFramePayload(body);
}

bool echoes(const foundation::JsonObject& ready, const foundation::JsonObject& hello) {
  for (const auto& [key, sent] : hello) {
    const std::string expected = key == "kind" ? std::string("bridge:ready") : *sent.ifString();
    const auto found = ready.find(key);
    if (found == ready.end() || !found->second.ifString() ||
        !foundation::text::canonicallyEquivalent(*found->second.ifString(), expected)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::expected<std::string, BrowserProgramFrameReadFailure> performBridgeHandshake(
    int descriptor, const CorvaneZurireviBrowserDiscoveryRecord& record, const std::string& runtimeGeneration,
    const std::string& clientInstanceID, const HostLinkDeadline& deadline) {
  if (record.bridgeProtocolVersion != native_host_discovery::kBridgeProtocolVersion &&
      record.bridgeProtocolVersion != kRetiredBridgeProtocolVersion) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("unsupported-helper-protocol"));
  }
  const auto effective = cappedDeadline(deadline, HostLinkClock::now());
  if (auto configured = configureSocketTimeoutsForDeadline(descriptor, effective, kHandshakeOperation); !configured) {
    return std::unexpected(configured.error());
  }
  const foundation::JsonObject hello{
      {"kind", foundation::Json("bridge:hello")},
      {"protocolVersion", foundation::Json(record.bridgeProtocolVersion)},
      {"browserInstanceId", foundation::Json(record.browserInstanceID)},
      {"connectionId", foundation::Json(record.connectionID)},
      {"hostNonce", foundation::Json(record.hostNonce)},
      {"runtimeGeneration", foundation::Json(runtimeGeneration)},
      {"clientInstanceId", foundation::Json(clientInstanceID)},
      {"clientNonce", foundation::Json(foundation::Uuid::random().lowercaseText())},
  };
  if (auto written = writeFrame(BrowserProgramJSONValue(foundation::Json(hello)), descriptor, kBridgeHelloFrameBytes,
                                BrowserProgramResource::bridgeFrameBytes);
      !written) {
    return std::unexpected(written.error());
  }
  auto frame = readHandshakeFrame(descriptor, effective);
  if (!frame) return std::unexpected(frame.error());
  const auto* ready = frame->ifObject();
  const auto* session = ready ? frame->findString("bridgeSessionId") : nullptr;
  if (!ready || !echoes(*ready, hello) || !session || !foundation::Uuid::parse(*session)) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("ready-identity-mismatch"));
  }
  return *session;
}

}  // namespace browser_provider
