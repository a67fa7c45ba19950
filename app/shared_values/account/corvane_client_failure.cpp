#include "app/shared_values/account/corvane_client_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneClientFailure, CORVANE_CLIENT_FAILURE_CASES);

std::optional<CorvaneResource> CorvaneClientFailure::resource() const {
  return std::visit(
      [](const auto& payload) -> std::optional<CorvaneResource> {
        if constexpr (requires { payload.resource; }) {
          return payload.resource;
        } else {
          return std::nullopt;
        }
      },
      payload_);
}

std::optional<CorvaneAPIErrorEvidence> CorvaneClientFailure::evidence() const {
  if (const auto* rejection = std::get_if<Rejection>(&payload_)) return rejection->evidence;
  if (const auto* rejection = std::get_if<APIRejection>(&payload_)) return rejection->evidence;
  return std::nullopt;
}

std::optional<CorvaneKnownBusinessError> CorvaneClientFailure::businessRejection() const {
  const auto rejection = evidence();
  if (!rejection) return std::nullopt;
  return corvaneKnownBusinessError(rejection->code);
}

}  // namespace wayfern
