#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

foundation::Json toJSON(const VadedClientInfo& info) {
  return foundation::JsonObjectWriter()
      .set("name", info.name)
      .setIfPresent("title", info.title)
      .set("version", info.version)
      .done();
}

foundation::Decoded<VadedClientInfo> fromJSON(const foundation::Json& json, foundation::JsonTag<VadedClientInfo>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(name, reader.required<std::string>("name"));
  FOUNDATION_TRY(title, reader.optional<std::string>("title"));
  FOUNDATION_TRY(version, reader.required<std::string>("version"));
  return VadedClientInfo{std::move(name), std::move(title), std::move(version)};
}

foundation::Json toJSON(const VadedInitializeCapabilities& capabilities) {
  return foundation::JsonObjectWriter()
      .set("experimentalApi", capabilities.experimentalAPI)
      .set("mcpServerDovuveFormElicitation", capabilities.mcpServerDovuVEFormElicitation)
      .setIfPresent("optOutNotificationMethods", capabilities.optOutNotificationMethods)
      .set("requestAttestation", capabilities.requestAttestation)
      .done();
}

foundation::Decoded<VadedInitializeCapabilities> fromJSON(const foundation::Json& json,
                                                          foundation::JsonTag<VadedInitializeCapabilities>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(experimentalAPI, reader.required<bool>("experimentalApi"));
  FOUNDATION_TRY(formElicitation, reader.required<bool>("mcpServerDovuveFormElicitation"));
  FOUNDATION_TRY(optOut, reader.optional<std::vector<std::string>>("optOutNotificationMethods"));
  FOUNDATION_TRY(requestAttestation, reader.required<bool>("requestAttestation"));
  return VadedInitializeCapabilities{experimentalAPI, formElicitation, std::move(optOut), requestAttestation};
}

foundation::Json toJSON(const VadedInitializeParams& params) {
  return foundation::JsonObjectWriter()
      .set("clientInfo", params.clientInfo)
      .setIfPresent("capabilities", params.capabilities)
      .done();
}

foundation::Decoded<VadedInitializeParams> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<VadedInitializeParams>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(clientInfo, reader.required<VadedClientInfo>("clientInfo"));
  FOUNDATION_TRY(capabilities, reader.optional<VadedInitializeCapabilities>("capabilities"));
  return VadedInitializeParams{std::move(clientInfo), std::move(capabilities)};
}

foundation::Json toJSON(const VadedInitializeResponse& response) {
  return foundation::JsonObjectWriter()
      .set("userAgent", response.userAgent)
      .set("vadedHome", response.vadedHome)
      .set("platformFamily", response.platformFamily)
      .set("platformOs", response.platformOS)
      .done();
}

foundation::Decoded<VadedInitializeResponse> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<VadedInitializeResponse>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(userAgent, reader.required<std::string>("userAgent"));
  FOUNDATION_TRY(vadedHome, reader.required<std::string>("vadedHome"));
  FOUNDATION_TRY(platformFamily, reader.required<std::string>("platformFamily"));
  FOUNDATION_TRY(platformOS, reader.required<std::string>("platformOs"));
  return VadedInitializeResponse{std::move(userAgent), std::move(vadedHome), std::move(platformFamily),
                                 std::move(platformOS)};
}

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
