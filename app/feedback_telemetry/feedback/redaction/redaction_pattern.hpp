#pragma once
// The matching machinery of the redaction rules: patterns written with ICU's meaning of \s and '.',
// compiled for RE2 (linear time on any input), and a left-to-right rewrite of non-overlapping matches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text/utf8.hpp"

namespace re2 {
class RE2;
}

namespace wayfern::redaction {

// A rule's pattern, written for ICU and compiled for RE2. RE2's \s and '.' are ASCII-only and its '.'
// stops only at "\n"; ICU's \s is Unicode White_Space and its '.' stops at every line terminator, so
// both are spelled out as ICU's sets. \b stays RE2's, which knows only ASCII word characters: next to a
// letter outside ASCII it finds a boundary where ICU finds none, so a rule masks at least what it would
// under ICU. A pattern that does not compile is a programming error and aborts.
class IcuPattern {
 public:
  explicit IcuPattern(std::string_view icuPattern);
  IcuPattern(IcuPattern&&) noexcept;
  ~IcuPattern();

  const re2::RE2& compiled() const { return *compiled_; }

 private:
  std::unique_ptr<const re2::RE2> compiled_;
};

// Up to 31 patterns searched for in one scan of a text: which of them match it anywhere. A pattern that
// matches nowhere leaves the text as it is, whatever its rule does with matches.
class PatternSet {
 public:
  explicit PatternSet(const std::vector<const IcuPattern*>& patterns);
  PatternSet(PatternSet&&) noexcept;
  ~PatternSet();

  // Bit i is set when pattern i matches somewhere in `text`. Every bit is set when the search gives up
  // (its automaton outgrew the memory limit): then every rule has to look for itself.
  std::uint32_t matching(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
  std::uint32_t all_;
};

bool isMark(char32_t scalar);

// One match: the searched text and the match's groups (an unmatched group is empty, at the match's start).
struct Found {
  std::string_view text;
  std::array<std::string_view, 3> groups;

  std::string_view group(std::size_t index) const { return groups[index]; }
  // The text from the start of the group to the end of the searched text.
  std::string_view from(std::size_t index) const {
    return text.substr(static_cast<std::size_t>(groups[index].data() - text.data()));
  }
  // The text from the end of the group to the end of the searched text.
  std::string_view after(std::size_t index) const { return from(index).substr(groups[index].size()); }
};

// `lowerCase` is written in lower case; the text may be in any ASCII case.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase);

// True when the text begins with one of the three masks.
bool beginsWithAnyMask(std::string_view text);

enum class Verdict {
  replaced,  // the match gives way to the replacement
  kept,      // the match stays as written; the search goes on after it
  notHere,   // no match starts here after all (a failed look-ahead); look again one character on
};

// The search step behind rewriteMatches: the first match starting at or after `position`.
bool findFrom(std::string_view text, std::size_t position, const re2::RE2& pattern, Found& found);

// Rewrites non-overlapping matches from left to right. `find(text, position, Found&)` finds the first
// match starting at or after `position`; `decide(const Found&, std::string& replacement)` returns a
// Verdict and fills the replacement. Nothing when no match changed (a replacement equal to its match
// changes nothing).
template <class Find, class Decide>
std::optional<std::string> rewriteMatches(std::string_view text, Find&& find, Decide&& decide) {
  std::string out;
  bool changed = false;
  std::size_t copied = 0;
  std::size_t position = 0;
  Found found{text, {}};
  std::string replacement;
  while (position < text.size() && find(text, position, found)) {
    const auto start = static_cast<std::size_t>(found.groups[0].data() - text.data());
    const std::size_t end = start + found.groups[0].size();
    replacement.clear();
    const Verdict verdict = decide(found, replacement);
    if (verdict == Verdict::replaced && replacement != found.groups[0]) {
      out.append(text.substr(copied, start - copied));
      out += replacement;
      copied = end;
      changed = true;
    }
    const bool stepOn = verdict == Verdict::notHere || end == start;
    position = stepOn ? start + foundation::text::decodeScalar(text, start).length : end;
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

// The matches of `pattern` (at most two capture groups).
template <class Decide>
std::optional<std::string> rewriteMatches(std::string_view text, const IcuPattern& pattern, Decide&& decide) {
  const auto find = [&](std::string_view searched, std::size_t position, Found& found) {
    return findFrom(searched, position, pattern.compiled(), found);
  };
  return rewriteMatches(text, find, std::forward<Decide>(decide));
}

}  // namespace wayfern::redaction
