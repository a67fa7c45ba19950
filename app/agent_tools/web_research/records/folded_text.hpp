#pragma once
// Case- and diacritic-insensitive search that reports where a match starts in user-perceived
// characters (grapheme clusters): texts are decomposed, stripped of nonspacing marks and case-folded,
// one grapheme at a time, the same in every locale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

class FoldedText {
 public:
  explicit FoldedText(std::string_view utf8);

  // The folded form: comparable byte for byte with another folded text.
  const std::string& folded() const { return folded_; }
  std::size_t graphemeCount() const { return graphemeStarts_.size(); }
  // The grapheme of the original text whose folded form holds the folded byte at `offset`.
  std::size_t graphemeAt(std::size_t offset) const;

  // Appends another folded text, as if the originals had been joined.
  void append(const FoldedText& other);

 private:
  std::string folded_;
  std::vector<std::size_t> graphemeStarts_;  // folded byte offset where each grapheme's form begins
};

}  // namespace wayfern
