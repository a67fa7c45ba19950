#include "app/conversation/page_bridge/bridge/conversation_bridge_message_decoder.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;

std::unexpected<Failure> bridgeDecodeFailure(Failure::Case kind) { return std::unexpected(Failure(kind)); }

bool isNumberOrBoolean(const foundation::Json& value) {
  using Kind = foundation::Json::Kind;
  const Kind kind = value.kind();
  return kind == Kind::boolean || kind == Kind::integer || kind == Kind::unsignedInteger || kind == Kind::number;
}

// A whole number from 1 to the maximum, whatever numeric form the page's number took.
std::optional<std::uint64_t> validDeadline(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) {
    if (*integer < 1 || static_cast<std::uint64_t>(*integer) > kConversationBridgeMaximumDeadlineMilliseconds) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(*integer);
  }
  if (value.ifUnsignedInteger()) return std::nullopt;  // beyond any signed 64-bit value
  if (const auto* number = value.ifNumber()) {
    if (!std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    if (*number < 1 || *number > static_cast<double>(kConversationBridgeMaximumDeadlineMilliseconds)) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(*number);
  }
  return std::nullopt;  // a boolean
}

// The params written as JSON and read back, so the command carries exactly what the protocol can send.
std::expected<VadedJSONValue, Failure> normalizedParams(const foundation::Json& params) {
  auto text = foundation::writeJson(params);
  if (!text) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);
  foundation::JsonReadOptions options;
  options.maximumDepth = kConversationBridgeMessageMaximumDepth;
  options.allowScalarTopLevel = true;
  auto readBack = foundation::readJson(*text, options);
  if (!readBack) {
    if (readBack.error() == foundation::JsonReadError::depthExceeded) {
      return std::unexpected(Failure::invalidBridgePayload(
          VadedProtocolFailure::maximumDepthExceeded(static_cast<std::int64_t>(kConversationBridgeMessageMaximumDepth))));
    }
    return std::unexpected(Failure::invalidBridgePayload(VadedProtocolFailure::invalidJSON()));
  }
  return std::move(*readBack);
}

}  // namespace

std::expected<ConversationBridgeCommand, ConversationWebItemFailure> ConversationBridgeMessageDecoder::decode(
    const foundation::Json& body) const {
  const auto* object = body.ifObject();
  if (object == nullptr) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);

  const std::string* generationText = foundation::findString(*object, "generation");
  const auto generation = generationText ? foundation::Uuid::parse(*generationText) : std::nullopt;
  if (!generation) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);

  const std::string* requestID = foundation::findString(*object, "requestID");
  if (requestID == nullptr || requestID->empty()) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);

  const std::string* kindText = foundation::findString(*object, "kind");
  const auto kind = kindText ? conversationBridgeCommandKind(*kindText) : std::nullopt;
  if (!kind) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);

  const foundation::Json* deadline = foundation::findMember(*object, "deadlineMilliseconds");
  if (deadline == nullptr || !isNumberOrBoolean(*deadline)) {
    return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);
  }

  const foundation::Json* params = foundation::findMember(*object, "params");
  if (params == nullptr) return bridgeDecodeFailure(Failure::Case::invalidBridgeMessage);

  if (foundation::text::graphemeCount(*requestID) > kConversationBridgeRequestIDMaximumCharacters) {
    return bridgeDecodeFailure(Failure::Case::invalidBridgeRequestID);
  }

  const auto deadlineMilliseconds = validDeadline(*deadline);
  if (!deadlineMilliseconds) return bridgeDecodeFailure(Failure::Case::invalidBridgeDeadline);

  auto normalized = normalizedParams(*params);
  if (!normalized) return std::unexpected(std::move(normalized).error());

  return ConversationBridgeCommand{ConversationDocumentGeneration{*generation}, *requestID, *kind,
                                   std::move(*normalized), *deadlineMilliseconds};
}

}  // namespace wayfern
