#include "app/conversation/account_bridge/sign_in/sign_in_failure_diagnosis.hpp"

#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "platform/business_errors/corvane_business_error_category.hpp"
#include "platform/business_errors/corvane_known_business_error.hpp"

namespace wayfern {

namespace {

using Category = SignInFailureCategory;

SignInFailureDiagnosis prefixed(std::string_view prefix, SignInFailureDiagnosis inner) {
  inner.text.insert(0, prefix);
  return inner;
}

std::string parenthesized(std::string_view name, std::int64_t value) {
  return std::string(name) + " (" + std::to_string(value) + ")";
}

template <class Alternative, class Payload>
const Alternative& payloadOf(const Payload& payload) {
  return std::get<Alternative>(payload);
}

SignInFailureDiagnosis keychainFailure(std::string_view name, std::int32_t status,
                                       const std::optional<platform::KeychainObstacle>& obstacle) {
  return {Category::credential, parenthesized(name, status), obstacle};
}

}  // namespace

std::string apiErrorEvidenceText(const CorvaneAPIErrorEvidence& evidence) {
  std::string text = "API " + std::to_string(evidence.code);
  if (const auto known = corvaneKnownBusinessError(evidence.code)) {
    text += " / " + std::string(rawValue(known->category)) + " / " + known->message;
  } else {
    text += " / unrecognizedBusinessCode";
  }
  return text + "\nServer message: " + redactSensitiveText(evidence.message, false);
}

std::string decodingFailureDetailText(const CorvaneResponseDecodingFailure& failure) {
  return std::string(rawValue(failure.kind)) + " / field=" + failure.fieldPath;
}

SignInFailureDiagnosis clientFailureDiagnosticText(const CorvaneClientFailure& failure) {
  using Case = CorvaneClientFailure::Case;
  const auto& payload = failure.payload();
  const std::string resource = failure.resource() ? std::string(rawValue(*failure.resource())) : std::string();
  switch (failure.kind()) {
    case Case::requestEncodingFailed:
      return {Category::account, resource + " / requestEncodingFailed"};
    case Case::transport:
      return {Category::network, resource + " / " + parenthesized("transport", payloadOf<CorvaneClientFailure::Transport>(payload).code)};
    case Case::responseNotHTTP:
      return {Category::account, resource + " / responseNotHTTP"};
    case Case::responseTooLarge:
      return {Category::account, resource + " / responseTooLarge / limit=" +
                                     std::to_string(payloadOf<CorvaneClientFailure::TooLarge>(payload).limit)};
    case Case::redirected:
      return {Category::account, resource + " / unexpectedRedirect (HTTP " +
                                     std::to_string(payloadOf<CorvaneClientFailure::Redirect>(payload).statusCode) + ")"};
    case Case::rejected: {
      const auto& rejection = payloadOf<CorvaneClientFailure::Rejection>(payload);
      return {Category::account, resource + " / HTTP " + std::to_string(rejection.statusCode) + "\n" +
                                     (rejection.evidence ? apiErrorEvidenceText(*rejection.evidence)
                                                         : std::string("API error envelope unavailable"))};
    }
    case Case::decodingFailed: {
      const auto& decoding = payloadOf<CorvaneClientFailure::Decoding>(payload);
      return {Category::account, resource + " / responseDecodingFailed" +
                                     (decoding.details ? " / " + decodingFailureDetailText(*decoding.details) : "")};
    }
    case Case::apiRejected:
      return {Category::account,
              resource + " / " + apiErrorEvidenceText(payloadOf<CorvaneClientFailure::APIRejection>(payload).evidence)};
    case Case::responseDataMissing:
      return {Category::account, resource + " / responseDataMissing"};
    case Case::invalidUser:
      return {Category::account, "invalidUser / " + payloadOf<CorvaneAccountValidationFailure>(payload).plainText()};
    case Case::invalidMembership:
      return {Category::account, "invalidMembership / " + payloadOf<CorvaneAccountValidationFailure>(payload).plainText()};
    case Case::invalidUsage:
      return {Category::account, "invalidUsage / " + payloadOf<CorvaneAccountValidationFailure>(payload).plainText()};
    case Case::invalidCredential:
      return {Category::credential,
              "invalidCredentialResponse / " + payloadOf<CorvaneCredentialValidationFailure>(payload).plainText()};
  }
  return {Category::account, std::string(failure.code())};
}

SignInFailureDiagnosis credentialFailureDiagnosticText(const CorvaneCredentialFailure& failure) {
  using Case = CorvaneCredentialFailure::Case;
  const auto& payload = failure.payload();
  switch (failure.kind()) {
    case Case::invalid:
      return {Category::credential,
              "credentialInvalid / " + payloadOf<CorvaneCredentialValidationFailure>(payload).plainText()};
    case Case::keychainReadFailed:
    case Case::keychainWriteFailed: {
      const auto& keychain = payloadOf<CorvaneCredentialFailure::KeychainStatus>(payload);
      return keychainFailure(failure.code(), keychain.status, keychain.obstacle);
    }
    case Case::refreshFailed:
      return prefixed("credentialRefresh / ", clientFailureDiagnosticText(payloadOf<CorvaneClientFailure>(payload)));
    case Case::unavailable:
      return {Category::credential, "credentialUnavailable"};
    case Case::keychainValueInvalid:
      return {Category::credential, "keychainValueInvalid"};
    case Case::refreshRequiredButUnavailable:
      return {Category::credential, "credentialRefreshUnavailable"};
    case Case::runtimeEpochExhausted:
      return {Category::credential, "credentialEpochExhausted"};
  }
  return {Category::credential, std::string(failure.code())};
}

std::string signInDiagnosticsText(const CorvaneSignInDiagnostics& diagnostics) {
  std::vector<std::string> lines;
  if (diagnostics.relatedFailures.empty() || diagnostics.callbackChannel) {
    lines.push_back("callback.channel=" + diagnostics.callbackChannel.value_or("notReceived"));
  }
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  if (const auto& shape = diagnostics.tokenShape) {
    lines.push_back("token.bearerPrefix=" + flag(shape->bearerPrefix));
    if (shape->rawQueryPlus) lines.push_back("query.rawTokenPlus=" + flag(*shape->rawQueryPlus));
    lines.push_back("token.literalPlus=" + flag(shape->literalPlus));
    lines.push_back("token.whitespaceInsideToken=" + flag(shape->whitespaceInsideToken));
    lines.push_back("token.percentEscape=" + flag(shape->percentEscape));
  }
  for (std::size_t index = 0; index < diagnostics.rejectedCallbacks.size(); ++index) {
    lines.push_back("callback.rejected[" + std::to_string(index + 1) +
                    "]=" + authenticationFailureDiagnosticText(diagnostics.rejectedCallbacks[index]).text);
  }
  if (diagnostics.omittedRejections >= 1) {
    lines.push_back("callback.omittedRejections=" + std::to_string(diagnostics.omittedRejections));
  }
  for (std::size_t index = 0; index < diagnostics.relatedFailures.size(); ++index) {
    lines.push_back("relatedFailure[" + std::to_string(index + 1) +
                    "]=" + authenticationFailureDiagnosticText(diagnostics.relatedFailures[index]).text);
  }
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

SignInFailureDiagnosis authenticationFailureDiagnosticText(const CorvaneAuthenticationFailure& failure) {
  using Case = CorvaneAuthenticationFailure::Case;
  const auto& payload = failure.payload();
  const auto systemError = [&](std::string_view name) {
    return SignInFailureDiagnosis{Category::callback,
                                  parenthesized(name, payloadOf<CorvaneAuthenticationFailure::SystemError>(payload).code)};
  };
  const auto limit = [&](std::string_view name) {
    return SignInFailureDiagnosis{
        Category::callback,
        std::string(name) + " / limit=" + std::to_string(payloadOf<CorvaneAuthenticationFailure::Limit>(payload).limit)};
  };
  switch (failure.kind()) {
    case Case::diagnosed: {
      const auto& diagnosed = payloadOf<CorvaneAuthenticationFailure::Diagnosed>(payload);
      auto inner = authenticationFailureDiagnosticText(diagnosed.failure());
      inner.text += "\n\n" + signInDiagnosticsText(diagnosed.diagnostics());
      return inner;
    }
    case Case::randomnessFailed:
      return {Category::callback,
              parenthesized("randomnessFailed", payloadOf<CorvaneAuthenticationFailure::RandomnessStatus>(payload).status)};
    case Case::callbackSocketCreationFailed:
      return systemError("socketCreationFailed");
    case Case::callbackSocketConfigurationFailed:
      return systemError("socketConfigurationFailed");
    case Case::callbackSocketBindFailed:
      return systemError("socketBindFailed");
    case Case::callbackSocketNameFailed:
      return systemError("socketNameFailed");
    case Case::callbackSocketListenFailed:
      return systemError("socketListenFailed");
    case Case::callbackAcceptFailed:
      return systemError("callbackAcceptFailed");
    case Case::callbackReadFailed:
      return systemError("callbackReadFailed");
    case Case::callbackWriteFailed:
      return systemError("callbackWriteFailed");
    case Case::callbackRequestTooLarge:
      return limit("callbackRequestTooLarge");
    case Case::callbackRequestRejectionLimitExceeded:
      return limit("callbackRejectionLimitExceeded");
    case Case::client:
      return prefixed("userLookup / ", clientFailureDiagnosticText(payloadOf<CorvaneClientFailure>(payload)));
    case Case::credentialSave:
      return prefixed("credentialSave / ", credentialFailureDiagnosticText(payloadOf<CorvaneCredentialFailure>(payload)));
    case Case::deviceIdentifier: {
      const auto& device = payloadOf<CorvaneDeviceIdentifierFailure>(payload);
      switch (device.kind()) {
        case CorvaneDeviceIdentifierFailure::Case::keychainReadFailed:
        case CorvaneDeviceIdentifierFailure::Case::keychainWriteFailed:
          return keychainFailure("device." + std::string(device.code()), device.status(), device.obstacle());
        case CorvaneDeviceIdentifierFailure::Case::keychainValueInvalid:
          break;
      }
      return {Category::credential, "device.keychainValueInvalid"};
    }
    case Case::accountInvalid:
      return {Category::account, "accountInvalid / " + payloadOf<CorvaneAccountValidationFailure>(payload).plainText()};
    case Case::signInAlreadyInProgress:
      return {Category::account, "signInAlreadyInProgress"};
    case Case::callbackTimedOut:
      return {Category::timeout, "callbackTimedOut"};
    case Case::callbackCancelled:
    case Case::callbackPeerInvalid:
    case Case::callbackRequestInvalid:
    case Case::callbackOriginInvalid:
    case Case::callbackNonceMismatch:
    case Case::callbackTokenInvalid:
    case Case::browserURLInvalid:
    case Case::browserOpenFailed:
      break;
  }
  return {Category::callback, std::string(failure.code())};
}

SignInFailureDiagnosis signInFailureDiagnosticText(const CorvaneAccountServiceFailure& failure) {
  using Case = CorvaneAccountServiceFailure::Case;
  const auto& payload = failure.payload();
  switch (failure.kind()) {
    case Case::operationInProgress:
      return {Category::account,
              "operationInProgress / " + std::string(caseName(payloadOf<CorvaneAccountOperation>(payload)))};
    case Case::accessToken: {
      const auto& accessToken = payloadOf<CorvaneAccessTokenFailure>(payload);
      if (const auto* credential = std::get_if<CorvaneCredentialFailure>(&accessToken.payload())) {
        return prefixed("accessToken / ", credentialFailureDiagnosticText(*credential));
      }
      const auto& invalidation = std::get<CorvaneCredentialInvalidation>(accessToken.payload());
      return {Category::account, "authenticationNotAccepted / " + std::string(rawValue(invalidation.reason)) + "\n" +
                                     apiErrorEvidenceText(invalidation.evidence)};
    }
    case Case::credential:
      return prefixed("credential / ", credentialFailureDiagnosticText(payloadOf<CorvaneCredentialFailure>(payload)));
    case Case::client:
      return prefixed("accountRefresh / ", clientFailureDiagnosticText(payloadOf<CorvaneClientFailure>(payload)));
    case Case::authentication:
      return prefixed("authentication / ",
                      authenticationFailureDiagnosticText(payloadOf<CorvaneAuthenticationFailure>(payload)));
    case Case::signOut:
      return prefixed("credentialDelete / ",
                      credentialFailureDiagnosticText(payloadOf<CorvaneSignOutFailure>(payload).credentialFailure()));
    case Case::accountInvalid:
      return {Category::account, "accountInvalid / " + payloadOf<CorvaneAccountValidationFailure>(payload).plainText()};
    case Case::accountDetailsUnavailable:
      break;
  }
  return {Category::account, "accountDetailsUnavailable"};
}

std::string signInFailureCategoryTitleKey(SignInFailureCategory category) {
  return "home.signIn.failure." + std::string(foundation::caseName(category));
}

std::string signInFailureDisplayText(std::string_view localizedTitle, std::string_view localizedAdvice,
                                     const SignInFailureDiagnosis& diagnosis) {
  std::string text(localizedTitle);
  if (!localizedAdvice.empty()) text += "\n" + std::string(localizedAdvice);
  return text + "\n\n" + diagnosis.text;
}

}  // namespace wayfern
