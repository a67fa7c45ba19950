#include "app/shared_values/account/corvane_client_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneClientFailure, Payload);

CorvaneClientFailure::CorvaneClientFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

CorvaneClientFailure CorvaneClientFailure::requestEncodingFailed(CorvaneResource resource) {
  return {Case::requestEncodingFailed, Resource{resource}};
}
CorvaneClientFailure CorvaneClientFailure::transport(CorvaneResource resource, std::int64_t code) {
  return {Case::transport, Transport{resource, code}};
}
CorvaneClientFailure CorvaneClientFailure::responseNotHTTP(CorvaneResource resource) {
  return {Case::responseNotHTTP, Resource{resource}};
}
CorvaneClientFailure CorvaneClientFailure::responseTooLarge(CorvaneResource resource, std::int64_t limit) {
  return {Case::responseTooLarge, TooLarge{resource, limit}};
}
CorvaneClientFailure CorvaneClientFailure::redirected(CorvaneResource resource, std::int64_t statusCode) {
  return {Case::redirected, Redirect{resource, statusCode}};
}
CorvaneClientFailure CorvaneClientFailure::rejected(CorvaneResource resource, std::int64_t statusCode,
                                                    std::optional<CorvaneAPIErrorEvidence> evidence) {
  return {Case::rejected, Rejection{resource, statusCode, std::move(evidence)}};
}
CorvaneClientFailure CorvaneClientFailure::decodingFailed(CorvaneResource resource,
                                                          std::optional<CorvaneResponseDecodingFailure> details) {
  return {Case::decodingFailed, Decoding{resource, std::move(details)}};
}
CorvaneClientFailure CorvaneClientFailure::apiRejected(CorvaneResource resource, CorvaneAPIErrorEvidence evidence) {
  return {Case::apiRejected, APIRejection{resource, std::move(evidence)}};
}
CorvaneClientFailure CorvaneClientFailure::responseDataMissing(CorvaneResource resource) {
  return {Case::responseDataMissing, Resource{resource}};
}
CorvaneClientFailure CorvaneClientFailure::invalidUser(CorvaneAccountValidationFailure failure) {
  return {Case::invalidUser, failure};
}
CorvaneClientFailure CorvaneClientFailure::invalidMembership(CorvaneAccountValidationFailure failure) {
  return {Case::invalidMembership, failure};
}
CorvaneClientFailure CorvaneClientFailure::invalidUsage(CorvaneAccountValidationFailure failure) {
  return {Case::invalidUsage, failure};
}
CorvaneClientFailure CorvaneClientFailure::invalidCredential(CorvaneCredentialValidationFailure failure) {
  return {Case::invalidCredential, failure};
}

std::string_view CorvaneClientFailure::code() const {
  return foundation::caseName(kind_);
}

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
