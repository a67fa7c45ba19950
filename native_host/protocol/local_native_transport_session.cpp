#include "native_host/protocol/local_native_transport_session.hpp"

#include <array>

#include "foundation/text/base64.hpp"
#include "native_host/protocol/fast_base64.hpp"
#include "native_host/protocol/outbound_message_frames.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "native_host/protocol/semantic_version.hpp"

namespace native_host {
namespace {

using TransportFailure = CorvaneZurireviLocalNativeTransportFailure;
using TransportViolation = CorvaneZurireviLocalNativeFrameViolation;
using LocalResource = CorvaneZurireviLocalNativeResource;

std::unexpected<TransportFailure> invalid(TransportViolation violation) { return std::unexpected(TransportFailure::invalidFrame(violation)); }

// Up to four numbers of 0 to 65,535, extended with zeros to four; nothing for any other text.
std::optional<std::array<std::int64_t, 4>> extensionVersionNumbers(std::string_view text) {
  std::array<std::int64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    if (count == numbers.size()) return std::nullopt;
    const auto end = text.find('.', start);
    const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      if (value > 65'535) return std::nullopt;
    }
    numbers[count] = value;
    if (end == std::string_view::npos) return numbers;
    start = end + 1;
  }
}

std::int64_t majorOf(std::string_view version) { return parseSemanticVersion(version)->major; }

}  // namespace

std::optional<std::int64_t> signedIntegerMember(const CorvaneZurireviJSONValue& object, std::string_view name) {
  const auto* member = object.find(name);
  if (member == nullptr || member->ifInteger() == nullptr) return std::nullopt;
  return *member->ifInteger();
}

CorvaneZurireviJSONValue localReadyFrame() {
  return foundation::JsonObject{{"apiProtocolVersion", kHostAPIProtocolVersion},
                                {"clientVersion", kHostClientVersion},
                                {"kind", "local:ready"},
                                {"softwareId", kExtensionSoftwareID},
                                {"transportVersion", kHostTransportVersion}};
}

CorvaneZurireviLocalNativeTransportSession::CorvaneZurireviLocalNativeTransportSession(ConnectionIDMaker makeConnectionID,
                                                                                       MessageIDMaker makeMessageID)
    : makeConnectionID_(std::move(makeConnectionID)), makeMessageID_(std::move(makeMessageID)) {}

CorvaneZurireviLocalNativeTransportSession CorvaneZurireviLocalNativeTransportSession::withRandomIdentifiers() {
  return {[] { return foundation::Uuid::random().lowercaseText(); },
          [](std::int64_t counter) {
            return "message-" + std::to_string(counter) + "-" + foundation::Uuid::random().lowercaseText();
          }};
}

void CorvaneZurireviLocalNativeTransportSession::close() {
  state_ = Closed{};
  assemblies_.clear();
  bufferedBytes_ = 0;
}

CorvaneZurireviLocalNativeTransportSession::Result CorvaneZurireviLocalNativeTransportSession::receive(
    std::string_view payload) {
  if (std::holds_alternative<Closed>(state_)) return std::unexpected(TransportFailure::sessionClosed());
  const auto outline = outlineJSONText(payload, "message");
  Result result = invalid(TransportViolation::invalidJSON);
  if (outline && !outline->isObject) result = invalid(TransportViolation::frameMustBeObject);
  if (outline && outline->isObject) {
    CorvaneZurireviJSONValue frame = foundation::JsonObject{};
    for (const auto& member : outline->members) {
      if (member.name != "message") frame.ifObject()->emplace(member.name, *parseJSONValue(member.text));
    }
    result = dispatch(frame, *outline);
  }
  if (!result) close();
  return result;
}

CorvaneZurireviLocalNativeTransportSession::Result CorvaneZurireviLocalNativeTransportSession::dispatch(
    const CorvaneZurireviJSONValue& frame, const JSONTextOutline& outline) {
  const auto* kind = frame.findString("kind");
  if (kind == nullptr || kind->empty()) return invalid(TransportViolation::missingOrInvalidKind);
  if (std::holds_alternative<AwaitingHello>(state_)) {
    if (*kind == "local:hello") return handshake(frame);
    return std::unexpected(TransportFailure::handshakeRequired());
  }
  const auto limits = std::get<Ready>(state_).limits;
  if (*kind == "local:message") return inboundMessage(outline, limits);
  if (*kind == "local:chunk") return inboundChunk(frame, limits);
  if (*kind == "local:hello" || *kind == "local:ready") return std::unexpected(TransportFailure::unexpectedFrame({*kind}));
  return invalid(TransportViolation::missingOrInvalidKind);
}

CorvaneZurireviLocalNativeTransportSession::Result CorvaneZurireviLocalNativeTransportSession::handshake(
    const CorvaneZurireviJSONValue& hello) {
  const auto* transportVersion = hello.findString("transportVersion");
  const auto* apiProtocolVersion = hello.findString("apiProtocolVersion");
  const auto* extensionVersion = hello.findString("extensionVersion");
  const auto* browserInstanceID = boundedStringMember(hello, "browserInstanceId", kMaximumBrowserInstanceIDCharacters);
  const auto* softwareID = boundedStringMember(hello, "softwareId", kMaximumSoftwareIDCharacters);
  const auto chunkBytes = signedIntegerMember(hello, "maxChunkBytes");
  const auto messageBytes = signedIntegerMember(hello, "maxMessageBytes");
  if (transportVersion == nullptr || !parseSemanticVersion(*transportVersion) || apiProtocolVersion == nullptr ||
      !parseSemanticVersion(*apiProtocolVersion) || extensionVersion == nullptr || extensionVersion->empty() ||
      browserInstanceID == nullptr || softwareID == nullptr || !chunkBytes || *chunkBytes < 1 ||
      *chunkBytes > kMaximumChunkBytes || !messageBytes || *messageBytes < *chunkBytes ||
      *messageBytes > kMaximumMessageBytes) {
    return invalid(TransportViolation::invalidHello);
  }
  const auto numbers = extensionVersionNumbers(*extensionVersion);
  if (!numbers || *numbers < std::array<std::int64_t, 4>{1, 0, 5, 0}) {
    return std::unexpected(TransportFailure::extensionVersionUnsupported({*extensionVersion, std::string(kMinimumExtensionVersion)}));
  }
  if (*softwareID != kExtensionSoftwareID) {
    return std::unexpected(TransportFailure::softwareIDMismatch({std::string(kExtensionSoftwareID), *softwareID}));
  }
  for (const auto& [protocol, announced, own] :
       {std::tuple{CorvaneZurireviLocalNativeProtocolKind::transport, transportVersion, kHostTransportVersion},
        std::tuple{CorvaneZurireviLocalNativeProtocolKind::api, apiProtocolVersion, kHostAPIProtocolVersion}}) {
    if (majorOf(*announced) != majorOf(own)) {
      return std::unexpected(TransportFailure::versionMismatch({protocol, majorOf(own), majorOf(*announced)}));
    }
  }
  std::string connectionID = makeConnectionID_();
  if (connectionID.empty() || !hasAtMostCharacters(connectionID, kMaximumIdentifierCharacters)) {
    return invalid(TransportViolation::invalidGeneratedConnectionID);
  }
  CorvaneZurireviConnectionMetadata metadata{*browserInstanceID, std::move(connectionID), *extensionVersion,
                                             *transportVersion, *apiProtocolVersion};
  state_ = Ready{{*chunkBytes, *messageBytes, *messageBytes}, metadata};
  return CorvaneZurireviLocalNativeReceiveResult{{localReadyFrame()}, {}, std::move(metadata)};
}

CorvaneZurireviLocalNativeTransportSession::Result CorvaneZurireviLocalNativeTransportSession::inboundMessage(
    const JSONTextOutline& outline, const Limits& limits) {
  const auto* member = outline.find("message");
  if (member == nullptr) return invalid(TransportViolation::invalidMessage);
  std::string serialized;
  if (outline.inner->canonicalButForOrder) {
    serialized = member->text;
  } else {
    auto written = encodedData(*parseJSONValue(member->text));
    if (!written) return invalid(TransportViolation::invalidMessage);
    serialized = std::move(*written);
  }
  const auto length = static_cast<std::int64_t>(serialized.size());
  if (length > limits.messageBytes) {
    return std::unexpected(TransportFailure::payloadTooLarge({LocalResource::messageBytes, limits.messageBytes}));
  }
  if (length > limits.chunkBytes) return invalid(TransportViolation::unchunkedMessageExceedsChunkLimit);
  CorvaneZurireviLocalNativeReceiveResult result;
  result.deliveredMessages.push_back({std::move(serialized)});
  return result;
}

CorvaneZurireviLocalNativeTransportSession::Result CorvaneZurireviLocalNativeTransportSession::inboundChunk(
    const CorvaneZurireviJSONValue& frame, const Limits& limits) {
  const auto* messageID = boundedStringMember(frame, "messageId", kMaximumIdentifierCharacters);
  const auto sequence = signedIntegerMember(frame, "sequence");
  const auto* final = frame.find("final");
  const auto* data = frame.findString("data");
  if (messageID == nullptr || !sequence || *sequence < 0 || *sequence >= kMaximumChunksPerMessage ||
      final == nullptr || final->ifBool() == nullptr || data == nullptr) {
    return invalid(TransportViolation::invalidChunk);
  }
  // Judged on the text's length before anything is decoded.
  const auto longestText = 4 * ((limits.chunkBytes + 2) / 3);
  if (static_cast<std::int64_t>(data->size()) > longestText) {
    return std::unexpected(TransportFailure::payloadTooLarge({LocalResource::chunkBytes, limits.chunkBytes}));
  }
  // Only the one text base64 writes for the bytes is taken.
  if (!decodeCanonicalBase64(*data, decodedChunk_) || decodedChunk_.empty()) {
    return invalid(TransportViolation::invalidChunkBase64);
  }
  const auto decodedBytes = static_cast<std::int64_t>(decodedChunk_.size());
  if (decodedBytes > limits.chunkBytes) {
    return std::unexpected(TransportFailure::payloadTooLarge({LocalResource::chunkBytes, limits.chunkBytes}));
  }
  auto open = assemblies_.find(*messageID);
  if (open != assemblies_.end()) {
    if (*sequence != open->second.nextSequence) return invalid(TransportViolation::chunkSequenceMismatch);
  } else {
    if (*sequence != 0) return invalid(TransportViolation::firstChunkSequenceMustBeZero);
    if (assemblies_.size() >= kMaximumOpenAssemblies) {
      return std::unexpected(TransportFailure::resourceLimit({LocalResource::concurrentAssemblies, static_cast<std::int64_t>(kMaximumOpenAssemblies)}));
    }
  }
  const std::int64_t assembled = open != assemblies_.end() ? static_cast<std::int64_t>(open->second.data.size()) : 0;
  if (assembled + decodedBytes > limits.messageBytes) {
    return std::unexpected(TransportFailure::payloadTooLarge({LocalResource::messageBytes, limits.messageBytes}));
  }
  if (bufferedBytes_ + decodedBytes > limits.bufferedBytes) {
    return std::unexpected(TransportFailure::resourceLimit({LocalResource::bufferedBytes, limits.bufferedBytes}));
  }
  if (open == assemblies_.end()) open = assemblies_.emplace(*messageID, Assembly{}).first;
  open->second.data.append(decodedChunk_);
  ++open->second.nextSequence;
  bufferedBytes_ += decodedBytes;
  if (!*final->ifBool()) return CorvaneZurireviLocalNativeReceiveResult{};

  std::string joined = std::move(open->second.data);
  assemblies_.erase(open);
  bufferedBytes_ -= static_cast<std::int64_t>(joined.size());
  if (!foundation::text::isValidUTF8(joined)) return invalid(TransportViolation::invalidChunkUTF8);
  if (!outlineJSONText(joined)) return invalid(TransportViolation::invalidChunkJSON);
  CorvaneZurireviLocalNativeReceiveResult result;
  result.deliveredMessages.push_back({std::move(joined)});
  return result;
}

std::expected<std::vector<std::string>, CorvaneZurireviLocalNativeTransportFailure>
CorvaneZurireviLocalNativeTransportSession::makeFrames(const CorvaneZurireviJSONValue& message) {
  if (std::holds_alternative<AwaitingHello>(state_)) return std::unexpected(TransportFailure::handshakeRequired());
  if (std::holds_alternative<Closed>(state_)) return std::unexpected(TransportFailure::sessionClosed());
  const auto serialized = encodedData(message);
  if (!serialized) return invalid(TransportViolation::invalidMessage);
  return makeFramesOfText(*serialized);
}

std::expected<std::vector<std::string>, CorvaneZurireviLocalNativeTransportFailure>
CorvaneZurireviLocalNativeTransportSession::makeFramesOfText(std::string_view text) {
  auto payloads = makeFramePayloads(std::string(text), 0, text.size());
  if (!payloads) return std::unexpected(std::move(payloads.error()));
  std::vector<std::string> frames((*payloads)->count());
  for (std::size_t index = 0; index < frames.size(); ++index) (*payloads)->appendPayload(index, frames[index]);
  return frames;
}

std::expected<std::shared_ptr<const OutboundPayloads>, CorvaneZurireviLocalNativeTransportFailure>
CorvaneZurireviLocalNativeTransportSession::makeFramePayloads(std::string owner, std::size_t start, std::size_t length) {
  if (std::holds_alternative<AwaitingHello>(state_)) return std::unexpected(TransportFailure::handshakeRequired());
  if (std::holds_alternative<Closed>(state_)) return std::unexpected(TransportFailure::sessionClosed());
  const auto limits = std::get<Ready>(state_).limits;
  const auto bytes = static_cast<std::int64_t>(length);
  if (bytes > limits.messageBytes) {
    return std::unexpected(TransportFailure::payloadTooLarge({LocalResource::messageBytes, limits.messageBytes}));
  }
  if (bytes <= limits.chunkBytes) {
    return std::make_shared<const OutboundMessageFrames>(std::move(owner), start, length, limits.chunkBytes, "");
  }
  const std::string messageID = makeMessageID_(++outboundMessageCounter_);
  if (messageID.empty() || !hasAtMostCharacters(messageID, kMaximumIdentifierCharacters)) {
    return invalid(TransportViolation::invalidGeneratedMessageID);
  }
  const auto count = (bytes + limits.chunkBytes - 1) / limits.chunkBytes;
  if (count > kMaximumChunksPerMessage) {
    return std::unexpected(TransportFailure::resourceLimit({LocalResource::chunksPerMessage, kMaximumChunksPerMessage}));
  }
  return std::make_shared<const OutboundMessageFrames>(std::move(owner), start, length, limits.chunkBytes,
                                                       *encodedData(messageID));
}

}  // namespace native_host
