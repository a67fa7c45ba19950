#pragma once
// Fits a connection-preparation diagnostic into a byte budget for the source context of a turn. A
// diagnostic that fits comes back as it is (stamped with its timing); otherwise a compact object keeps
// what a browser program needs to act (status, reason, codes, outcome flags, installation facts, a
// trimmed installation diagnostic and details) and names everything it left out or shortened with a
// marker ending in "OmittedForBudget" or "TruncatedForBudget". Sizes are bytes of compact JSON with
// sorted keys and "/" escaped, as the frame writer writes; text limits count user-perceived characters.
// The result can still exceed the budget when the fixed members alone are larger.
#include <cstddef>
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

// `force` compacts even a diagnostic that fits.
foundation::JsonObject compactPreparationDiagnostic(const foundation::JsonObject& diagnostic, std::size_t budget,
                                                    std::string_view omissionReason, bool force);

// Heavy members dropped (each named by its marker) and long texts cut to `characterLimit`, at any depth.
foundation::JsonObject compactDiagnosticDetails(const foundation::JsonObject& details, std::size_t characterLimit);

}  // namespace wayfern
