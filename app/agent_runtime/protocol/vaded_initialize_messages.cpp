#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(VadedClientInfo, name, title, version)

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(VadedInitializeCapabilities, (experimentalAPI, "experimentalApi"),
                                         (mcpServerDovuVEFormElicitation, "mcpServerDovuveFormElicitation"),
                                         (optOutNotificationMethods, "optOutNotificationMethods"),
                                         (requestAttestation, "requestAttestation"))

FOUNDATION_JSON_RECORD_OUT_OF_LINE(VadedInitializeParams, clientInfo, capabilities)

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(VadedInitializeResponse, (userAgent, "userAgent"), (vadedHome, "vadedHome"),
                                         (platformFamily, "platformFamily"), (platformOS, "platformOs"))

VadedInitializeParams applicationInitializeParams() {
  return VadedInitializeParams{
      VadedClientInfo{"corvane-talvo", "Corvane Talvo", "1.0"},
      VadedInitializeCapabilities{
          .experimentalAPI = true,
          .mcpServerDovuVEFormElicitation = false,
          .optOutNotificationMethods = std::nullopt,
          .requestAttestation = false,
      },
  };
}

std::expected<std::string, VadedProtocolFailure> encodeInitializeRequestLine(const VadedJSONLCodec& codec) {
  return encodeCanonicalJSONRequest(VadedRequestID::integer(kInitializeRequestID), kInitializeMethod,
                                    applicationInitializeParams(), codec);
}

std::expected<std::string, VadedProtocolFailure> encodeInitializedNotificationLine(std::int64_t maximumLineByteCount) {
  return encodeCanonicalJSONLine(VadedWireNotification{std::string(kInitializedNotificationMethod), std::nullopt},
                                 maximumLineByteCount);
}

std::expected<VadedInitializeResponse, VadedProtocolFailure> decodeInitializeResponse(const VadedJSONValue& result) {
  // The answer is read as JSON text would be: a value no text can carry does not decode. The text
  // itself reads back to the same value, so the record is decoded from the value directly.
  if (!foundation::writeJson(result)) return std::unexpected(VadedProtocolFailure::resultDecodingFailed());
  auto response = foundation::decodeJSON<VadedInitializeResponse>(result);
  if (!response) return std::unexpected(VadedProtocolFailure::resultDecodingFailed());
  return std::move(*response);
}

}  // namespace wayfern
