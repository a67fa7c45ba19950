#pragma once
// The diagnosis of a failed sign-in to the maker's account: a category, which picks the one-line
// localized title, and a language-independent text that names every layer of the failure (account
// service, native sign-in, callback server, API client, credential store, server answer). Users copy
// the text into support requests, so its vocabulary is fixed. Pure: no state, no effect; only the
// server's own message is redacted.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/keychain/keychain_obstacle.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SignInFailureCategory, account, credential, callback, timeout, network);

struct SignInFailureDiagnosis {
  SignInFailureCategory category = SignInFailureCategory::account;
  std::string text;  // lines separated by line feeds, never ending with one
  // What kept the keychain's store from being used, when a keychain failure says: the person's advice.
  std::optional<platform::KeychainObstacle> keychainObstacle = std::nullopt;
  friend bool operator==(const SignInFailureDiagnosis&, const SignInFailureDiagnosis&) = default;
};

SignInFailureDiagnosis signInFailureDiagnosticText(const CorvaneAccountServiceFailure& failure);

// The layers of the vocabulary, each rendered as its own part of the text.
SignInFailureDiagnosis authenticationFailureDiagnosticText(const CorvaneAuthenticationFailure& failure);
SignInFailureDiagnosis clientFailureDiagnosticText(const CorvaneClientFailure& failure);
SignInFailureDiagnosis credentialFailureDiagnosticText(const CorvaneCredentialFailure& failure);
std::string signInDiagnosticsText(const CorvaneSignInDiagnostics& diagnostics);
std::string apiErrorEvidenceText(const CorvaneAPIErrorEvidence& evidence);
std::string decodingFailureDetailText(const CorvaneResponseDecodingFailure& failure);

// The localization key of the category's title: "home.signIn.failure." followed by the category.
std::string signInFailureCategoryTitleKey(SignInFailureCategory category);
// The form shown and copied: the localized title, the localized advice on a line of its own when there is
// one (what to do about a keychain obstacle), a blank line, then the diagnostic text.
std::string signInFailureDisplayText(std::string_view localizedTitle, std::string_view localizedAdvice,
                                     const SignInFailureDiagnosis& diagnosis);

}  // namespace wayfern
