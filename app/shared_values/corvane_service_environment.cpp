#include "app/shared_values/corvane_service_environment.hpp"

namespace wayfern {

std::string_view rawValue(CorvaneServiceEnvironment environment) { return foundation::caseName(environment); }

std::optional<CorvaneServiceEnvironment> corvaneServiceEnvironmentFromRawValue(std::string_view text) {
  return foundation::caseFromName<CorvaneServiceEnvironment>(text);
}

}  // namespace wayfern
