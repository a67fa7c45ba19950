#include "app/computer_use/accessibility_read/field_page.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

namespace wayfern {

ComputerAccessibilityFieldReadResult readFieldPage(std::string_view fullText, const ComputerAccessibilityFieldRead& read) {
  ComputerAccessibilityFieldReadResult result;
  result.id = read.elementID.rawValue();
  result.field = read.field;
  const auto revision = ComputerAccessibilityContentRevision::digesting(fullText);
  const auto total = static_cast<std::int64_t>(foundation::text::graphemeCount(fullText));
  result.contentRevision = revision;
  result.totalCharacters = total;
  if (read.expectedRevision && *read.expectedRevision != revision) {
    result.failure = ComputerAccessibilityReadItemFailure::fieldChanged;
    return result;
  }
  const auto start = read.offset ? *read.offset : std::max<std::int64_t>(0, total - read.maximumCharacters);
  if (start > total) {
    result.failure = ComputerAccessibilityReadItemFailure::offsetOutOfRange;
    return result;
  }
  const auto skipped = foundation::text::prefixOfGraphemes(fullText, static_cast<std::size_t>(start)).size();
  const auto rest = fullText.substr(skipped);
  result.content = std::string(foundation::text::prefixOfGraphemes(rest, static_cast<std::size_t>(read.maximumCharacters)));
  const auto length = std::min(read.maximumCharacters, total - start);
  result.offset = start;
  if (start + length < total) result.nextOffset = start + length;
  result.truncated = start + length < total || start > 0;
  return result;
}

}  // namespace wayfern
