#pragma once
// The two URLs of the native sign-in: the web sign-in page it opens, and the deep link the page may
// answer with instead of posting to the loopback server.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/account/account_client/corvane_native_login_locale.hpp"
#include "app/account/native_sign_in/native_callback_deep_link.hpp"

namespace wayfern {

// `webBaseURL` + "/<locale>/auth/native?native_port=..&native_nonce=..&app=.."; browserURLInvalid when it
// cannot be built or leaves the web origin (scheme, host and port of `webBaseURL`).
std::expected<std::string, CorvaneAuthenticationFailure> signInPageURL(std::string_view webBaseURL,
                                                                       CorvaneNativeLoginLocale locale,
                                                                       std::uint16_t port, std::string_view nonce,
                                                                       std::string_view applicationID);

// The deep link "corvane-talvo://auth/native-callback?token=..&nonce=.." ("+" reads as a blank);
// callbackRequestInvalid for anything else, and a diagnosed callbackTokenInvalid for a token that is
// not acceptable.
std::expected<NativeCallbackDeepLink, CorvaneAuthenticationFailure> parseNativeCallbackURL(std::string_view url);

// Whether the URL names the callback's scheme, host and path, whatever its query.
bool isNativeCallbackAddress(std::string_view url);

// 64 lower-case hexadecimal characters: 32 bytes of the secure random generator.
std::expected<std::string, CorvaneAuthenticationFailure> makeSignInNonce();

}  // namespace wayfern
