#pragma once
// The broker's diagnostic lines: one JSON object with sorted keys per line, in one write, on the
// stream the main application reads as the broker's diagnostics.
#include "foundation/json/json.hpp"

namespace browser_provider {

// Nothing is written when the object has no JSON text.
void writeBrokerDiagnostic(const foundation::JsonObject& object, int descriptor);

}  // namespace browser_provider
