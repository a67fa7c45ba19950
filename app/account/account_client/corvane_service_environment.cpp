#include "app/account/account_client/corvane_service_environment.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<CorvaneServiceEnvironment, 2> kTexts{{
    {CorvaneServiceEnvironment::development, "development"},
    {CorvaneServiceEnvironment::production, "production"},
}};

}  // namespace

std::string_view rawValue(CorvaneServiceEnvironment environment) { return foundation::enumToString(kTexts, environment); }

std::optional<CorvaneServiceEnvironment> corvaneServiceEnvironmentFromRawValue(std::string_view text) {
  return foundation::enumFromString(kTexts, text);
}

}  // namespace wayfern
