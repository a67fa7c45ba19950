#pragma once
// CorvaneSignInRequest: the params of the page's "corvaneSignIn" command, decoded strictly: exactly
// {"action": "start"}, or exactly {"action": "cancel", "attemptID": UUID text in either case}.
#include <optional>
#include <variant>

#include "app/account/account_client/corvane_sign_in_attempt_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

struct CorvaneSignInRequest {
  struct Start {
    friend bool operator==(const Start&, const Start&) = default;
  };
  struct Cancel {
    CorvaneSignInAttemptID attemptID;
    friend bool operator==(const Cancel&, const Cancel&) = default;
  };
  std::variant<Start, Cancel> value;

  // Nothing for any other shape.
  static std::optional<CorvaneSignInRequest> fromParams(const VadedJSONValue& params);
  friend bool operator==(const CorvaneSignInRequest&, const CorvaneSignInRequest&) = default;
};

}  // namespace wayfern
