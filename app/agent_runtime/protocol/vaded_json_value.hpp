#pragma once
// The JSON value of the app-server protocol and of every payload built on it: the project's one
// JSON model. `integer` and `number` stay apart (1 differs from 1.0); a number without fraction and
// exponent that only fits 64 unsigned bits is an `unsignedInteger`, any other number a `number`.
#include "foundation/json/json.hpp"

namespace wayfern {

using VadedJSONValue = foundation::Json;
using VadedJSONArray = foundation::JsonArray;
using VadedJSONObject = foundation::JsonObject;

}  // namespace wayfern
