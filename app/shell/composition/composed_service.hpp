#pragma once
// One service as the composition root left it: available, or unavailable with the reason, so the
// launch goes on without it and the windows can say why.
#include <optional>
#include <string>

namespace wayfern {

struct ComposedService {
  std::string name;
  std::optional<std::string> unavailableReason;  // none: available
  friend bool operator==(const ComposedService&, const ComposedService&) = default;
};

}  // namespace wayfern
