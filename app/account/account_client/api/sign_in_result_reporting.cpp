#include "app/account/account_client/api/sign_in_result_reporting.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using AuthenticationCase = CorvaneAuthenticationFailure::Case;

// The log's subsystem and category, in front of every line.
constexpr std::string_view kSignInLogPrefix = "[ai.corvane.talvo:CorvaneAccountLogin] ";

void reportSignInResult(platform::SystemLog& log, const std::string& line, std::string_view outcome,
                        std::string_view phase, std::string_view stage, std::string_view code) {
  log.write(std::string(kSignInLogPrefix) + line);
  logTelemetryEvent("account_sign_in_result", {{"outcome", foundation::Json(outcome)},
                                               {"phase", foundation::Json(phase)},
                                               {"stage", foundation::Json(stage)},
                                               {"code", foundation::Json(code)}});
}

}  // namespace

std::pair<std::string_view, std::string_view> signInResultStageAndCode(const CorvaneAuthenticationFailure& failure) {
  const CorvaneAuthenticationFailure* inner = &failure;
  while (inner->kind() == AuthenticationCase::diagnosed) {
    inner = &std::get<CorvaneAuthenticationFailure::Diagnosed>(inner->payload()).failure();
  }
  switch (inner->kind()) {
    case AuthenticationCase::diagnosed: break;
    case AuthenticationCase::randomnessFailed: return {"setup", "randomness"};
    case AuthenticationCase::callbackSocketCreationFailed: return {"setup", "socketCreation"};
    case AuthenticationCase::callbackSocketConfigurationFailed: return {"setup", "socketConfiguration"};
    case AuthenticationCase::callbackSocketBindFailed: return {"setup", "socketBind"};
    case AuthenticationCase::callbackSocketNameFailed: return {"setup", "socketName"};
    case AuthenticationCase::callbackSocketListenFailed: return {"setup", "socketListen"};
    case AuthenticationCase::callbackAcceptFailed: return {"callback", "acceptFailed"};
    case AuthenticationCase::callbackReadFailed: return {"callback", "readFailed"};
    case AuthenticationCase::callbackWriteFailed: return {"callback", "writeFailed"};
    case AuthenticationCase::callbackRequestTooLarge: return {"callback", "requestTooLarge"};
    case AuthenticationCase::callbackRequestRejectionLimitExceeded: return {"callback", "rejectionLimit"};
    case AuthenticationCase::client: return {"user", "client"};
    case AuthenticationCase::credentialSave: return {"credential", "saveFailed"};
    case AuthenticationCase::deviceIdentifier: return {"device", "identifierFailed"};
    case AuthenticationCase::accountInvalid: return {"user", "invalid"};
    case AuthenticationCase::signInAlreadyInProgress: return {"attempt", "alreadyInProgress"};
    case AuthenticationCase::callbackTimedOut: return {"callback", "timedOut"};
    case AuthenticationCase::callbackCancelled: return {"callback", "cancelled"};
    case AuthenticationCase::callbackPeerInvalid: return {"callback", "peerInvalid"};
    case AuthenticationCase::callbackRequestInvalid: return {"callback", "requestInvalid"};
    case AuthenticationCase::callbackOriginInvalid: return {"callback", "originInvalid"};
    case AuthenticationCase::callbackNonceMismatch: return {"callback", "nonceMismatch"};
    case AuthenticationCase::callbackTokenInvalid: return {"callback", "tokenInvalid"};
    case AuthenticationCase::browserURLInvalid: return {"browser", "urlInvalid"};
    case AuthenticationCase::browserOpenFailed: return {"browser", "openFailed"};
  }
  foundation::contractViolation("a diagnosed sign-in failure has no stage of its own");
}

void reportAuthenticationSignInFailure(const CorvaneAuthenticationFailure& failure, platform::SystemLog& log) {
  const auto [stage, code] = signInResultStageAndCode(failure);
  reportSignInResult(log,
                     "sign-in-result outcome=failed phase=authentication stage=" + std::string(stage) +
                         " code=" + std::string(code),
                     "failed", "authentication", stage, code);
}

void reportAccountRefreshSignInFailure(AccountRefreshSignInFailureCode code, platform::SystemLog& log) {
  const std::string_view text = rawValue(code);
  reportSignInResult(log, "sign-in-result outcome=failed phase=accountRefresh stage=account code=" + std::string(text),
                     "failed", "accountRefresh", "account", text);
}

void reportSignInSuccess(platform::SystemLog& log) {
  reportSignInResult(log, "sign-in-result outcome=succeeded", "succeeded", "complete", "complete", "none");
}

}  // namespace wayfern
