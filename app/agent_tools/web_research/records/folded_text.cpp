#include "app/agent_tools/web_research/records/folded_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

std::unique_ptr<icu::BreakIterator> graphemeBreaksOfFoldedText() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) foundation::contractViolation("ICU has no grapheme break rules");
  return iterator;
}

const icu::Normalizer2& decomposition() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) foundation::contractViolation("ICU has no canonical decomposition");
  return *normalizer;
}

// One grapheme without its nonspacing marks, case-folded.
void appendFolded(const icu::UnicodeString& grapheme, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString decomposed = decomposition().normalize(grapheme, status);
  icu::UnicodeString kept;
  for (std::int32_t index = 0; index < decomposed.length();) {
    const UChar32 scalar = decomposed.char32At(index);
    if (u_charType(scalar) != U_NON_SPACING_MARK) kept.append(scalar);
    index += U16_LENGTH(scalar);
  }
  kept.foldCase(U_FOLD_CASE_DEFAULT);
  kept.toUTF8String(out);
}

}  // namespace

FoldedText::FoldedText(std::string_view utf8) {
  thread_local const std::unique_ptr<icu::BreakIterator> breaks = graphemeBreaksOfFoldedText();
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  breaks->setText(text);
  std::int32_t start = breaks->first();
  for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    graphemeStarts_.push_back(folded_.size());
    appendFolded(text.tempSubStringBetween(start, end), folded_);
  }
}

std::size_t FoldedText::graphemeAt(std::size_t offset) const {
  const auto after = std::upper_bound(graphemeStarts_.begin(), graphemeStarts_.end(), offset);
  return after == graphemeStarts_.begin() ? 0 : static_cast<std::size_t>(after - graphemeStarts_.begin()) - 1;
}

void FoldedText::append(const FoldedText& other) {
  for (const std::size_t start : other.graphemeStarts_) graphemeStarts_.push_back(folded_.size() + start);
  folded_ += other.folded_;
}

}  // namespace wayfern
