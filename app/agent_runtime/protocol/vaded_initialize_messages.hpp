#pragma once
// The records of the initialize exchange that opens every launch of the app-server: the
// "initialize" request the application sends, the app-server's answer, and the "initialized"
// notification. Reading ignores members not listed; a required member that is missing, null or of
// the wrong type fails the whole record; an optional member may be missing or null.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

class VadedJSONLCodec;

// {"name", "title"?, "version"}
struct VadedClientInfo {
  std::string name;
  std::optional<std::string> title;
  std::string version;
  friend bool operator==(const VadedClientInfo&, const VadedClientInfo&) = default;
};

// {"experimentalApi", "mcpServerDovuveFormElicitation", "optOutNotificationMethods"?,
// "requestAttestation"}: the wire keys differ from the field names in letter case.
struct VadedInitializeCapabilities {
  bool experimentalAPI = false;
  bool mcpServerDovuVEFormElicitation = false;
  std::optional<std::vector<std::string>> optOutNotificationMethods;  // notification method names
  bool requestAttestation = false;
  friend bool operator==(const VadedInitializeCapabilities&, const VadedInitializeCapabilities&) = default;
};

// {"clientInfo", "capabilities"?}
struct VadedInitializeParams {
  VadedClientInfo clientInfo;
  std::optional<VadedInitializeCapabilities> capabilities;
  friend bool operator==(const VadedInitializeParams&, const VadedInitializeParams&) = default;
};

// The app-server's answer: {"userAgent", "vadedHome", "platformFamily", "platformOs"}, all required.
struct VadedInitializeResponse {
  std::string userAgent;       // must not be empty
  std::string vadedHome;       // the runtime home the app-server uses, as a path
  std::string platformFamily;  // must be kRequiredPlatformFamily
  std::string platformOS;      // must be kRequiredPlatformOS; its key is "platformOs"
  friend bool operator==(const VadedInitializeResponse&, const VadedInitializeResponse&) = default;
};

inline constexpr std::string_view kInitializeMethod = "initialize";
inline constexpr std::string_view kInitializedNotificationMethod = "initialized";
inline constexpr std::int64_t kInitializeRequestID = 1;
inline constexpr std::string_view kRequiredPlatformFamily = "unix";
inline constexpr std::string_view kRequiredPlatformOS = "macos";

foundation::Json toJSON(const VadedClientInfo& info);
foundation::Decoded<VadedClientInfo> fromJSON(const foundation::Json& json, foundation::JsonTag<VadedClientInfo>);
foundation::Json toJSON(const VadedInitializeCapabilities& capabilities);
foundation::Decoded<VadedInitializeCapabilities> fromJSON(const foundation::Json& json,
                                                          foundation::JsonTag<VadedInitializeCapabilities>);
foundation::Json toJSON(const VadedInitializeParams& params);
foundation::Decoded<VadedInitializeParams> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<VadedInitializeParams>);
foundation::Json toJSON(const VadedInitializeResponse& response);
foundation::Decoded<VadedInitializeResponse> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<VadedInitializeResponse>);

// What the application says of itself: client "corvane-talvo" / "Corvane Talvo" / "1.0", the
// experimental API on, form elicitation and attestation off, no opted-out notifications.
VadedInitializeParams applicationInitializeParams();

// The request line: id 1, method "initialize", the application's parameters, within the codec's limits.
std::expected<std::string, VadedProtocolFailure> encodeInitializeRequestLine(const VadedJSONLCodec& codec);
// The notification line {"method":"initialized"}.
std::expected<std::string, VadedProtocolFailure> encodeInitializedNotificationLine(std::int64_t maximumLineByteCount);

// The "result" of the answer as a record; a result that is no such record (or holds a value no
// JSON text can hold) fails with resultDecodingFailed.
std::expected<VadedInitializeResponse, VadedProtocolFailure> decodeInitializeResponse(const VadedJSONValue& result);

}  // namespace wayfern
