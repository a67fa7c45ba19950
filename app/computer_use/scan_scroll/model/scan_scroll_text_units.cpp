#include "app/computer_use/scan_scroll/model/scan_scroll_text_units.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "foundation/text/utf8.hpp"

namespace wayfern {

std::vector<std::string> graphemeClusters(std::string_view utf8) {
  std::vector<std::string> clusters;
  if (utf8.empty()) return clusters;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    // Without break rules every scalar counts as one character.
    for (const char32_t scalar : foundation::text::scalars(utf8)) clusters.push_back(foundation::text::utf8(scalar));
    return clusters;
  }
  breaks->setText(text);
  std::int32_t start = breaks->first();
  for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    std::string cluster;
    text.tempSubString(start, end - start).toUTF8String(cluster);
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

bool fuzzyTextMatch(std::string_view a, std::string_view b) {
  if (foundation::text::canonicallyEquivalent(a, b)) return true;
  const auto left = graphemeClusters(foundation::text::lowercased(a));
  const auto right = graphemeClusters(foundation::text::lowercased(b));
  if (left.empty() || right.empty() || left.size() > 2048 || right.size() > 2048) return false;
  if (std::min(left.size(), right.size()) < 8) return false;
  const std::size_t allowed = std::max(left.size(), right.size()) / 5;
  const std::size_t lengthDifference = left.size() > right.size() ? left.size() - right.size() : right.size() - left.size();
  if (lengthDifference > allowed) return false;
  // One row of the edit-distance table.
  std::vector<std::size_t> row(right.size() + 1);
  for (std::size_t j = 0; j <= right.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= left.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= right.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[right.size()] <= allowed;
}

}  // namespace wayfern
