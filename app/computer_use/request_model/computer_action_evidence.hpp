#pragma once
// What was seen while trying to make an application active, which routing failures carry.
#include <cstdint>
#include <optional>

#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerApplicationActivationEvidence {
  bool requestAccepted = false;
  std::int64_t observations = 0;
  std::int32_t targetProcessID = 0;
  bool lastApplicationActive = false;
  std::optional<std::int32_t> lastFrontmostProcessID;

  // {"requestAccepted", "observations", "targetPid", "lastApplicationActive", "lastFrontmostPid"?}
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerApplicationActivationEvidence&, const ComputerApplicationActivationEvidence&) = default;
};

}  // namespace wayfern
