#pragma once
// What the relay's handler knows of one inbound request before its body is read, and the checks of
// its shape that come before any credential is looked at.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "relay/routing/header_list.hpp"

namespace relay {

inline constexpr std::uint64_t kRequestBodyLimit = 134217728;
inline constexpr std::string_view kResponsesPath = "/llm/v1/responses";

struct InboundRequest {
  std::string method = {};
  std::string target = {};  // path and query as sent
  HeaderList headers = {};
  std::optional<std::uint64_t> declaredLength = {};  // none: no length declared
};

struct InboundRequestFailure {
  int statusCode = 0;
  std::string message = {};
  friend bool operator==(const InboundRequestFailure&, const InboundRequestFailure&) = default;
};

std::optional<InboundRequestFailure> validateInboundRequest(const InboundRequest& request);

// The eight client authentication headers a request to the relay must not carry.
inline constexpr std::string_view kClientAuthenticationHeaders[] = {
    "Proxy-Authorization", "X-API-Key", "X-Goog-API-Key", "X-JWT-TOKEN",
    "X-Service-Key",       "X-Service-Name", "X-User-ID",  "VodiDUD-Account-Id"};
inline constexpr std::string_view kModelServiceHeader = "X-Corvane-Talvo-Model-Service";

// Deletes "Authorization" and the eight client authentication headers.
void removeClientAuthenticationHeaders(HeaderList& headers);

// {"error": message} and a line feed.
std::string localErrorBody(std::string_view message);

}  // namespace relay
