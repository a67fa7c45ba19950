#pragma once
// The failures of the native sign-in: of the authenticator and of its loopback callback server. The
// case name is the stable code. `diagnosed` nests a failure together with the diagnostics of its
// attempt; it holds both in shared immutable boxes, so a failure stays a plain, copyable value and the
// diagnostics may list further failures. Include corvane_sign_in_diagnostics.hpp to build or read one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_account_validation_failure.hpp"
#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "app/shared_values/account/corvane_device_identifier_failure.hpp"
#include "foundation/values/failure_cases.hpp"
#include "platform/business_errors/corvane_known_business_error.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

struct CorvaneSignInDiagnostics;

// The cases and what each carries.
#define CORVANE_AUTHENTICATION_FAILURE_CASES                                 \
  ((diagnosed, Diagnosed, ownFactory))                                       \
  ((randomnessFailed, RandomnessStatus, ((std::int32_t, status))))           \
  ((callbackSocketCreationFailed, SystemError, ((std::int32_t, code))))      \
  ((callbackSocketConfigurationFailed, SystemError, ((std::int32_t, code)))) \
  ((callbackSocketBindFailed, SystemError, ((std::int32_t, code))))          \
  ((callbackSocketNameFailed, SystemError, ((std::int32_t, code))))          \
  ((callbackSocketListenFailed, SystemError, ((std::int32_t, code))))        \
  ((callbackAcceptFailed, SystemError, ((std::int32_t, code))))              \
  ((callbackReadFailed, SystemError, ((std::int32_t, code))))                \
  /* `code` is 32 (broken pipe) when the peer accepted no more bytes. */     \
  ((callbackWriteFailed, SystemError, ((std::int32_t, code))))               \
  ((callbackRequestTooLarge, Limit, ((std::int64_t, limit))))                \
  ((callbackRequestRejectionLimitExceeded, Limit, ((std::int64_t, limit))))  \
  ((client, CorvaneClientFailure))                                           \
  ((credentialSave, CorvaneCredentialFailure))                               \
  ((deviceIdentifier, CorvaneDeviceIdentifierFailure))                       \
  ((accountInvalid, CorvaneAccountValidationFailure))                        \
  ((signInAlreadyInProgress))                                                \
  ((callbackTimedOut))                                                       \
  ((callbackCancelled))                                                      \
  ((callbackPeerInvalid))                                                    \
  ((callbackRequestInvalid))                                                 \
  ((callbackOriginInvalid))                                                  \
  ((callbackNonceMismatch))                                                  \
  ((callbackTokenInvalid))                                                   \
  ((browserURLInvalid))                                                      \
  ((browserOpenFailed))

class CorvaneAuthenticationFailure {
 public:
  // A failure with the diagnostics of its attempt. Equal when both the inner failures and the
  // diagnostics are equal, wherever they are stored.
  class Diagnosed {
   public:
    // Moving shares the boxes instead of emptying them, so a moved-from failure can still be read
    // and compared.
    Diagnosed(const Diagnosed&) = default;
    Diagnosed& operator=(const Diagnosed&) = default;

    const CorvaneAuthenticationFailure& failure() const { return *failure_; }
    const CorvaneSignInDiagnostics& diagnostics() const { return *diagnostics_; }
    friend bool operator==(const Diagnosed& left, const Diagnosed& right);

   private:
    friend class CorvaneAuthenticationFailure;
    Diagnosed(std::shared_ptr<const CorvaneAuthenticationFailure> failure,
              std::shared_ptr<const CorvaneSignInDiagnostics> diagnostics)
        : failure_(std::move(failure)), diagnostics_(std::move(diagnostics)) {}
    std::shared_ptr<const CorvaneAuthenticationFailure> failure_;
    std::shared_ptr<const CorvaneSignInDiagnostics> diagnostics_;
  };
  // The status of the system's secure random generator.
  struct RandomnessStatus {
    std::int32_t status = 0;
    friend bool operator==(const RandomnessStatus&, const RandomnessStatus&) = default;
  };
  // The system error number of a failed socket operation of the callback server.
  struct SystemError {
    std::int32_t code = 0;
    friend bool operator==(const SystemError&, const SystemError&) = default;
  };
  // The byte limit of a request, or the number of rejected requests the server allows.
  struct Limit {
    std::int64_t limit = 0;
    friend bool operator==(const Limit&, const Limit&) = default;
  };
  using Payload = std::variant<std::monostate, Diagnosed, RandomnessStatus, SystemError, Limit, CorvaneClientFailure,
                               CorvaneCredentialFailure, CorvaneDeviceIdentifierFailure,
                               CorvaneAccountValidationFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneAuthenticationFailure, CORVANE_AUTHENTICATION_FAILURE_CASES);

  static CorvaneAuthenticationFailure diagnosed(CorvaneAuthenticationFailure failure,
                                                CorvaneSignInDiagnostics diagnostics);

  // The case name, e.g. "callbackNonceMismatch".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // The known business error behind a client failure, looking through any `diagnosed` boxes; nothing
  // for every other case, for a rejection without evidence and for a code the known-code table lacks.
  std::optional<CorvaneKnownBusinessError> businessRejection() const;
};

}  // namespace wayfern
