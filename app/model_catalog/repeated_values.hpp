#pragma once
// Whether a list of texts names one value twice.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace wayfern {

template <class Values>
bool holdsRepeatedValue(const Values& values) {
  // The catalog's lists (modalities, reasoning levels) hold a handful of values: comparing each pair
  // beats building a hash set for them.
  constexpr std::size_t pairwiseLimit = 16;
  if (values.size() <= pairwiseLimit) {
    for (auto later = values.begin(); later != values.end(); ++later) {
      if (std::find(values.begin(), later, *later) != later) return true;
    }
    return false;
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(values.size());
  return std::any_of(values.begin(), values.end(), [&](const auto& value) { return !seen.insert(value).second; });
}

}  // namespace wayfern
