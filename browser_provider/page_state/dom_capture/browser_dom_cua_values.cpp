#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"

#include <algorithm>

namespace browser_provider {

std::optional<BrowserVisibleTextTruncationReason> truncationReasonNamed(std::string_view text) {
  for (const auto reason : foundation::allCases<BrowserVisibleTextTruncationReason>()) {
    if (foundation::caseName(reason) == text) return reason;
  }
  return std::nullopt;
}

std::string escapedMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char character : text) {
    switch (character) {
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += character;
    }
  }
  return escaped;
}

bool frameEntriesEqual(const BrowserDOMCUAFrameEntry& left, const BrowserDOMCUAFrameEntry& right) {
  return left.frame.frameID == right.frame.frameID && left.frame.loaderID == right.frame.loaderID &&
         left.parentID == right.parentID;
}

bool operator==(const BrowserDOMCUAFrameTree& left, const BrowserDOMCUAFrameTree& right) {
  return std::ranges::equal(left.entries, right.entries, frameEntriesEqual);
}

const BrowserDOMCUAFrameEntry* findEntry(std::string_view frameID, const BrowserDOMCUAFrameTree& tree) {
  const auto found = std::ranges::find(tree.entries, frameID, [](const auto& entry) { return entry.frame.frameID; });
  return found == tree.entries.end() ? nullptr : &*found;
}

BrowserDOMCUAReference domReferenceIn(const BrowserDOMCUAFrameCapture& capture, const BrowserPageTarget& target,
                                      std::string localReference) {
  const auto& frame = capture.projection.frame;
  return {target, frame.frameID, frame.loaderID, std::move(localReference), capture.projection.viewport,
          capture.path};
}

}  // namespace browser_provider
