#pragma once
// What a native call of a desktop program answers before the service encodes it: one JSON object and
// whether the call succeeded. Failures are answers too, with success false.
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerNativeCallAnswer {
  foundation::Json value;
  bool success = false;
  friend bool operator==(const ComputerNativeCallAnswer&, const ComputerNativeCallAnswer&) = default;
};

}  // namespace wayfern
