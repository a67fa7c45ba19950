// Arbitrary bytes as one received line, under the handshake limits and the client limits. Any
// input must give an envelope or a failure, never a crash or a hang; and a decoded envelope,
// written back out, must decode to the same envelope and write the same line again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

namespace {

using wayfern::VadedInboundEnvelope;
using wayfern::VadedJSONLCodec;
using wayfern::VadedJSONValue;
using wayfern::VadedProtocolFailure;

const VadedJSONLCodec kHandshake(65'536, 32, 2'048);
const VadedJSONLCodec kClient(134'217'728, 128, 1'048'576);

[[noreturn]] void violated(const char* property, std::string_view line) {
  std::fprintf(stderr, "%s\nline: %.*s\n", property, static_cast<int>(line.size()), line.data());
  std::abort();
}

// What the application would write for the envelope. A server request always writes "params",
// so absent params come back as null.
struct Reencoded {
  std::expected<std::string, VadedProtocolFailure> line;
  VadedInboundEnvelope expected;
};

Reencoded reencode(const VadedInboundEnvelope& envelope) {
  const auto limit = kClient.maximumLineByteCount();
  return std::visit(
      [limit](const auto& message) -> Reencoded {
        using Message = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<Message, VadedInboundEnvelope::Response>) {
          return {encodeCanonicalJSONLine(wayfern::VadedWireResponse{message.id, message.result}, limit), message};
        } else if constexpr (std::is_same_v<Message, VadedInboundEnvelope::Error>) {
          return {encodeCanonicalJSONLine(
                      wayfern::VadedWireError{message.id, {message.code, message.message, message.data}}, limit),
                  message};
        } else if constexpr (std::is_same_v<Message, VadedInboundEnvelope::ServerRequest>) {
          const VadedJSONValue params = message.params.value_or(VadedJSONValue());
          auto line = encodeCanonicalJSONLine(wayfern::VadedWireRequest{message.id, message.method, params}, limit);
          if (line != encodeCanonicalJSONRequest(message.id, message.method, params, kClient)) {
            violated("a request line differs from the same request with normalised parameters", *line);
          }
          return {std::move(line), VadedInboundEnvelope::ServerRequest{message.id, message.method, params}};
        } else {
          return {encodeCanonicalJSONLine(wayfern::VadedWireNotification{message.method, message.params}, limit),
                  message};
        }
      },
      envelope.value());
}

void checkRoundTrip(const VadedInboundEnvelope& envelope, std::string_view original) {
  const Reencoded first = reencode(envelope);
  // Decoded values are finite and the client's line limit is far above any fuzzed line.
  if (!first.line) violated("a decoded envelope does not encode", original);
  const std::string_view line(first.line->data(), first.line->size() - 1);
  const auto decodedAgain = kClient.decodeInboundLine(line);
  if (!decodedAgain) violated("an encoded line does not decode", *first.line);
  if (*decodedAgain != first.expected) violated("an encoded line decodes to another envelope", *first.line);
  if (reencode(*decodedAgain).line != first.line) violated("encoding is not canonical", *first.line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  for (const VadedJSONLCodec* codec : {&kHandshake, &kClient}) {
    if (const auto envelope = codec->decodeInboundLine(line)) checkRoundTrip(*envelope, line);
  }
  return 0;
}
