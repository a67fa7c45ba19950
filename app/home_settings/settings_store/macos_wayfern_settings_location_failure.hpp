#pragma once
// Why the settings file has no location in this session: the per-user Application Support folder
// (the XDG data home) cannot be determined.
#include <cstdint>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSWayfernSettingsLocationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, applicationSupportUnavailable);

  Case kind = Case::applicationSupportUnavailable;
  std::int64_t code = 0;  // the system's error number

  friend bool operator==(const MacOSWayfernSettingsLocationFailure&,
                         const MacOSWayfernSettingsLocationFailure&) = default;
};

}  // namespace wayfern
