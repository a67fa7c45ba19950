#include "app/home/account/corvane_account_failure_debug_text.hpp"

#include <string_view>
#include <variant>

#include "foundation/text/failure_text.hpp"

namespace wayfern {

namespace {

// "Wayfern.<type>.<case>", then "(<values>)" when the case carries any.
std::string layer(std::string_view typeName, std::string_view caseName, const std::string& values = {}) {
  std::string text = foundation::qualifiedText(typeName, caseName);
  if (!values.empty()) text += "(" + values + ")";
  return text;
}

std::string clientText(const CorvaneClientFailure& failure);

std::string resourceText(CorvaneResource resource) {
  return foundation::qualifiedText("CorvaneResource", foundation::caseName(resource));
}

std::string credentialText(const CorvaneCredentialFailure& failure) {
  const auto& payload = failure.payload();
  std::string values;
  if (const auto* validation = std::get_if<CorvaneCredentialValidationFailure>(&payload)) {
    values = validation->qualifiedText();
  } else if (const auto* keychain = std::get_if<CorvaneCredentialFailure::KeychainStatus>(&payload)) {
    values = std::to_string(keychain->status);
  } else if (const auto* client = std::get_if<CorvaneClientFailure>(&payload)) {
    values = clientText(*client);
  }
  return layer("CorvaneCredentialFailure", failure.code(), values);
}

std::string clientText(const CorvaneClientFailure& failure) {
  std::string values;
  std::visit(
      [&values](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, CorvaneAccountValidationFailure>) {
          values = payload.qualifiedText();
        } else if constexpr (std::is_same_v<Payload, CorvaneCredentialValidationFailure>) {
          values = payload.qualifiedText();
        } else {
          values = resourceText(payload.resource);
          if constexpr (std::is_same_v<Payload, CorvaneClientFailure::Transport>) {
            values += ", " + std::to_string(payload.code);
          } else if constexpr (std::is_same_v<Payload, CorvaneClientFailure::TooLarge>) {
            values += ", " + std::to_string(payload.limit);
          } else if constexpr (std::is_same_v<Payload, CorvaneClientFailure::Redirect> ||
                               std::is_same_v<Payload, CorvaneClientFailure::Rejection>) {
            values += ", " + std::to_string(payload.statusCode);
          } else if constexpr (std::is_same_v<Payload, CorvaneClientFailure::APIRejection>) {
            values += ", " + std::to_string(payload.evidence.code);
          }
        }
      },
      failure.payload());
  return layer("CorvaneClientFailure", failure.code(), values);
}

std::string authenticationText(const CorvaneAuthenticationFailure& failure) {
  std::string values;
  std::visit(
      [&values](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, CorvaneAuthenticationFailure::Diagnosed>) {
          values = authenticationText(payload.failure());
        } else if constexpr (std::is_same_v<Payload, CorvaneAuthenticationFailure::RandomnessStatus>) {
          values = std::to_string(payload.status);
        } else if constexpr (std::is_same_v<Payload, CorvaneAuthenticationFailure::SystemError>) {
          values = std::to_string(payload.code);
        } else if constexpr (std::is_same_v<Payload, CorvaneAuthenticationFailure::Limit>) {
          values = std::to_string(payload.limit);
        } else if constexpr (std::is_same_v<Payload, CorvaneClientFailure>) {
          values = clientText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneCredentialFailure>) {
          values = credentialText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneDeviceIdentifierFailure>) {
          values = layer("CorvaneDeviceIdentifierFailure", payload.code(),
                         payload.kind() == CorvaneDeviceIdentifierFailure::Case::keychainValueInvalid
                             ? std::string()
                             : std::to_string(payload.status()));
        } else if constexpr (std::is_same_v<Payload, CorvaneAccountValidationFailure>) {
          values = payload.qualifiedText();
        }
      },
      failure.payload());
  return layer("CorvaneAuthenticationFailure", failure.code(), values);
}

std::string accessTokenText(const CorvaneAccessTokenFailure& failure) {
  std::string values;
  if (const auto* credential = std::get_if<CorvaneCredentialFailure>(&failure.payload())) {
    values = credentialText(*credential);
  } else {
    const auto& invalidation = std::get<CorvaneCredentialInvalidation>(failure.payload());
    values = foundation::qualifiedText("CorvaneCredentialInvalidationReason", foundation::caseName(invalidation.reason));
  }
  return layer("CorvaneAccessTokenFailure", failure.code(), values);
}

}  // namespace

std::string corvaneAccountFailureDebugText(const CorvaneAccountServiceFailure& failure) {
  std::string values;
  std::visit(
      [&values](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, CorvaneAccountOperation>) {
          values = foundation::qualifiedText("CorvaneAccountOperation", foundation::caseName(payload));
        } else if constexpr (std::is_same_v<Payload, CorvaneAccessTokenFailure>) {
          values = accessTokenText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneCredentialFailure>) {
          values = credentialText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneClientFailure>) {
          values = clientText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneAuthenticationFailure>) {
          values = authenticationText(payload);
        } else if constexpr (std::is_same_v<Payload, CorvaneSignOutFailure>) {
          values = layer("CorvaneSignOutFailure", payload.code(), credentialText(payload.credentialFailure()));
        } else if constexpr (std::is_same_v<Payload, CorvaneAccountValidationFailure>) {
          values = payload.qualifiedText();
        }
      },
      failure.payload());
  return layer("CorvaneAccountServiceFailure", failure.code(), values);
}

std::string corvaneAccountFailureDebugText(const CorvaneRemoteSignOutFailure& failure) {
  const auto& payload = failure.payload();
  const std::string values = std::holds_alternative<CorvaneCredentialFailure>(payload)
                                 ? credentialText(std::get<CorvaneCredentialFailure>(payload))
                                 : clientText(std::get<CorvaneClientFailure>(payload));
  return layer("CorvaneRemoteSignOutFailure", failure.code(), values);
}

}  // namespace wayfern
