#pragma once
// A listing answers at most 256 entries, so that its answer stays small, and says when it cut the rest.
#include <cstddef>
#include <vector>

namespace wayfern {

inline constexpr std::size_t kMaximumListingEntries = 256;

// Cuts the entries to the first 256; true when there were more.
template <class Entry>
bool capListingEntries(std::vector<Entry>& entries) {
  if (entries.size() <= kMaximumListingEntries) return false;
  entries.resize(kMaximumListingEntries);
  return true;
}

}  // namespace wayfern
