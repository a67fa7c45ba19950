#pragma once
// How the runtime shortens tool output for a model: {"limit", "mode"}.
#include <cstdint>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

struct VadedCorvaneTruncationPolicy {
  std::string mode;
  std::int64_t limit = 0;

  friend bool operator==(const VadedCorvaneTruncationPolicy&, const VadedCorvaneTruncationPolicy&) = default;
};

foundation::Json toJSON(const VadedCorvaneTruncationPolicy& policy);

}  // namespace wayfern
