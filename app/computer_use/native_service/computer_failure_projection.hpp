#pragma once
// What of a failure object a program is meant to see: each projection keeps only its allowed members and
// guarantees an "error".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The members of an object input that are on the list, unchanged, and "error" with the default code
// when the input had none; any other input gives {"error": default code}.
foundation::Json projectFailure(const foundation::Json& value, const std::vector<std::string_view>& allowedKeys,
                                std::string_view defaultCode);
// The generic projection with the "informationUnavailable" list.
foundation::Json projectInformationUnavailableFailure(const foundation::Json& value);
foundation::Json projectViewImageFailure(const foundation::Json& value, const std::vector<std::string>& imagePaths);
foundation::Json projectWindowDiscoveryFailure(const foundation::Json& value);
// Element ids inside are shown as the program's own id of the region, when it named one.
foundation::Json projectScanScrollFailure(const foundation::Json& value, const std::optional<std::string>& regionPublicElementID);

}  // namespace wayfern
