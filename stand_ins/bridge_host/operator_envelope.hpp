#pragma once
// The host's side of the operator envelope: a message sent to the broker inside "bridge:operator" with
// the identity the broker greeted the host with and the session the host named.
#include <string>

#include "foundation/json/json.hpp"

namespace bridge_host {

// `message` (its "protocolVersion" added when it has none) in the envelope for `hello` and `sessionID`.
foundation::Json operatorFrame(foundation::JsonObject message, const foundation::Json& hello, const std::string& sessionID);

}  // namespace bridge_host
