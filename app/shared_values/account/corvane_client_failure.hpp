#pragma once
// The failures of the account service API client. The case name is the failure's stable code.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_account_validation_failure.hpp"
#include "app/shared_values/account/corvane_api_error_evidence.hpp"
#include "app/shared_values/account/corvane_credential_validation_failure.hpp"
#include "foundation/values/failure_cases.hpp"
#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/shared_values/account/corvane_resource.hpp"
#include "app/shared_values/account/corvane_response_decoding_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define CORVANE_CLIENT_FAILURE_CASES                                                                                \
  ((requestEncodingFailed, Resource, ((CorvaneResource, resource))))                                                \
  ((transport, Transport, ((CorvaneResource, resource))((std::int64_t, code))))                                     \
  ((responseNotHTTP, Resource, ((CorvaneResource, resource))))                                                      \
  ((responseTooLarge, TooLarge, ((CorvaneResource, resource))((std::int64_t, limit))))                              \
  ((redirected, Redirect, ((CorvaneResource, resource))((std::int64_t, statusCode))))                               \
  ((rejected, Rejection,                                                                                            \
    ((CorvaneResource, resource))((std::int64_t, statusCode))((std::optional<CorvaneAPIErrorEvidence>, evidence)))) \
  ((decodingFailed, Decoding,                                                                                       \
    ((CorvaneResource, resource))((std::optional<CorvaneResponseDecodingFailure>, details))))                       \
  ((apiRejected, APIRejection, ((CorvaneResource, resource))((CorvaneAPIErrorEvidence, evidence))))                 \
  ((responseDataMissing, Resource, ((CorvaneResource, resource))))                                                  \
  ((invalidUser, CorvaneAccountValidationFailure))                                                                  \
  ((invalidMembership, CorvaneAccountValidationFailure))                                                            \
  ((invalidUsage, CorvaneAccountValidationFailure))                                                                 \
  ((invalidCredential, CorvaneCredentialValidationFailure))

class CorvaneClientFailure {
 public:
  // requestEncodingFailed, responseNotHTTP, responseDataMissing.
  struct Resource {
    CorvaneResource resource = CorvaneResource::user;
    friend bool operator==(const Resource&, const Resource&) = default;
  };
  // The URL-loading or platform error code of a failed exchange.
  struct Transport {
    CorvaneResource resource = CorvaneResource::user;
    std::int64_t code = 0;
    friend bool operator==(const Transport&, const Transport&) = default;
  };
  struct TooLarge {
    CorvaneResource resource = CorvaneResource::user;
    std::int64_t limit = 0;
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
  };
  struct Redirect {
    CorvaneResource resource = CorvaneResource::user;
    std::int64_t statusCode = 0;
    friend bool operator==(const Redirect&, const Redirect&) = default;
  };
  // A refusal at the HTTP level; evidence only when the body was an error envelope.
  struct Rejection {
    CorvaneResource resource = CorvaneResource::user;
    std::int64_t statusCode = 0;
    std::optional<CorvaneAPIErrorEvidence> evidence;
    friend bool operator==(const Rejection&, const Rejection&) = default;
  };
  struct Decoding {
    CorvaneResource resource = CorvaneResource::user;
    std::optional<CorvaneResponseDecodingFailure> details;
    friend bool operator==(const Decoding&, const Decoding&) = default;
  };
  // An envelope whose business code was not 0.
  struct APIRejection {
    CorvaneResource resource = CorvaneResource::user;
    CorvaneAPIErrorEvidence evidence;
    friend bool operator==(const APIRejection&, const APIRejection&) = default;
  };
  using Payload = std::variant<Resource, Transport, TooLarge, Redirect, Rejection, Decoding, APIRejection,
                               CorvaneAccountValidationFailure, CorvaneCredentialValidationFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneClientFailure, CORVANE_CLIENT_FAILURE_CASES);

  // The case name, e.g. "apiRejected".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // The operation concerned; nothing for the four validation cases, which carry no resource.
  std::optional<CorvaneResource> resource() const;
  // The evidence of `rejected` (when it has some) and of `apiRejected`; nothing for any other case.
  std::optional<CorvaneAPIErrorEvidence> evidence() const;
  // The known business error behind the failure: the evidence's code looked up in the known-code
  // table. Nothing without evidence or for a code the table does not know.
  std::optional<CorvaneKnownBusinessError> businessRejection() const;
};

}  // namespace wayfern
