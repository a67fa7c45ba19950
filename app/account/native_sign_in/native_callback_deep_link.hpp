#pragma once
// A sign-in callback that arrived as a deep link, parsed and checked by the authenticator: the token
// is acceptable and the nonce has the nonce's form. `rawQueryPlus` says whether the still
// percent-encoded token item held a literal "+".
#include <string>

namespace wayfern {

struct NativeCallbackDeepLink {
  std::string token;
  std::string nonce;
  bool rawQueryPlus = false;
  friend bool operator==(const NativeCallbackDeepLink&, const NativeCallbackDeepLink&) = default;
};

}  // namespace wayfern
