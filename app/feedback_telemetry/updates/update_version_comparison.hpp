#pragma once
// Ordering of version and build strings: each is cut into runs of digits and runs of anything else;
// runs are compared pairwise, digit runs as numbers (leading zeros ignored), other runs by code point,
// a digit run before a text run. When one string runs out first, the longer one is newer only if what
// remains holds a non-zero digit ("1.0" and "1" are the same, "1.0.1" is newer than "1.0").
#include <string_view>

namespace wayfern {

enum class VersionOrder { ascending, same, descending };

// ascending: `a` is older than `b`; descending: `a` is newer.
VersionOrder compareVersions(std::string_view a, std::string_view b);

inline bool isNewerVersion(std::string_view a, std::string_view b) {
  return compareVersions(a, b) == VersionOrder::descending;
}

}  // namespace wayfern
