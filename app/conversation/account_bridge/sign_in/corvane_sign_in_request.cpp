#include "app/conversation/account_bridge/sign_in/corvane_sign_in_request.hpp"

namespace wayfern {

std::optional<CorvaneSignInRequest> CorvaneSignInRequest::fromParams(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  const auto* action = params.findString("action");
  if (!object || !action) return std::nullopt;
  if (*action == "start" && object->size() == 1) return CorvaneSignInRequest{Start{}};
  if (*action != "cancel" || object->size() != 2) return std::nullopt;
  const auto* attempt = params.findString("attemptID");
  const auto uuid = attempt ? foundation::Uuid::parse(*attempt) : std::nullopt;
  if (!uuid) return std::nullopt;
  return CorvaneSignInRequest{Cancel{CorvaneSignInAttemptID{*uuid}}};
}

}  // namespace wayfern
