#pragma once
// Enumerations whose raw values are their case names render as those names.
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

template <foundation::NamedEnum E>
foundation::Json rawValueJSON(E value) {
  return foundation::Json(foundation::caseName(value));
}

}  // namespace browser_provider
