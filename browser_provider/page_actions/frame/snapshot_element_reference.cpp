#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"

#include "foundation/text/utf8.hpp"

namespace browser_provider {

bool isValidSnapshotReference(std::string_view text) {
  return !text.empty() && foundation::text::isValidUTF8(text) && !foundation::text::containsControlOrFormat(text) &&
         foundation::text::graphemeCount(text) <= kSnapshotReferenceMaximumCharacters;
}

}  // namespace browser_provider
