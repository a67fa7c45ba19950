#include "app/account/account_client/api/sign_in_result_reporting.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Case = CorvaneAuthenticationFailure::Case;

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
  while (inner->kind() == Case::diagnosed) {
    inner = &std::get<CorvaneAuthenticationFailure::Diagnosed>(inner->payload()).failure();
  }
  switch (inner->kind()) {
    case Case::diagnosed: break;
    case Case::randomnessFailed: return {"setup", "randomness"};
    case Case::callbackSocketCreationFailed: return {"setup", "socketCreation"};
    case Case::callbackSocketConfigurationFailed: return {"setup", "socketConfiguration"};
    case Case::callbackSocketBindFailed: return {"setup", "socketBind"};
    case Case::callbackSocketNameFailed: return {"setup", "socketName"};
    case Case::callbackSocketListenFailed: return {"setup", "socketListen"};
    case Case::callbackAcceptFailed: return {"callback", "acceptFailed"};
    case Case::callbackReadFailed: return {"callback", "readFailed"};
    case Case::callbackWriteFailed: return {"callback", "writeFailed"};
    case Case::callbackRequestTooLarge: return {"callback", "requestTooLarge"};
    case Case::callbackRequestRejectionLimitExceeded: return {"callback", "rejectionLimit"};
    case Case::client: return {"user", "client"};
    case Case::credentialSave: return {"credential", "saveFailed"};
    case Case::deviceIdentifier: return {"device", "identifierFailed"};
    case Case::accountInvalid: return {"user", "invalid"};
    case Case::signInAlreadyInProgress: return {"attempt", "alreadyInProgress"};
    case Case::callbackTimedOut: return {"callback", "timedOut"};
    case Case::callbackCancelled: return {"callback", "cancelled"};
    case Case::callbackPeerInvalid: return {"callback", "peerInvalid"};
    case Case::callbackRequestInvalid: return {"callback", "requestInvalid"};
    case Case::callbackOriginInvalid: return {"callback", "originInvalid"};
    case Case::callbackNonceMismatch: return {"callback", "nonceMismatch"};
    case Case::callbackTokenInvalid: return {"callback", "tokenInvalid"};
    case Case::browserURLInvalid: return {"browser", "urlInvalid"};
    case Case::browserOpenFailed: return {"browser", "openFailed"};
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
