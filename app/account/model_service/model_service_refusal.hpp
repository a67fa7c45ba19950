#pragma once
// What a model-service refusal means for the request and the account: whether an answer whose status
// says success is a refusal all the same, and whether the refusal says the account's credential was
// rejected (the executors that call the model service with the account's token report it to the token
// provider, so the next request gets a new credential).
#include <optional>

#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"

namespace wayfern {

// A business error, exhausted quota, a failed upstream request or an image answer the service could not
// normalise: the service reports these inside answers whose status says success.
bool isRefusalDespiteSuccess(const CorvaneMeterProxyErrorMeaning& meaning);

// Only a business error of the "credentialInvalid" category counts, whose response code reads whole as a
// signed 64-bit decimal (an optional "+" or "-", nothing else) and that carries a message (the message,
// else the raw message); the invalidation is the one that business code names, if any.
std::optional<CorvaneCredentialInvalidation> credentialInvalidationReason(const CorvaneMeterProxyErrorEvidence& evidence);

}  // namespace wayfern
