#include "app/shared_values/account/corvane_resource.hpp"

namespace wayfern {

std::string_view rawValue(CorvaneResource resource) { return foundation::caseName(resource); }

std::optional<CorvaneResource> corvaneResourceFromRawValue(std::string_view text) {
  return foundation::caseFromName<CorvaneResource>(text);
}

}  // namespace wayfern
