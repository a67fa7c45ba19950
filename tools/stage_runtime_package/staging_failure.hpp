#pragma once
#include <string>

namespace wayfern::staging {

// Why staging stopped, as a sentence for the build log.
struct StagingFailure {
  std::string reason;
  friend bool operator==(const StagingFailure&, const StagingFailure&) = default;
};

}  // namespace wayfern::staging
