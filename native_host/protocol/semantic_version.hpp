#pragma once
// Strict Semantic Versioning 2.0.0 texts: the versions the host's two peers announce. Only validity and
// the three core numbers matter; pre-release and build identifiers are checked and dropped.
#include <cstdint>
#include <optional>
#include <string_view>

namespace native_host {

struct SemanticVersion {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Nothing when the text is no valid version, or a core number does not fit 63 bits.
std::optional<SemanticVersion> parseSemanticVersion(std::string_view text);

}  // namespace native_host
