#pragma once
// Why the model catalog service could not be composed at start-up.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneModelCatalogCompositionFailure,
  resourceRootUnavailable,  // the application package has no resource directory
  environmentUnavailable    // the account composition accepted no service environment
);

}  // namespace wayfern
