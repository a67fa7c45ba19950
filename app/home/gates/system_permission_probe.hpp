#pragma once
// Reads the two system permissions without prompting. Main thread; never blocks.
#include "app/shared_values/system_permission.hpp"

namespace wayfern {

class SystemPermissionProbe {
 public:
  virtual ~SystemPermissionProbe() = default;
  virtual SystemPermissionSnapshot read() = 0;
};

}  // namespace wayfern
