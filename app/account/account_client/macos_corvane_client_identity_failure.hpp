#pragma once
// Which field of the client identity failed validation; the first failing field in field order wins.
// The case name is the stable code.
#include <string_view>

namespace wayfern {

enum class MacOSCorvaneClientIdentityFailure {
  webBaseURLInvalid,
  modelServiceBaseURLInvalid,
  modelServiceAuthenticationInvalid,
  nativeApplicationIDInvalid,
  apiApplicationNameInvalid,
};

// The case name, e.g. "webBaseURLInvalid".
std::string_view caseName(MacOSCorvaneClientIdentityFailure failure);

}  // namespace wayfern
