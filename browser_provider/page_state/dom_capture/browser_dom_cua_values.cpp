#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"

#include <algorithm>

namespace browser_provider {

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
  // An element of the main frame needs no path: the one entry is implied by the frame itself.
  auto path = capture.path.size() > 1 ? capture.path : std::vector<BrowserDOMCUAFramePathEntry>{};
  return {target, frame.frameID, frame.loaderID, std::move(localReference), capture.projection.viewport,
          std::move(path)};
}

}  // namespace browser_provider
