#include "app/agent_runtime/bus/media_recovery/media_budget_rejection.hpp"

#include <string>
#include <string_view>

#include "app/agent_runtime/process/launch/macos_vaded_app_server_process_configuration.hpp"
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestRejectionMessage = 65'536;

bool isRejectionWhitespace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// The message parsed as one JSON value (a top-level scalar included), or nothing.
std::optional<VadedJSONValue> parseRejectionMessage(std::string_view message) {
  std::size_t start = 0;
  while (start < message.size() && isRejectionWhitespace(message[start])) ++start;
  const MacOSVadedAppServerProcessConfiguration::Fields protocolBounds;
  const VadedJSONScanLimits limits{protocolBounds.maximumClientJSONDepth, protocolBounds.maximumClientJSONNodeCount};
  const auto end = VadedJSONLCodec::scanStrictJSONValue(message, start, limits);
  if (!end) return std::nullopt;
  for (auto at = *end; at < message.size(); ++at) {
    if (!isRejectionWhitespace(message[at])) return std::nullopt;
  }
  auto parsed = foundation::readJson(message.substr(start, *end - start),
                                     {.maximumDepth = static_cast<std::size_t>(limits.maximumJSONDepth)});
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

bool isMediaBudgetRejection(const VadedJSONValue& params) {
  const auto* turn = params.find("turn");
  const auto* error = turn ? turn->find("error") : nullptr;
  const auto* message = error && error->ifObject() ? error->findString("message") : nullptr;
  if (!message || message->size() > kLargestRejectionMessage) return false;
  const auto parsed = parseRejectionMessage(*message);
  if (!parsed) return false;
  const auto* serviceError = parsed->find("error");
  if (!serviceError || !serviceError->ifObject()) return false;
  const auto* type = serviceError->findString("type");
  const auto* code = serviceError->findString("code");
  const auto* text = serviceError->findString("message");
  return type && *type == "invalid_request_error" && code && *code == "validation_error" && text &&
         (*text == "media inputs exceed the encoded media budget after processing" ||
          *text == "media inputs exceed the remaining encoded media budget after processing");
}

}  // namespace wayfern
