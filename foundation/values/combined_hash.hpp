#pragma once
// Folds the hashes of a key's fields into one value, in field order, for keys of several fields.
#include <cstddef>
#include <functional>

namespace foundation {

template <class... Fields>
std::size_t combinedHash(const Fields&... fields) noexcept {
  std::size_t seed = 0;
  // Boost's mixing constant spreads nearby hashes apart before they are folded in.
  ((seed ^= std::hash<Fields>{}(fields) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)), ...);
  return seed;
}

}  // namespace foundation
