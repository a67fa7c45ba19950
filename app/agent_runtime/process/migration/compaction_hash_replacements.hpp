#pragma once
// Which bytes of a session file to change so that every compaction hash of the current compatibility
// version names its model family's canonical model. Only the hash text of a "turn_context" line is
// ever replaced; every other byte of the file stays as it is.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

// The compatibility version of the compaction hashes the agent model catalog gives, and the one whose
// hashes are rewritten.
inline constexpr std::string_view currentCompactionCompatibilityVersion = "2026-09-08.model-specific-reasoning.1";

// The new compaction hash for a turn of `model`, or nothing when `compHash` stays as it is.
std::optional<std::string> compactionHashRewrite(std::string_view model, std::string_view compHash,
                                                 std::string_view compatibilityVersion);

enum class MigrationFailure {
  sourceChanged,   // the file differs from what was read
  invalidContext,  // a line to rewrite is not in the expected textual form
};

// A half-open range of byte offsets in a file.
struct ByteRange {
  std::size_t lowerBound = 0;
  std::size_t upperBound = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct Replacement {
  ByteRange range;
  std::string value;
  friend bool operator==(const Replacement&, const Replacement&) = default;
};

// The replacements for one file's bytes, in file order and without overlaps. A line whose hash is to
// be rewritten but whose text does not show that hash exactly once, plainly spelt, or where changing
// that text would change more than the record's hash, fails the whole file.
std::expected<std::vector<Replacement>, MigrationFailure> findCompactionHashReplacements(std::string_view bytes);

// `bytes` with every replacement applied; the ranges refer to `bytes` as given.
std::string applyReplacements(std::string_view bytes, const std::vector<Replacement>& replacements);

}  // namespace wayfern
