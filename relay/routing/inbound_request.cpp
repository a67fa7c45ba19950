#include "relay/routing/inbound_request.hpp"

#include "relay/body/json_object.hpp"
#include "relay/control/relay_control_state.hpp"

namespace relay {

std::optional<InboundRequestFailure> validateInboundRequest(const InboundRequest& request) {
  if (request.method != "POST") return InboundRequestFailure{405, "method not allowed"};
  if (request.target != kResponsesPath) return InboundRequestFailure{404, "route not found"};
  if (request.declaredLength && *request.declaredLength > kRequestBodyLimit) {
    return InboundRequestFailure{413, "request body too large"};
  }
  if (!request.declaredLength) return InboundRequestFailure{411, "content length required"};
  if (request.headers.count("Content-Type") == 0 || mediaType(request.headers.value("Content-Type")) != "application/json") {
    return InboundRequestFailure{415, "application/json required"};
  }
  if (request.headers.count("Authorization") != 1 || !isBearerJWT(request.headers.value("Authorization"))) {
    return InboundRequestFailure{401, "valid bearer JWT required"};
  }
  for (const auto name : kClientAuthenticationHeaders) {
    if (request.headers.count(name) > 0) return InboundRequestFailure{400, "conflicting authentication credentials"};
  }
  return std::nullopt;
}

void removeClientAuthenticationHeaders(HeaderList& headers) {
  headers.remove("Authorization");
  for (const auto name : kClientAuthenticationHeaders) headers.remove(name);
}

std::string localErrorBody(std::string_view message) { return "{\"error\":" + encodeJsonString(message) + "}\n"; }

}  // namespace relay
