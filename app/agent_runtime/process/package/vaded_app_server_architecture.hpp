#pragma once
// The processor variant of the app-server package. Its raw value is its text form, its JSON form
// and the name of the package folder of the architecture.
#include <array>
#include <optional>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(VadedAppServerArchitecture, arm64, x86_64);

inline constexpr std::array<VadedAppServerArchitecture, 2> kAllVadedAppServerArchitectures = {
    VadedAppServerArchitecture::arm64, VadedAppServerArchitecture::x86_64};

// "arm64" or "x86_64".
std::string_view rawValue(VadedAppServerArchitecture architecture);
// Exactly "arm64" or "x86_64"; any other text (other case, "aarch64") gives nothing.
std::optional<VadedAppServerArchitecture> vadedAppServerArchitecture(std::string_view rawValue);

foundation::Json toJSON(VadedAppServerArchitecture architecture);
foundation::Decoded<VadedAppServerArchitecture> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<VadedAppServerArchitecture>);

}  // namespace wayfern
