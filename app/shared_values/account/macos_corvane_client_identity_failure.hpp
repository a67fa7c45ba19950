#pragma once
// Which field of the client identity failed validation; the first failing field in field order wins.
// The case name is the stable code.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSCorvaneClientIdentityFailure,
  webBaseURLInvalid,
  modelServiceBaseURLInvalid,
  modelServiceAuthenticationInvalid,
  nativeApplicationIDInvalid,
  apiApplicationNameInvalid
);

// The case name, e.g. "webBaseURLInvalid".
std::string_view caseName(MacOSCorvaneClientIdentityFailure failure);

}  // namespace wayfern
